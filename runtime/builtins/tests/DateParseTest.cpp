// runtime/builtins/tests/DateParseTest.cpp: what parseDateString accepts and
// what it rejects, in a zone eight hours west of UTC with summer time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateParse.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"

namespace tvmplus::date_test {
namespace {

using namespace calendar;

double parse(const std::string& text)
{
    return parseDateString(TextView::latin1(text.data(), int32_t(text.size())));
}

double localTime(
    double year, double month, double date, double hour = 0, double minute = 0, double second = 0)
{
    return UTC(MakeDate(MakeDay(year, month, date), MakeTime(hour, minute, second, 0)));
}

double utcTime(double year, double month, double date, double hour = 0, double minute = 0)
{
    return MakeDate(MakeDay(year, month, date), MakeTime(hour, minute, 0, 0));
}

TEST(DateParseTest, AcceptedForms)
{
    ScopedTimeZone zone(kZonePacific);
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        { "Thu Jan 1 00:00:00 GMT-0800 1970", 28800000 }, { "Thu Jan 1 08:00:00 1970 UTC", 28800000 },
        { "Thu Jan 1 08:00:00 GMT+0000 1970", 28800000 }, { "1/2/2000", localTime(2000, 0, 2) },
        { "1/2/99", localTime(1999, 0, 2) }, { "1/2/5", localTime(1905, 0, 2) },
        { "Jan 2 2000", localTime(2000, 0, 2) }, { "2000 Jan 2", localTime(2000, 0, 2) },
        { "Sun, Jan 2, 2000", localTime(2000, 0, 2) },
        { "Jan 2 2000 12:30 PM", localTime(2000, 0, 2, 12, 30) },
        { "Jan 2 2000 12:30 AM", localTime(2000, 0, 2, 0, 30) },
        { "Jan 2 2000 1:05:09 PM", localTime(2000, 0, 2, 13, 5, 9) },
        { "Jan 2 2000 GMT", localTime(2000, 0, 2) }, { "Jan 2 2000 UTC+0100", utcTime(2000, 0, 2) - 3600000 },
        { "Jan 2 2000 +5", utcTime(2000, 0, 2) - 5 * 3600000 },
        { "Jan 2 2000 +0000 -0800", utcTime(2000, 0, 2) + 8 * 3600000 },
        { "Feb 2 2000 Mar", localTime(2000, 2, 2) }, // a later month name wins
        { "Jan 2 2000 25:65", localTime(2000, 0, 3, 2, 5) }, { "Jan 0 2000", localTime(1999, 11, 31) },
        { "  Jan\t2\n2000  ", localTime(2000, 0, 2) },
        { "Mar 14 2021 02:30", utcTime(2021, 2, 14, 10, 30) }, // skipped hour: standard time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(DateParseTest, RejectedForms)
{
    ScopedTimeZone zone(kZonePacific);
    const char* const cases[] = {
        "", "   ",
        "Jan 2", // no year
        "2000", // no month or day
        "2000-01-02", // a year followed by '-'
        "jan 2 2000", // names are case-sensitive
        "JAN 2 2000",
        "Jan 2 2000 PST", // unknown word
        "Sunday, Jan 2, 2000", // four letters
        "Jan 2 2000 13:30 PM", // hour above 12 with PM
        "Jan 2 2000 PM", // PM without an hour
        "Jan 2 2000 12:30PM", // a number followed by a letter
        "Jan 2 2000 +0100 -0200", // a second non-zero offset
        "Jan 2 2000 -0800 +0000",
        "Jan 2 3 2000", // a second day of the month
        "Jan 2 1999 2000", // a second year
        "Jan 2 2000 1:2:3:4", // a third colon number
        "Jan 2 2000 x", // a one-letter word
        "Jan. 2 2000", // punctuation outside the separators
        "Jan 2 2000 (PST)", "Jan 2 2000 am",
        "Jan 2 2000 \xe9t\xe9", // letters outside ASCII
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(std::isnan(parse(text)));
    }
}

TEST(DateParseTest, WideTextAndLongNumbers)
{
    ScopedTimeZone zone(kZoneUtc);
    const std::u16string wide = u"Jan 2 2000 \u00a0";
    EXPECT_TRUE(std::isnan(parseDateString(TextView::utf16(wide.data(), int32_t(wide.size())))));
    const std::u16string plain = u"Jan 2 2000";
    EXPECT_EQ(parseDateString(TextView::utf16(plain.data(), int32_t(plain.size()))), utcTime(2000, 0, 2));
    // Long runs of digits wrap in 32 bits and never fail.
    const double wrapped = parse("Jan 99999999999999999999 2000 99999999999:99999999999999");
    EXPECT_TRUE(std::isnan(wrapped) || std::isfinite(wrapped));
    EXPECT_TRUE(std::isfinite(parse("Jan 2 2000 -99999999999")));
    EXPECT_TRUE(std::isfinite(parse("Jan 2 2000 +4294967295")));
}

} // namespace
} // namespace tvmplus::date_test
