// runtime/builtins/classes/DateValue.h
//
// DateValue: the native date record, one time value (see DateCalendar.h).
// Every operation that stores into a record passes the value through
// TimeClip, so a stored value is integral and within +-8.64e15, or NaN;
// fromComponents alone returns an unclipped record, which its callers clip
// before they store it. An invalid record becomes valid again only through
// setTime with a valid number or setDateFields with a year.
#pragma once

#include <cstdint>
#include <span>

namespace tvmplus {

// Room for any text form (the longest needs well under 64 units).
inline constexpr int32_t kDateTextCapacity = 260;

class DateValue {
public:
    // The current wall-clock time, whole milliseconds.
    DateValue();
    explicit DateValue(double time)
        : m_time(time)
    {
    }

    // MakeDate(MakeDay(year, month, date), MakeTime(hours, ...)), a year
    // below 100 (negative and fractional ones too, not NaN) taken as 1900
    // plus it, read as local time unless utc. Not clipped.
    static DateValue fromComponents(double year, double month, double date, double hours, double minutes,
        double seconds, double milliseconds, bool utc);

    double time() const { return m_time; }

    // Fields 0..7: UTC year, month, date, weekday, hours, minutes, seconds,
    // milliseconds; 8..15 the same in local time; 16 minutes west of UTC; 17
    // the time value. NaN for an invalid date, 0 for any other index.
    double getField(int32_t index) const;

    // Stores TimeClip(time) and returns it.
    double setTime(double time);

    // NaN marks a field that is not given: it keeps its current value. An
    // invalid date stays invalid.
    void setTimeFields(bool utc, double hours, double minutes, double seconds, double milliseconds);
    // NaN marks a field that is not given. On an invalid date a year is
    // needed (the date then starts from +0 in either mode); without one the
    // date stays invalid.
    void setDateFields(bool utc, double year, double month, double date);

    // Writes text form kind (0..6) into buffer, NUL-terminated; returns its
    // length in code units. An invalid date writes "Invalid Date".
    int32_t format(int32_t kind, std::span<char16_t, kDateTextCapacity> buffer) const;

private:
    double m_time;
};

} // namespace tvmplus
