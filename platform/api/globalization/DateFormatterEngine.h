// platform/api/globalization/DateFormatterEngine.h
//
// DateFormatterEngine: the engine under DateTimeFormatter. It keeps two
// styles, or custom mode (both codes 0) with a pattern checked and tidied
// here; every operation makes a platform formatter of its own for the
// actual locale (resolved for "calendar") and releases it, so none outlives
// a call.
#pragma once

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

struct LocaleRecord;

inline constexpr const char* kCalendarService = "calendar";

enum DateStyleCode : int32_t {
    kCustomStyle = 0,
    kLongStyle = 1,
    kShortStyle = 2,
    kNoStyle = 3,
    kMediumStyle = 4,
};

enum DateAttribute : int32_t {
    kFirstWeekday = 0,
    kDateStyle = 1,
    kTimeStyle = 2,
};

// The name lists by kind: months (1 format, 2 standalone, 3 abbreviated),
// weekdays (4 full, 5 abbreviated, 6 shortest).
enum DateSymbolKind : int32_t {
    kMonthNames = 1,
    kStandaloneMonthNames = 2,
    kShortMonthNames = 3,
    kWeekdayNames = 4,
    kShortWeekdayNames = 5,
    kShortestWeekdayNames = 6,
};

struct DateRecord {
    int32_t year;
    int32_t month; // 1 to 12
    int32_t day;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t utc;
};

inline constexpr int32_t kDatePatternCapacity = 256;

struct DateFormatterEngine {
    LocalePair locales;
    int32_t dateStyle;
    int32_t timeStyle;
    char16_t pattern[kDatePatternCapacity];
    char16_t platformPattern[kDatePatternCapacity];

    static DateFormatterEngine* open(
        int32_t dateStyle, int32_t timeStyle, const LocaleRecord* requested, LocaleStatus* status);
    static void close(DateFormatterEngine* engine);
    static void setStyles(
        DateFormatterEngine* engine, int32_t dateStyle, int32_t timeStyle, LocaleStatus* status);
    static int32_t getAttribute(const DateFormatterEngine* engine, int32_t which, LocaleStatus* status);
    static void applyPattern(
        DateFormatterEngine* engine, const char16_t* pattern, int32_t length, LocaleStatus* status);
    // Buffer operations return the length plus 1; capacity 0 asks for the size.
    static int32_t getPattern(
        const DateFormatterEngine* engine, char16_t* buffer, int32_t capacity, LocaleStatus* status);
    static int32_t format(const DateFormatterEngine* engine, const DateRecord* date, char16_t* buffer,
        int32_t capacity, LocaleStatus* status);
    static int32_t countSymbols(const DateFormatterEngine* engine, int32_t kind, LocaleStatus* status);
    static int32_t getSymbol(const DateFormatterEngine* engine, int32_t kind, int32_t index, char16_t* buffer,
        int32_t capacity, LocaleStatus* status);
};

} // namespace globalization
