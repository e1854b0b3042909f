// platform/api/globalization/platform/PlatformDateFormatter.h
//
// PlatformDateFormatter: the platform's date formatter as the date engine
// sees it, a small layer of ours over ICU: made for a locale with a date
// and a time style (or a pattern), set to a zone, asked for its pattern, its
// calendar's first weekday and its name lists, and formatting an absolute
// time. Absolute times are composed from Gregorian components in a zone.
#pragma once

#include <cstdint>
#include <string>

typedef void* UDateFormat;

namespace globalization {

class PlatformLocale;

enum PlatformDateStyle : int32_t {
    kPlatformNoDateStyle,
    kPlatformShortDateStyle,
    kPlatformMediumDateStyle,
    kPlatformLongDateStyle,
};

// The name lists a formatter offers.
enum PlatformDateSymbols : int32_t {
    kMonthSymbols,
    kStandaloneMonthSymbols,
    kShortMonthSymbols,
    kWeekdaySymbols,
    kShortWeekdaySymbols,
    kVeryShortStandaloneWeekdaySymbols,
};

class PlatformDateFormatter {
public:
    // Null when ICU cannot make one. A null locale is the root locale; a
    // pattern stands in for the styles.
    static PlatformDateFormatter* create(const PlatformLocale* locale, PlatformDateStyle dateStyle,
        PlatformDateStyle timeStyle, const char16_t* pattern = nullptr, int32_t patternLength = 0);
    static void release(PlatformDateFormatter* formatter);

    bool copyFormat(std::u16string* pattern) const;
    // utc: a zone at offset 0; otherwise the default zone (TZ's).
    bool setTimeZone(bool utc);
    // 1 Sunday .. 7 Saturday; 0 when the formatter has no calendar.
    int32_t firstWeekday() const;
    int32_t countSymbols(PlatformDateSymbols which) const;
    bool copySymbol(PlatformDateSymbols which, int32_t index, std::u16string* symbol) const;
    bool format(double absoluteTime, std::u16string* text) const;

    // Milliseconds since 1970 of a Gregorian date and time (month 1 to 12)
    // in the zone; false when ICU cannot compose it.
    static bool composeAbsoluteTime(bool utc, int32_t year, int32_t month, int32_t day, int32_t hours,
        int32_t minutes, int32_t seconds, double* absoluteTime);

    PlatformDateFormatter(const PlatformDateFormatter&) = delete;
    PlatformDateFormatter& operator=(const PlatformDateFormatter&) = delete;

private:
    explicit PlatformDateFormatter(UDateFormat* format)
        : m_format(format)
    {
    }
    ~PlatformDateFormatter();

    UDateFormat* m_format;
};

} // namespace globalization
