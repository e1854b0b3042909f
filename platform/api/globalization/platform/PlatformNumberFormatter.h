// platform/api/globalization/platform/PlatformNumberFormatter.h
//
// PlatformNumberFormatter: the platform's number formatter as the number
// engine sees it, a small layer of ours over ICU. Properties are read and
// written by the platform's keys: texts (separators, symbols, affixes) and
// numbers (digit counts, grouping sizes, the rounding increment, the
// grouping switch). It also records which currency text the engine last
// applied (0 the currency symbol, 1 the ISO code).
#pragma once

#include <cstdint>
#include <string>

typedef void* UNumberFormat;

namespace globalization {

class PlatformLocale;

enum PlatformNumberStyle : int32_t {
    kPlatformDecimalStyle = 1,
    kPlatformCurrencyStyle = 2,
};

enum PlatformNumberTextKey : int32_t {
    kDecimalSeparatorKey,
    kGroupingSeparatorKey,
    kCurrencyDecimalSeparatorKey,
    kCurrencyGroupingSeparatorKey,
    kCurrencySymbolKey,
    kCurrencyCodeKey,
    kMinusSignKey,
    kZeroSymbolKey,
    kPositivePrefixKey,
    kPositiveSuffixKey,
    kNegativePrefixKey,
    kNegativeSuffixKey,
};

enum PlatformNumberValueKey : int32_t {
    kUseGroupingSeparatorKey,
    kMaxFractionDigitsKey,
    kMinFractionDigitsKey,
    kMinIntegerDigitsKey,
    kGroupingSizeKey,
    kSecondaryGroupingSizeKey,
    kRoundingIncrementKey,
};

class PlatformNumberFormatter {
public:
    // Null when ICU cannot make one. A null locale is the root locale.
    static PlatformNumberFormatter* create(const PlatformLocale* locale, PlatformNumberStyle style);
    static void release(PlatformNumberFormatter* formatter);

    bool setText(PlatformNumberTextKey key, const char16_t* text, int32_t length);
    // False when the platform has no such text (or an empty one).
    bool copyText(PlatformNumberTextKey key, std::u16string* text) const;
    bool setValue(PlatformNumberValueKey key, double value);
    bool getValue(PlatformNumberValueKey key, double* value) const;

    bool formatInteger(int64_t value, std::u16string* text) const;
    bool formatDouble(double value, std::u16string* text) const;

    int32_t symbolMode = 0;

    PlatformNumberFormatter(const PlatformNumberFormatter&) = delete;
    PlatformNumberFormatter& operator=(const PlatformNumberFormatter&) = delete;

private:
    explicit PlatformNumberFormatter(UNumberFormat* format)
        : m_format(format)
    {
    }
    ~PlatformNumberFormatter();

    UNumberFormat* m_format;
};

} // namespace globalization
