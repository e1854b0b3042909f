// runtime/builtins/classes/DateText.cpp: formatDateText and the seven text
// forms of DateValue.
#include "runtime/builtins/classes/DateText.h"

#include <cmath>

#include "runtime/builtins/classes/DateCalendar.h"
#include "runtime/builtins/classes/DateValue.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/vm/core/MathUtils.h"

namespace tvmplus {

namespace {

// Appends code units while room for the NUL remains.
class DateTextWriter {
public:
    explicit DateTextWriter(std::span<char16_t> buffer)
        : m_buffer(buffer)
    {
    }

    // Units that do not fit are dropped silently: a buffer of 4 holds 3 units and the NUL. Adding
    // one to the length, rather than subtracting one from the size, keeps the test right for an
    // empty buffer.
    void put(char16_t unit)
    {
        if (m_length + 1 < m_buffer.size())
            m_buffer[m_length++] = unit;
    }

    void putText(const char* text, size_t count)
    {
        // Stops at the count or at a NUL, whichever comes first. The cast through uint8_t keeps
        // bytes from 0x80 up from being sign-extended where char is signed.
        for (size_t i = 0; i < count && text[i] != '\0'; ++i)
            put(char16_t(uint8_t(text[i])));
    }

    int32_t finish()
    {
        if (m_buffer.empty())
            return 0;
        // In bounds because put leaves m_length below the buffer size. The returned length
        // excludes the NUL.
        m_buffer[m_length] = u'\0';
        return int32_t(m_length);
    }

private:
    std::span<char16_t> m_buffer;
    size_t m_length = 0;
};

void writeDecimal(DateTextWriter& out, int32_t value)
{
    char digits[24];
    int32_t length = int32_t(sizeof digits);
    const char* first = math::integerToDigits(value, digits, length, 10, false);
    if (first)
        out.putText(first, size_t(length));
}

} // namespace

// Walks the format once, taking arguments in order. %2, %d and %c take a number, %3 and %s a text.
// Nothing is reported on a mismatch: an unknown directive writes nothing and takes no argument,
// and one without an argument left writes nothing.
int32_t formatDateText(
    std::span<char16_t> buffer, const char* format, std::initializer_list<DateTextArgument> arguments)
{
    DateTextWriter out(buffer);
    const DateTextArgument* next = arguments.begin();
    const DateTextArgument* const end = arguments.end();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(char16_t(uint8_t(*p)));
            continue;
        }
        const char directive = *++p;
        // A lone '%' at the end must leave the loop here, or the loop's increment would step past
        // the terminator.
        if (directive == '\0')
            break;
        const bool numeric = directive == '2' || directive == 'd' || directive == 'c';
        const bool textual = directive == '3' || directive == 's';
        if (!numeric && !textual)
            continue;
        if (next == end)
            continue;
        const DateTextArgument& argument = *next++;
        // An argument counts as text when its pointer is not null. One of the wrong sort is used
        // up but not written, so later directives keep their places.
        if (textual != (argument.text != nullptr))
            continue;
        switch (directive) {
        case '2':
            // Writes exactly two digits, so 7 becomes "07"; the number must be within 0..99.
            out.put(char16_t(u'0' + argument.number / 10));
            out.put(char16_t(u'0' + argument.number % 10));
            break;
        case 'd':
            writeDecimal(out, argument.number);
            break;
        case 'c':
            out.put(char16_t(argument.number));
            break;
        case '3':
            // The limit of 3 is needed because month and weekday names point into a run of joined
            // names with no NUL after each.
            out.putText(argument.text, 3);
            break;
        case 's':
            out.putText(argument.text, SIZE_MAX);
            break;
        }
    }
    return out.finish();
}

namespace {

constexpr const char* kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char* kWeekDayNames = "SunMonTueWedThuFriSat";

const char* monthName(int32_t month)
{
    // Takes 0..11; month 1 points at "FebMar...", of which a reader must use only three
    // characters.
    return kMonthNames + 3 * month;
}

const char* weekDayName(int32_t day)
{
    return kWeekDayNames + 3 * day;
}

// The fields a text form shows, of local time (kinds 0..5) or UTC (kind 6).
struct ShownFields {
    int32_t year;
    int32_t month;
    int32_t weekDay;
    int32_t date;
    int32_t hour;
    int32_t minute;
    int32_t second;
    char offsetSign; // '-' west of UTC, '+' otherwise
    int32_t offsetHours;
    int32_t offsetMinutes;
    int32_t hour12; // 1..12
    char meridiem; // 'A' or 'P'
};

// t must not be NaN, as YearFromTime does not accept it; format tests for that first.
ShownFields shownFields(double t, bool utc)
{
    using namespace calendar;
    const double local = utc ? t : LocalTime(t);
    ShownFields f {};
    f.year = YearFromTime(local);
    f.month = MonthFromTime(local);
    f.weekDay = WeekDay(local);
    f.date = DateFromTime(local);
    f.hour = HourFromTime(local);
    f.minute = MinFromTime(local);
    f.second = SecFromTime(local);
    // Minutes east of UTC; bounded by a day, so the truncation is exact.
    const int32_t offset = int32_t(std::trunc((local - t) / kMsPerMinute));
    f.offsetSign = offset < 0 ? '-' : '+';
    const int32_t magnitude = offset < 0 ? -offset : offset;
    f.offsetHours = magnitude / 60;
    f.offsetMinutes = magnitude % 60;
    // Hours 0 and 12 both show as 12, and 13 shows as 1; the meridiem tells them apart.
    f.hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    f.meridiem = f.hour < 12 ? 'A' : 'P';
    return f;
}

} // namespace

// Returns the length without the NUL. No kind shows milliseconds, so they are lost when a text is
// parsed back.
int32_t DateValue::format(int32_t kind, std::span<char16_t, kDateTextCapacity> buffer) const
{
    if (isNaNDouble(m_time))
        return formatDateText(buffer, "Invalid Date", {});
    const ShownFields f = shownFields(m_time, kind == 6);
    const char* const weekDay = weekDayName(f.weekDay);
    const char* const month = monthName(f.month);
    switch (kind) {
    // Time value 0 on a clock at UTC gives "Thu Jan 1 00:00:00 GMT+0000 1970".
    case 0:
        return formatDateText(buffer, "%3 %3 %d %2:%2:%2 GMT%c%2%2 %d",
            { weekDay, month, f.date, f.hour, f.minute, f.second, f.offsetSign, f.offsetHours,
                f.offsetMinutes, f.year });
    case 1:
    case 4:
        return formatDateText(buffer, "%3 %3 %d %d", { weekDay, month, f.date, f.year });
    case 2:
        return formatDateText(buffer, "%2:%2:%2 GMT%c%2%2",
            { f.hour, f.minute, f.second, f.offsetSign, f.offsetHours, f.offsetMinutes });
    // The blank before the meridiem matters to parseDateString, which refuses a letter directly
    // after the seconds.
    case 3:
        return formatDateText(buffer, "%3 %3 %d %d %2:%2:%2 %cM",
            { weekDay, month, f.date, f.year, f.hour12, f.minute, f.second, f.meridiem });
    case 5:
        return formatDateText(buffer, "%2:%2:%2 %cM", { f.hour12, f.minute, f.second, f.meridiem });
    // The closing "UTC" makes parseDateString read the fields as UTC rather than local time.
    case 6:
        return formatDateText(buffer, "%3 %3 %d %2:%2:%2 %d UTC",
            { weekDay, month, f.date, f.hour, f.minute, f.second, f.year });
    default:
        // An unknown kind gives an empty text: length 0, with the NUL still written.
        return formatDateText(buffer, "", {});
    }
}

} // namespace tvmplus
