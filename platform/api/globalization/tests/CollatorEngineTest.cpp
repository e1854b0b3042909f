// platform/api/globalization/tests/CollatorEngineTest.cpp: the collator's
// flags and modes, the empty and NUL-cut texts, and comparison by the
// actual locale's rules.
#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <string>

namespace globalization::test {
namespace {

class CollatorEngineTest : public LocaleFixture {
protected:
    void TearDown() override
    {
        CollatorEngine::close(m_engine);
        LocaleFixture::TearDown();
    }
    CollatorEngine* open(const char* name)
    {
        CollatorEngine::close(m_engine);
        LocaleStatus status = kNoError;
        m_engine = CollatorEngine::open(parsed(name).get(), &status);
        EXPECT_NE(m_engine, nullptr);
        return m_engine;
    }
    int compare(const std::u16string& a, const std::u16string& b)
    {
        LocaleStatus status = kIllegalArgumentError;
        const int result = CollatorEngine::compare(
            m_engine, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
        EXPECT_EQ(status, kNoError);
        return result;
    }
    bool flag(int32_t which)
    {
        LocaleStatus status = kNoError;
        return CollatorEngine::getAttribute(m_engine, which, &status);
    }

    CollatorEngine* m_engine = nullptr;
};

constexpr int32_t kAllFlags[] = { kIgnoreCase, kIgnoreSymbols, kIgnoreKanaType, kIgnoreDiacritics,
    kIgnoreCharacterWidth, kNumericComparison };

TEST_F(CollatorEngineTest, ModesSetTheFlagsAndTheCompareOptions)
{
    CollatorEngine* engine = open("en-US");
    EXPECT_EQ(*engine->options, 0x20u);
    LocaleStatus status = kNoError;
    CollatorEngine::setMode(engine, kModeMatching, &status);
    EXPECT_EQ(status, kNoError);
    for (int32_t which : kAllFlags)
        EXPECT_EQ(flag(which), which != kNumericComparison) << which;
    EXPECT_EQ(*engine->options, 0x20u | 0x1 | 0x80 | 0x100);
    CollatorEngine::setMode(engine, kModeSorting, &status);
    for (int32_t which : kAllFlags)
        EXPECT_FALSE(flag(which)) << which;
    EXPECT_EQ(*engine->options, 0x20u);
    CollatorEngine::setMode(engine, 2, &status);
    EXPECT_EQ(status, kIllegalArgumentError);

    CollatorEngine::setAttribute(engine, kNumericComparison, true, &status);
    EXPECT_EQ(*engine->options, 0x60u);
    CollatorEngine::setAttribute(engine, 64, true, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    EXPECT_FALSE(CollatorEngine::getAttribute(engine, 3, &status));
    EXPECT_EQ(status, kIllegalArgumentError);
}

TEST_F(CollatorEngineTest, SymbolsAndKanaAreStoredButChangeNoResult)
{
    open("en-US");
    const std::u16string pairs[][2]
        = { { u"a-b", u"ab" }, { u"a b", u"a.b" }, { u"\u30A2", u"\u3042" }, { u"co-op", u"coop" } };
    int before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = compare(pairs[i][0], pairs[i][1]);
    for (int32_t which : { kIgnoreSymbols, kIgnoreKanaType }) {
        LocaleStatus status = kNoError;
        CollatorEngine::setAttribute(m_engine, which, true, &status);
        EXPECT_EQ(status, kUnsupportedError);
        EXPECT_TRUE(flag(which));
    }
    EXPECT_EQ(*m_engine->options, 0x20u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(compare(pairs[i][0], pairs[i][1]), before[i]) << i;
}

TEST_F(CollatorEngineTest, EmptyTextsSortFirstAndNulEndsAText)
{
    for (const char* name : { "en-US", "xx-YY", "de-DE" }) {
        SCOPED_TRACE(name);
        open(name);
        LocaleStatus status = kNoError;
        CollatorEngine::setMode(m_engine, kModeMatching, &status);
        EXPECT_EQ(compare(u"", u"a"), -1);
        EXPECT_EQ(compare(u"a", u""), 1);
        EXPECT_EQ(compare(u"", u""), 0);
        EXPECT_EQ(compare(std::u16string(u"\0zzz", 4), u"a"), -1);
        EXPECT_EQ(compare(std::u16string(u"ab\0zzz", 6), u"ab"), 0);
        EXPECT_EQ(compare(std::u16string(u"ab\0a", 4), std::u16string(u"ab\0z", 4)), 0);
    }
    LocaleStatus status = kNoError;
    EXPECT_EQ(CollatorEngine::compare(m_engine, nullptr, 0, u"a", 1, &status), 0);
    EXPECT_EQ(status, kIllegalArgumentError);
}

TEST_F(CollatorEngineTest, OptionsAndLocaleDecideTheOrder)
{
    open("en-US");
    EXPECT_EQ(compare(u"a", u"B"), -1);
    EXPECT_NE(compare(u"a", u"A"), 0);
    EXPECT_NE(compare(u"e", u"\u00E9"), 0);
    EXPECT_EQ(compare(u"item10", u"item9"), -1);
    LocaleStatus status = kNoError;
    CollatorEngine::setAttribute(m_engine, kIgnoreCase, true, &status);
    EXPECT_EQ(compare(u"a", u"A"), 0);
    EXPECT_NE(compare(u"e", u"\u00C9"), 0);
    CollatorEngine::setAttribute(m_engine, kIgnoreDiacritics, true, &status);
    EXPECT_EQ(compare(u"e", u"\u00C9"), 0);
    CollatorEngine::setAttribute(m_engine, kNumericComparison, true, &status);
    EXPECT_EQ(compare(u"item10", u"item9"), 1);
    // Diacritics ignored, case still counts.
    CollatorEngine::setMode(m_engine, kModeSorting, &status);
    CollatorEngine::setAttribute(m_engine, kIgnoreDiacritics, true, &status);
    EXPECT_EQ(compare(u"e", u"\u00E9"), 0);
    EXPECT_NE(compare(u"e", u"\u00C9"), 0);
    // Full width and half width, with case ignored.
    CollatorEngine::setMode(m_engine, kModeMatching, &status);
    EXPECT_EQ(compare(u"\uFF21", u"a"), 0);

    // Swedish sorts a-ring after z, English before.
    offer({ "en_US", "sv_SE" }, "en_US");
    open("en-US");
    EXPECT_EQ(compare(u"\u00E5", u"z"), -1);
    open("sv-SE");
    EXPECT_EQ(compare(u"\u00E5", u"z"), 1);
}

} // namespace
} // namespace globalization::test
