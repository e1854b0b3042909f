// platform/api/globalization/NumberFormatterEngine.h
//
// NumberFormatterEngine: the engine under NumberFormatter (kind 1) and
// CurrencyFormatter (kind 2). It keeps the properties the script set; an
// unset property reads the actual locale's default, from a fresh platform
// formatter, at every read. Every successful setter pushes all properties
// into the platform formatter again (applySettings), so that it always
// formats with the current ones. Parsing is the engine's own and never
// asks the platform.
#pragma once

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

class PlatformNumberFormatter;
struct LocaleRecord;
struct NumberLocaleDefaults;

inline constexpr const char* kNumberFormatService = "numberformat";

enum NumberFormatterKind : int32_t {
    kNumberKind = 1,
    kCurrencyKind = 2,
};

// Numeric properties by the index the script classes pass.
enum NumberAttribute : int32_t {
    kFractionalDigits = 0,
    kUseGrouping = 1,
    kDigitsType = 2,
    kLeadingZero = 3,
    kTrailingZeros = 4,
    kNegativeNumberFormat = 5,
    kNegativeCurrencyFormat = 6,
    kPositiveCurrencyFormat = 7,
};

// Text properties by index; the grouping pattern has its own entries.
enum NumberTextAttribute : int32_t {
    kDecimalSeparator = 0,
    kGroupingSeparator = 1,
    kNegativeSymbol = 2,
    kCurrencyISOCode = 3,
    kCurrencySymbol = 4,
    kCurrencyDecimalSeparator = 5,
    kCurrencyGroupingSeparator = 6,
};

// The currency text a currency amount is formatted with.
enum CurrencySymbolMode : int32_t {
    kWithCurrencySymbol = 0,
    kWithISOCode = 1,
};

// How much of a text one parse reads.
enum NumberParseMode : int32_t {
    kParseWholeText = 0,
    kParseFirstNumber = 1,
    kParseCurrencyNumber = 2,
};

struct NumberFormatterEngine {
    uint32_t booleanValues;
    uint32_t setMask;
    int16_t fractionalDigits;
    uint32_t digitsType;
    int32_t negativeNumberFormat;
    int32_t negativeCurrencyFormat;
    int32_t positiveCurrencyFormat;
    LocalePair locales;
    int32_t kind;
    PlatformNumberFormatter* platform;
    char16_t decimalSeparator[8];
    char16_t groupingSeparator[8];
    char16_t currencyDecimalSeparator[8];
    char16_t currencyGroupingSeparator[8];
    char16_t currencySymbol[128];
    char16_t currencyISOCode[8];
    char16_t negativeSymbol[8];
    char16_t groupingPattern[64];
    // The actual locale's defaults, read once at opening: the locale never
    // changes, so every read gives what a fresh platform formatter would.
    NumberLocaleDefaults* defaults;

    static NumberFormatterEngine* open(int32_t kind, const LocaleRecord* requested, LocaleStatus* status);
    static void close(NumberFormatterEngine* engine);

    static void setAttribute(
        NumberFormatterEngine* engine, int32_t index, int32_t value, LocaleStatus* status);
    static int32_t getAttribute(const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status);
    // Texts: length in units (cut at a U+0000); the getters return the
    // length plus 1, capacity 0 asking for the size.
    static void setTextAttribute(NumberFormatterEngine* engine, int32_t index, const char16_t* text,
        int32_t length, LocaleStatus* status);
    static int32_t getTextAttribute(const NumberFormatterEngine* engine, int32_t index, char16_t* buffer,
        int32_t capacity, LocaleStatus* status);
    static void setGroupingPattern(
        NumberFormatterEngine* engine, const char16_t* text, int32_t length, LocaleStatus* status);
    static int32_t getGroupingPattern(
        const NumberFormatterEngine* engine, char16_t* buffer, int32_t capacity, LocaleStatus* status);

    // The formatted value's length plus 1; capacity 0 asks for the size.
    static int32_t format(NumberFormatterEngine* engine, char16_t* buffer, int32_t capacity, double value,
        bool isInteger, int32_t symbolMode, LocaleStatus* status);

    // start and length: in, where to read; out, where the number began and
    // the end of what was read. A length of -1 reads the whole text.
    static double parse(const NumberFormatterEngine* engine, const char16_t* text, int32_t* start,
        int32_t* length, int32_t mode, LocaleStatus* status);
    // The amount, with its currency text in buffer.
    static double parseCurrency(const NumberFormatterEngine* engine, const char16_t* text, int32_t length,
        char16_t* buffer, int32_t capacity, LocaleStatus* status);

    static LocaleRecord* getLocale(const NumberFormatterEngine* engine, int selector, LocaleStatus* status);
};

} // namespace globalization
