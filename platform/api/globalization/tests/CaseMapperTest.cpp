// platform/api/globalization/tests/CaseMapperTest.cpp: case mapping by the
// actual locale, sized by a query first.
#include "platform/api/globalization/CaseMapper.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <string>

namespace globalization::test {
namespace {

class CaseMapperTest : public LocaleFixture {
protected:
    // The mapped text as the script class makes it: size, then the text.
    static std::u16string mapped(
        const char* locale, const std::u16string& text, CaseConverterFnPtr convert, LocaleStatus* status)
    {
        LocaleStatus opened = kNoError;
        LocalePair* pair = openCaseMapper(parsed(locale).get(), &opened);
        EXPECT_NE(pair, nullptr);
        const uint32_t size = convert(pair, nullptr, 0, text.data(), int32_t(text.size()), status);
        std::u16string result;
        if (!isLocaleError(*status)) {
            std::u16string buffer(size, u'?');
            convert(pair, buffer.data(), size, text.data(), int32_t(text.size()), status);
            result = buffer.c_str();
        }
        closeCaseMapper(pair);
        return result;
    }
    static std::u16string upper(const char* locale, const std::u16string& text)
    {
        LocaleStatus status = kNoError;
        std::u16string result = mapped(locale, text, mapToUpperCase, &status);
        EXPECT_EQ(status, kNoError);
        return result;
    }
    static std::u16string lower(const char* locale, const std::u16string& text)
    {
        LocaleStatus status = kNoError;
        std::u16string result = mapped(locale, text, mapToLowerCase, &status);
        EXPECT_EQ(status, kNoError);
        return result;
    }
};

TEST_F(CaseMapperTest, TheActualLocaleDecidesTheMapping)
{
    EXPECT_EQ(upper("tr-TR", u"i"), u"\u0130");
    EXPECT_EQ(lower("tr-TR", u"I"), u"\u0131");
    EXPECT_EQ(upper("en-US", u"i"), u"I");
    EXPECT_EQ(lower("en-US", u"I"), u"i");
    // Longer than the input: the size query covers it.
    EXPECT_EQ(upper("de-DE", u"stra\u00DFe"), u"STRASSE");
    // A request that fell back to the current locale maps by the root
    // rules, whatever the current locale.
    offer({ "en_US" }, "tr_TR");
    EXPECT_EQ(upper("xx-YY", u"i"), u"I");
    EXPECT_EQ(upper("i-default", u"i"), u"I");
}

TEST_F(CaseMapperTest, EmptyAndNulCutTexts)
{
    EXPECT_EQ(upper("en-US", u""), u"");
    EXPECT_EQ(upper("en-US", std::u16string(u"ab\0cd", 5)), u"AB");
    EXPECT_EQ(lower("en-US", std::u16string(u"\0CD", 3)), u"");

    LocaleStatus status = kNoError;
    LocalePair* pair = openCaseMapper(parsed("en-US").get(), &status);
    EXPECT_EQ(mapToUpperCase(pair, nullptr, 0, u"", 0, &status), 1u);
    EXPECT_EQ(mapToUpperCase(pair, nullptr, 0, u"\u00DF", 1, &status), 3u);
    char16_t small[2];
    EXPECT_EQ(mapToUpperCase(pair, small, 2, u"\u00DF", 1, &status), 0u);
    EXPECT_EQ(status, kBufferOverflowError);
    mapToUpperCase(pair, nullptr, 4, u"a", 1, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    mapToUpperCase(nullptr, nullptr, 0, u"a", 1, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    closeCaseMapper(pair);
}

} // namespace
} // namespace globalization::test
