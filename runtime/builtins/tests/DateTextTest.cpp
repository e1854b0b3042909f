// runtime/builtins/tests/DateTextTest.cpp: the template writer and the seven
// text forms, and how the parser reads them back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateParse.h"
#include "runtime/builtins/classes/DateText.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"

namespace tvmplus::date_test {
namespace {

using namespace calendar;

// Each unit is cut to one byte, so the result is exact only for units up to 0xFF; the texts
// compared here are plain ASCII.
std::string narrow(const char16_t* units, int32_t length)
{
    std::string out;
    for (int32_t i = 0; i < length; ++i)
        out.push_back(char(units[i]));
    return out;
}

// Formats through DateValue::format and returns the text for comparison. The returned length
// leaves out the terminator, so buffer[length] must be zero and the length must stay below
// kDateTextCapacity.
std::string textOf(double t, int32_t kind)
{
    std::array<char16_t, kDateTextCapacity> buffer {};
    const int32_t length = DateValue(t).format(kind, buffer);
    EXPECT_EQ(buffer[size_t(length)], u'\0');
    return narrow(buffer.data(), length);
}

TEST(DateTextTest, TemplateDirectives)
{
    std::array<char16_t, 64> buffer {};
    // Six directives take the six arguments in order: %2 pads 7 to "07", %3 cuts "Thursday" to
    // "Thu", and %s writes its text whole. %x and %% take none, which leaves the last two bars
    // side by side.
    const int32_t length
        = formatDateText(buffer, "%2|%3|%c|%d|%d|%s|%x%%|", { 7, "Thursday", 'Z', -42, 1970, "ok" });
    EXPECT_EQ(narrow(buffer.data(), length), "07|Thu|Z|-42|1970|ok||")
        << "other directives, %% too, write nothing";
    EXPECT_EQ(buffer[size_t(length)], u'\0');
}

TEST(DateTextTest, TemplateStopsAtTheBufferAndAtMissingArguments)
{
    std::array<char16_t, 6> small {};
    // Six units hold five characters and the terminator, so 123456 loses its last digit and the
    // literal text after it is dropped. The result counts what was written, not what was asked
    // for.
    EXPECT_EQ(formatDateText(small, "%d and more", { 123456 }), 5);
    EXPECT_EQ(narrow(small.data(), 5), "12345");
    EXPECT_EQ(small[5], u'\0');

    std::array<char16_t, 32> buffer {};
    // A mismatch still uses up its argument: %d meets "text" and %3 meets 5. If %d left "text" in
    // place, %3 would write "tex". The last two directives find no arguments, so just the three
    // dashes remain.
    const int32_t length = formatDateText(buffer, "%d-%3-%s-%d", { "text", 5 });
    EXPECT_EQ(narrow(buffer.data(), length), "---") << "arguments of the wrong kind or missing write nothing";
}

TEST(DateTextTest, SevenFormsOfTheEpoch)
{
    struct Zone {
        const char* zone;
        std::array<const char*, 7> texts;
    };
    // Index in texts is the kind passed to format. Kind 6 is in UTC and so is the same in each
    // row, while the others move with the zone: eight hours west, the epoch falls on the afternoon
    // of December 31. The Indian row covers an offset with minutes, and midnight reads as 12 in
    // the twelve-hour forms.
    const Zone zones[] = {
        { kZoneUtc,
            { "Thu Jan 1 00:00:00 GMT+0000 1970", "Thu Jan 1 1970", "00:00:00 GMT+0000",
                "Thu Jan 1 1970 12:00:00 AM", "Thu Jan 1 1970", "12:00:00 AM",
                "Thu Jan 1 00:00:00 1970 UTC" } },
        { kZoneEightWest,
            { "Wed Dec 31 16:00:00 GMT-0800 1969", "Wed Dec 31 1969", "16:00:00 GMT-0800",
                "Wed Dec 31 1969 04:00:00 PM", "Wed Dec 31 1969", "04:00:00 PM",
                "Thu Jan 1 00:00:00 1970 UTC" } },
        { kZoneIndia,
            { "Thu Jan 1 05:30:00 GMT+0530 1970", "Thu Jan 1 1970", "05:30:00 GMT+0530",
                "Thu Jan 1 1970 05:30:00 AM", "Thu Jan 1 1970", "05:30:00 AM",
                "Thu Jan 1 00:00:00 1970 UTC" } },
    };
    for (const Zone& z : zones) {
        ScopedTimeZone zone(z.zone);
        for (int32_t kind = 0; kind < 7; ++kind) {
            SCOPED_TRACE(std::string(z.zone) + " kind " + std::to_string(kind));
            EXPECT_EQ(textOf(0, kind), z.texts[size_t(kind)]);
        }
    }
}

TEST(DateTextTest, InvalidDatesAndOddYears)
{
    ScopedTimeZone zone(kZoneUtc);
    for (int32_t kind = 0; kind < 7; ++kind)
        EXPECT_EQ(textOf(std::numeric_limits<double>::quiet_NaN(), kind), "Invalid Date");
    // The two ends of the TimeClip range, 100,000,000 days either side of the epoch: years take a
    // minus sign or more than four digits as needed.
    EXPECT_EQ(textOf(-8.64e15, 0), "Tue Apr 20 00:00:00 GMT+0000 -271821");
    EXPECT_EQ(textOf(8.64e15, 6), "Sat Sep 13 00:00:00 275760 UTC");
    // Months count from 0, so 6 is July. The hour after noon stays 12 and does not become 0.
    EXPECT_EQ(textOf(MakeDate(MakeDay(2021, 6, 4), MakeTime(12, 5, 9, 0)), 3), "Sun Jul 4 2021 12:05:09 PM");
}

TEST(DateTextTest, SummerTimeShowsInTheOffset)
{
    ScopedTimeZone zone(kZonePacific);
    // Midnight UTC less seven hours is 17:00 the day before; the January case below loses eight
    // and gives 16:00.
    EXPECT_EQ(textOf(MakeDate(MakeDay(2021, 6, 1), 0), 0), "Wed Jun 30 17:00:00 GMT-0700 2021");
    EXPECT_EQ(textOf(MakeDate(MakeDay(2021, 0, 1), 0), 2), "16:00:00 GMT-0800");
}

// Forms with a date, of dates from 1970 on, read back: to the instant
// (whole seconds) or, without a time, to local midnight.
TEST(DateTextTest, TextFormsParseBack)
{
    for (const char* zoneName : { kZoneUtc, kZonePacific, kZoneIndia }) {
        ScopedTimeZone zone(zoneName);
        // In the Pacific zone 10:30 UTC on March 14 2021 is 03:30, half an hour after the clocks
        // went forward, so that day's midnight has another offset than the time itself.
        const double times[] = { 0, 1.5e12 + 7000, MakeDate(MakeDay(2021, 2, 14), MakeTime(10, 30, 0, 0)),
            MakeDate(MakeDay(2099, 11, 31), MakeTime(23, 59, 59, 0)) };
        for (double t : times) {
            SCOPED_TRACE(std::string(zoneName) + " " + std::to_string(t));
            const double local = LocalTime(t);
            // UTC() is applied to the local midnight, so the offset is that of midnight: 08:00 UTC
            // for the March date in the Pacific zone, although t itself is at -0700.
            const double midnight = UTC(MakeDate(Day(local), 0));
            const struct {
                int32_t kind;
                // Kind 3 carries no offset and still gives t, because the parser takes a text
                // without a zone as local time.
                double expected;
            } forms[] = { { 0, t }, { 1, midnight }, { 3, t }, { 4, midnight }, { 6, t } };
            for (const auto& form : forms) {
                std::array<char16_t, kDateTextCapacity> buffer {};
                const int32_t length = DateValue(t).format(form.kind, buffer);
                EXPECT_EQ(parseDateString(TextView::utf16(buffer.data(), length)), form.expected)
                    << "kind " << form.kind;
            }
            // These two forms hold a time but no date, and the parser answers NaN without a year,
            // month and day.
            for (int32_t kind : { 2, 5 }) {
                std::array<char16_t, kDateTextCapacity> buffer {};
                const int32_t length = DateValue(t).format(kind, buffer);
                EXPECT_TRUE(std::isnan(parseDateString(TextView::utf16(buffer.data(), length))));
            }
        }
    }
}

} // namespace
} // namespace tvmplus::date_test
