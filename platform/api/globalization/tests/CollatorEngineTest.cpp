// platform/api/globalization/tests/CollatorEngineTest.cpp: the collator's
// flags and modes, the empty and NUL-cut texts, and comparison by the
// actual locale's rules.
#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <cstdio>
#include <random>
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

// Latin-1 texts ordered from their bytes must be ordered as their widened
// texts are, for every locale's rules and every option: contractions (l
// with a middle dot, Czech ch, Danish aa, Hungarian cs), expansions
// (sharp s, fractions), ignorable units, digits under numeric comparison,
// the unit 0 that ends a text and the empty text.
TEST_F(CollatorEngineTest, Latin1TextsOrderAsTheirWidenedTexts)
{
    offer(
        { "en_US", "sv_SE", "da_DK", "es_ES", "ca_ES", "cs_CZ", "hu_HU", "fr_CA", "ja_JP", "ru_RU", "tr_TR" },
        "en_US");
    // Letters most often, so that texts share prefixes and their
    // comparisons run deep; then every other Latin-1 unit.
    const std::u16string common = u"aAbcCdehlLnNoOsSuz\u00E4\u00C5\u00E5\u00E9\u00F1\u00F6\u00FC\u00DF\u00B7";
    std::mt19937 random(325);
    std::vector<std::u16string> texts = { u"", u"l\u00B7l", u"ll", u"aa", u"\u00E5", u"ss", u"\u00DF",
        u"\u00BD", u"1/2", u"item10", u"item9", u"a\u00ADb", u"ab", u"\u00AD", std::u16string(u"ab\0z", 4),
        std::u16string(u"\0", 1), u"cha", u"d", u"h", u"i", u"aab", u"b", u"z", u"csa", u"cz", u"dzs" };
    while (texts.size() < 240) {
        std::u16string text;
        const int length = 1 + int(random() % 7);
        for (int i = 0; i < length; ++i)
            text.push_back(random() % 4 ? common[random() % common.size()] : char16_t(1 + random() % 255));
        texts.push_back(text);
    }
    const auto hex = [](const std::u16string& text) {
        std::string out;
        char unit[8];
        for (char16_t c : text) {
            std::snprintf(unit, sizeof unit, "%02X ", unsigned(c));
            out += unit;
        }
        return out;
    };
    const auto bytes = [](const std::u16string& text) {
        std::string narrow;
        for (char16_t unit : text)
            narrow.push_back(char(unit));
        return narrow;
    };
    // The share of pairs ordered from the bytes: less where rules take
    // common letters (Danish aa, Hungarian cs, dz, gy, ly, ...), none but
    // the empty texts where scripts are reordered.
    const struct {
        const char* name;
        int percent;
    } locales[] = { { "en-US", 90 }, { "xx-YY", 90 }, { "sv-SE", 90 }, { "da-DK", 55 }, { "es-ES", 90 },
        { "ca-ES", 90 }, { "cs-CZ", 80 }, { "hu-HU", 30 }, { "fr-CA", 90 }, { "ja-JP", 0 }, { "ru-RU", 0 },
        { "tr-TR", 90 } };
    // The last one after numeric comparison: the weights kept for the
    // first ones must serve again.
    const int32_t flagSets[] = { 0, kIgnoreCase, kIgnoreDiacritics, kIgnoreCase | kIgnoreDiacritics,
        kIgnoreCharacterWidth, kNumericComparison, kIgnoreCase };
    for (const auto& [name, percent] : locales) {
        open(name);
        for (int32_t flags : flagSets) {
            SCOPED_TRACE(std::string(name) + " flags " + std::to_string(flags));
            LocaleStatus status = kNoError;
            CollatorEngine::setMode(m_engine, kModeSorting, &status);
            for (int32_t which :
                { kIgnoreCase, kIgnoreDiacritics, kIgnoreCharacterWidth, kNumericComparison })
                CollatorEngine::setAttribute(m_engine, which, (flags & which) != 0, &status);
            int decided = 0;
            int pairs = 0;
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = 0; j < texts.size(); j += 1 + (i + j) % 3) {
                    const std::string a = bytes(texts[i]);
                    const std::string b = bytes(texts[j]);
                    ++pairs;
                    int order = 2;
                    status = kIllegalArgumentError;
                    if (!CollatorEngine::compareLatin1(m_engine, reinterpret_cast<const uint8_t*>(a.data()),
                            int32_t(a.size()), reinterpret_cast<const uint8_t*>(b.data()), int32_t(b.size()),
                            &order, &status))
                        continue;
                    ++decided;
                    EXPECT_EQ(status, kNoError);
                    ASSERT_EQ(order, compare(texts[i], texts[j]))
                        << hex(texts[i]) << " against " << hex(texts[j]);
                }
            // Most pairs differ early in a letter whose weights hold alone.
            EXPECT_GE(decided * 100, pairs * percent);
        }
    }
}

} // namespace
} // namespace globalization::test
