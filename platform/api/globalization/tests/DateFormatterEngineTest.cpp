// platform/api/globalization/tests/DateFormatterEngineTest.cpp: styles and
// custom patterns, formatting through the platform in UTC, the first
// weekday and the name lists.
#include "platform/api/globalization/DateFormatterEngine.h"
#include "platform/api/globalization/tests/LocaleFixture.h"

#include <string>
#include <vector>

namespace globalization::test {
namespace {

class DateFormatterEngineTest : public LocaleFixture {
protected:
    void TearDown() override
    {
        for (DateFormatterEngine* engine : m_engines)
            DateFormatterEngine::close(engine);
        LocaleFixture::TearDown();
    }
    DateFormatterEngine* open(
        const char* locale, int32_t dateStyle = kLongStyle, int32_t timeStyle = kLongStyle)
    {
        LocaleStatus status = kNoError;
        DateFormatterEngine* engine
            = DateFormatterEngine::open(dateStyle, timeStyle, parsed(locale).get(), &status);
        EXPECT_NE(engine, nullptr) << locale;
        m_engines.push_back(engine);
        return engine;
    }
    static LocaleStatus apply(DateFormatterEngine* engine, const std::u16string& pattern)
    {
        LocaleStatus status = kNoError;
        DateFormatterEngine::applyPattern(engine, pattern.data(), int32_t(pattern.size()), &status);
        return status;
    }
    static std::u16string pattern(const DateFormatterEngine* engine)
    {
        LocaleStatus status = kNoError;
        char16_t buffer[kDatePatternCapacity];
        DateFormatterEngine::getPattern(engine, buffer, kDatePatternCapacity, &status);
        EXPECT_FALSE(isLocaleError(status));
        return buffer;
    }
    static std::u16string format(const DateFormatterEngine* engine, DateRecord date, LocaleStatus* status)
    {
        const int32_t size = DateFormatterEngine::format(engine, &date, nullptr, 0, status);
        if (isLocaleError(*status))
            return u"";
        std::u16string buffer(size_t(size), u'\0');
        DateFormatterEngine::format(engine, &date, buffer.data(), size, status);
        return buffer.c_str();
    }
    static std::u16string symbol(const DateFormatterEngine* engine, int32_t kind, int32_t index)
    {
        LocaleStatus status = kNoError;
        char16_t buffer[64];
        DateFormatterEngine::getSymbol(engine, kind, index, buffer, 64, &status);
        return isLocaleError(status) ? u"" : buffer;
    }

    std::vector<DateFormatterEngine*> m_engines;
};

TEST_F(DateFormatterEngineTest, StylesGiveWayToACheckedPattern)
{
    DateFormatterEngine* engine = open("en-US");
    LocaleStatus status = kNoError;
    EXPECT_EQ(DateFormatterEngine::getAttribute(engine, kDateStyle, &status), kLongStyle);
    EXPECT_EQ(DateFormatterEngine::getAttribute(engine, kTimeStyle, &status), kLongStyle);
    EXPECT_FALSE(pattern(engine).empty());

    struct Case {
        std::u16string given;
        LocaleStatus status;
        const char16_t* stored;
    };
    const Case cases[] = {
        { u"EEEEEE, d MMMMMM yyyy", kUsingFallbackWarning, u"EEEE, d MMMM yyyy" },
        { u"EEEEEE'EEEEEE'", kUsingFallbackWarning, u"EEEE'EEEEEE'" },
        { u"d 'at", kUsingFallbackWarning, u"d 'at'" },
        { u"'x' d", kNoError, u"'x' d" },
        { u"x d", kPatternSyntaxError, u"'x' d" },
        { std::u16string(256, u'd'), kPatternSyntaxError, u"'x' d" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apply(engine, c.given), c.status);
        EXPECT_EQ(pattern(engine), c.stored);
        EXPECT_EQ(DateFormatterEngine::getAttribute(engine, kDateStyle, &status), kCustomStyle);
    }
    // A pattern left open at the longest length has no room for its quote.
    EXPECT_EQ(apply(engine, u"'" + std::u16string(254, u'a')), kBufferOverflowError);
    EXPECT_EQ(pattern(engine), u"");

    DateFormatterEngine::setStyles(engine, kCustomStyle, kShortStyle, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
    DateFormatterEngine::setStyles(engine, kShortStyle, kNoStyle, &status);
    EXPECT_EQ(status, kNoError);
    EXPECT_EQ(DateFormatterEngine::getAttribute(engine, kDateStyle, &status), kShortStyle);

    status = kNoError;
    EXPECT_EQ(DateFormatterEngine::open(kCustomStyle, kLongStyle, parsed("en-US").get(), &status), nullptr);
    EXPECT_EQ(status, kIllegalArgumentError);
}

TEST_F(DateFormatterEngineTest, FormatsYearsOfThePlatformsRange)
{
    DateFormatterEngine* engine = open("en-US");
    EXPECT_EQ(apply(engine, u"yyyy-MM-dd HH:mm:ss"), kNoError);
    struct Case {
        int32_t year;
        LocaleStatus status;
        const char16_t* formatted;
    };
    const Case cases[] = {
        { 1600, kIllegalArgumentError, u"" },
        { 1601, kNoError, u"1601-01-02 03:04:05" },
        { 30827, kNoError, u"30827-01-02 03:04:05" },
        { 30828, kIllegalArgumentError, u"" },
    };
    for (const Case& c : cases) {
        LocaleStatus status = kNoError;
        EXPECT_EQ(format(engine, { c.year, 1, 2, 3, 4, 5, 1 }, &status), c.formatted) << c.year;
        EXPECT_EQ(status, c.status) << c.year;
    }
    LocaleStatus status = kNoError;
    EXPECT_EQ(
        format(open("de-DE", kLongStyle, kNoStyle), { 2027, 1, 1, 12, 0, 0, 1 }, &status), u"1. Januar 2027");
}

TEST_F(DateFormatterEngineTest, FirstWeekdayAndNames)
{
    LocaleStatus status = kNoError;
    EXPECT_EQ(DateFormatterEngine::getAttribute(open("en-US"), kFirstWeekday, &status), 0);
    DateFormatterEngine* german = open("de-DE");
    EXPECT_EQ(DateFormatterEngine::getAttribute(german, kFirstWeekday, &status), 1);
    EXPECT_EQ(DateFormatterEngine::countSymbols(german, kStandaloneMonthNames, &status), 12);
    EXPECT_EQ(symbol(german, kStandaloneMonthNames, 0), u"Januar");
    EXPECT_EQ(DateFormatterEngine::countSymbols(german, kWeekdayNames, &status), 7);
    EXPECT_EQ(symbol(german, kWeekdayNames, 0), u"Sonntag");
    EXPECT_EQ(symbol(german, kShortestWeekdayNames, 1), u"M");
    char16_t buffer[8];
    DateFormatterEngine::getSymbol(german, kWeekdayNames, 7, buffer, 8, &status);
    EXPECT_EQ(status, kIndexOutOfBoundsError);
    DateFormatterEngine::countSymbols(german, 7, &status);
    EXPECT_EQ(status, kIllegalArgumentError);
}

} // namespace
} // namespace globalization::test
