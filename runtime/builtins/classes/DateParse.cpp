// runtime/builtins/classes/DateParse.cpp
#include "runtime/builtins/classes/DateParse.h"

#include <cmath>
#include <optional>

#include "runtime/builtins/classes/DateValue.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {

// The input words, three letters each: 0..11 months, 12..18 weekdays, 19
// "GMT", 20 "UTC". Compared case-sensitively.
constexpr char kWords[] = "JanFebMarAprMayJunJulAugSepOctNovDecSunMonTueWedThuFriSatGMTUTC";
// Must stay equal to the length of kWords divided by three, here 63 / 3, since namedWord steps
// through the table by this count.
constexpr int32_t kWordCount = 21;
// Words below this index are months, and their index is directly the month number, 0 for January.
constexpr int32_t kFirstWeekDayWord = 12;
constexpr int32_t kUtcWord = 20;

// Lies outside the 16-bit range and is neither digit, letter nor blank, so scanning loops stop at
// the end without a separate length test.
constexpr uint32_t kEnd = 0xFFFFFFFF; // the code unit after the last one

bool isDigit(uint32_t c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(uint32_t c)
{
    // Control characters, NUL included, count as blanks along with the space.
    return c <= 0x20;
}

// Collects fields token by token. A number gets its meaning from its size, the separator before it
// (m_pending), the character after it and the fields already found, so the order of the tests in
// number() matters.
class DateScanner {
public:
    explicit DateScanner(TextView text)
        : m_text(text)
    {
    }

    // Ends because a successful step moves m_pos forward by at least one unit. An empty string
    // skips the loop and gives NaN for lack of a year.
    double run()
    {
        while (m_pos < m_text.length) {
            if (!step())
                return NAN;
        }
        return result();
    }

private:
    uint32_t at(int32_t i) const { return i < m_text.length ? m_text.at(i) : kEnd; }

    // Reads what starts at m_pos; false when the string is invalid.
    bool step()
    {
        const uint32_t c = at(m_pos);
        if (isBlank(c) || c == ',' || c == '-') {
            // A '-' before a digit signs an offset; other separators leave
            // the pending one as it was.
            if (c == '-' && isDigit(at(m_pos + 1)))
                m_pending = '-';
            ++m_pos;
            return true;
        }
        if (c == '+' || c == '/' || c == ':') {
            m_pending = c;
            ++m_pos;
            return true;
        }
        const bool ok = isDigit(c) ? number() : word();
        // A separator affects only the next number or word, even with blanks between them.
        m_pending = 0;
        return ok;
    }

    bool number()
    {
        // 32-bit arithmetic: a long run of digits wraps.
        uint32_t digits = 0;
        while (isDigit(at(m_pos)))
            digits = digits * 10 + (at(m_pos++) - '0');
        const int32_t n = int32_t(digits);
        const uint32_t e = at(m_pos);

        if (m_pending == '+' || m_pending == '-') {
            // Up to 23 the number is whole hours, above that hhmm: "+0530" reads as 530, gives 5 *
            // 60 + 30 = 330 minutes and is stored as -330, because a clock ahead of UTC must be
            // moved back.
            const int64_t minutes = n <= 23 ? int64_t(n) * 60 : int64_t(n / 100) * 60 + n % 100;
            if (m_offset && *m_offset != 0)
                return false; // a second non-zero offset
            // The amount added to a time read as UTC.
            m_offset = m_pending == '+' ? -minutes : minutes;
            return true;
        }
        // Too large for a day or hour in ordinary use, so taken as a year wherever it stands. A
        // second year is an error.
        if (n >= 70) {
            if (m_year)
                return false;
            return setYear(n, e);
        }
        // Catches short years in slash dates before the day rule can refuse them: in "1/2/05", 1
        // is the month, 2 the day, and 05 becomes 1905.
        if (!m_year && m_month && m_day && m_pending == '/')
            return setYear(n, e);
        if (e == ':') {
            if (!m_hour)
                m_hour = n;
            else if (!m_minute)
                m_minute = n;
            else
                return false;
            return true;
        }
        if (e == '/') {
            if (!m_month) {
                m_month = int64_t(n) - 1;
                return true;
            }
            return setDay(n);
        }
        // In "12:34:56" the colons make 12 the hour and 34 the minute, and 56 lands here as the
        // second. A number counts as a day only when no time is under way or its seconds are
        // already set.
        if (e == kEnd || isBlank(e) || e == ',' || e == '-') {
            if (m_hour && !m_minute)
                m_minute = n;
            else if (m_minute && !m_second)
                m_second = n;
            else
                return setDay(n);
            return true;
        }
        // Anything else touching the number is refused, so "12:34PM" fails while "12:34 PM" is
        // accepted.
        return false;
    }

    bool setYear(int32_t n, uint32_t e)
    {
        // A hyphen is not in the list, so "2000-01-01" is rejected at its first number.
        if (!(e == kEnd || e == '/' || isBlank(e) || e == ','))
            return false;
        m_year = n < 100 ? int64_t(n) + 1900 : n;
        return true;
    }

    bool setDay(int32_t n)
    {
        if (m_day)
            return false;
        m_day = n;
        return true;
    }

    bool word()
    {
        const int32_t start = m_pos;
        // Other characters, such as a bracket, also arrive here. One-letter words fail at this
        // test, longer full names such as "June" at the length test below.
        if (start == m_text.length - 1 || !isLetter(at(start + 1)))
            return false;
        int32_t end = start + 2;
        while (isLetter(at(end)))
            ++end;
        m_pos = end;
        const int32_t length = end - start;
        if (length >= 4 || !isLetter(at(start)))
            return false;
        if (length == 2)
            return meridiem(at(start), at(start + 1));
        return namedWord(start);
    }

    bool meridiem(uint32_t first, uint32_t second)
    {
        if (second != 'M' || (first != 'A' && first != 'P'))
            return false;
        // Needs an hour read earlier. 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        if (!m_hour || *m_hour > 12)
            return false;
        if (first == 'A' && *m_hour == 12)
            m_hour = 0;
        else if (first == 'P' && *m_hour < 12)
            *m_hour += 12;
        return true;
    }

    bool namedWord(int32_t start)
    {
        for (int32_t w = 0; w < kWordCount; ++w) {
            const char* name = kWords + 3 * w;
            if (at(start) == uint32_t(name[0]) && at(start + 1) == uint32_t(name[1])
                && at(start + 2) == uint32_t(name[2])) {
                if (w < kFirstWeekDayWord)
                    m_month = w;
                else if (w == kUtcWord)
                    m_offset = 0;
                return true; // weekdays and "GMT" change nothing
            }
        }
        return false;
    }

    double result() const
    {
        // Year, month and day are required; a missing time of day counts as midnight.
        if (!m_year || !m_month || !m_day)
            return NAN;
        const bool utc = m_offset.has_value();
        const double t = DateValue::fromComponents(double(*m_year), double(*m_month), double(*m_day),
            double(m_hour.value_or(0)), double(m_minute.value_or(0)), double(m_second.value_or(0)), 0, utc)
                             .time();
        // For 12:00 with "+0100" the offset is -60, so the result is 11:00 UTC.
        return utc ? t + double(*m_offset) * 60000.0 : t;
    }

    TextView m_text;
    int32_t m_pos = 0;
    uint32_t m_pending = 0; // '+', '-', '/', ':' or 0 for none
    // 64-bit so that no adjustment of a wrapped 32-bit number overflows.
    std::optional<int64_t> m_year;
    // Counted from 0, so numeric months are stored less one.
    std::optional<int64_t> m_month;
    std::optional<int64_t> m_day;
    std::optional<int64_t> m_hour;
    std::optional<int64_t> m_minute;
    std::optional<int64_t> m_second;
    // Empty means the fields are local time, while 0 means they are UTC.
    std::optional<int64_t> m_offset; // minutes
};

} // namespace

double parseDateString(TextView text)
{
    return DateScanner(text).run();
}

double parseDateString(const String* text)
{
    // Reads through the pointer without a test, so text must not be null.
    return parseDateString(text->view());
}

} // namespace tvmplus
