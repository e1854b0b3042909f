// platform/api/globalization/NumberLocaleDefaults.cpp
#include "platform/api/globalization/NumberLocaleDefaults.h"

#include "platform/api/globalization/AffixShape.h"
#include "platform/api/globalization/LenientMatch.h"
#include "platform/api/globalization/NumberFormatterEngine.h"
#include "platform/api/globalization/NumberPatternTable.h"
#include "platform/api/globalization/platform/PlatformNumberFormatter.h"

#include <new>

namespace globalization {
namespace {

// Takes a snapshot of what a locale's formatter says about the number properties. read makes a
// temporary formatter in the style of the kind, copies numbers, texts and the grouping pattern out
// of it and releases it, so the result does not depend on it afterwards. The keys stand in the
// order of NumberTextAttribute, because read uses one index for kTextKeys, texts and missing.
constexpr PlatformNumberTextKey kTextKeys[7] = { kDecimalSeparatorKey, kGroupingSeparatorKey, kMinusSignKey,
    kCurrencyCodeKey, kCurrencySymbolKey, kCurrencyDecimalSeparatorKey, kCurrencyGroupingSeparatorKey };

// Starts from 0, so a key for which getValue writes nothing reads 0; a fraction is cut off.
int32_t valueOf(const PlatformNumberFormatter* formatter, PlatformNumberValueKey key)
{
    double value = 0;
    formatter->getValue(key, &value);
    return int32_t(value);
}

// The digit set's zero: the zero symbol's first character, or that of 0
// formatted when there is no zero symbol; longer than one character: 0.
int32_t defaultDigitsType(const PlatformNumberFormatter* formatter)
{
    std::u16string zero;
    if (!formatter->copyText(kZeroSymbolKey, &zero)) {
        PlatformNumberFormatter* decimal = PlatformNumberFormatter::create(nullptr, kPlatformDecimalStyle);
        if (decimal)
            decimal->formatInteger(0, &zero);
        PlatformNumberFormatter::release(decimal);
    }
    // Still empty when there was no zero symbol and the substitute formatter could not be made or
    // wrote nothing.
    if (zero.empty())
        return 0;
    int32_t units = 0;
    const char32_t c = codePointAt(zero.data(), int32_t(zero.size()), &units);
    // U+0660 alone gives 1632. A zero outside the BMP has size 2 and units 2, so it passes as one
    // character too.
    return units == int32_t(zero.size()) ? int32_t(c) : 0;
}

// Reduces the affixes to a pattern and looks up its number in the pattern table. Without a
// matching row it yields 1 and sets kUnsupportedError, so the caller has to keep the status beside
// the number.
int32_t derivePatternNumber(const PlatformNumberFormatter* formatter, PlatformNumberTextKey prefixKey,
    PlatformNumberTextKey suffixKey, LocaleStatus* status)
{
    std::u16string prefix;
    std::u16string suffix;
    std::u16string minus;
    formatter->copyText(prefixKey, &prefix);
    formatter->copyText(suffixKey, &suffix);
    formatter->copyText(kMinusSignKey, &minus);
    // The sizes the engine reads them with.
    prefix.resize(std::min<size_t>(prefix.size(), 63));
    suffix.resize(std::min<size_t>(suffix.size(), 63));
    minus.resize(std::min<size_t>(minus.size(), 7));
    char pattern[kAffixPatternCapacity];
    affixPattern(minus.data(), int32_t(minus.size()), prefix.data(), int32_t(prefix.size()), suffix.data(),
        int32_t(suffix.size()), pattern);
    const NumberPatternRow row = findPatternRow(pattern);
    if (row.number < 0) {
        *status = kUnsupportedError;
        return 1;
    }
    return row.number;
}

// Writes the group sizes from the decimal point leftwards, ending in ";*". Primary 3 without a
// secondary size gives "3;*"; primary 3 and secondary 2 give "3;2;*". Each size becomes one
// character, which is a digit only for 0 to 9.
std::u16string localeGroupingPattern(const PlatformNumberFormatter* formatter)
{
    const int32_t primary = valueOf(formatter, kGroupingSizeKey);
    const int32_t secondary = valueOf(formatter, kSecondaryGroupingSizeKey);
    std::u16string pattern(1, char16_t(u'0' + primary));
    if (secondary > 0) {
        pattern += u';';
        pattern += char16_t(u'0' + secondary);
    }
    return pattern + u";*";
}

} // namespace

NumberLocaleDefaults* NumberLocaleDefaults::read(const PlatformLocale* locale, int32_t kind)
{
    PlatformNumberFormatter* formatter = PlatformNumberFormatter::create(
        locale, kind == kCurrencyKind ? kPlatformCurrencyStyle : kPlatformDecimalStyle);
    if (!formatter)
        return nullptr;
    auto* defaults = new (std::nothrow) NumberLocaleDefaults();
    if (!defaults) {
        PlatformNumberFormatter::release(formatter);
        return nullptr;
    }
    for (LocaleStatus& status : defaults->valueStatus)
        status = kNoError;
    const int32_t maxFraction = valueOf(formatter, kMaxFractionDigitsKey);
    defaults->values[kFractionalDigits] = maxFraction;
    defaults->values[kUseGrouping] = valueOf(formatter, kUseGroupingSeparatorKey) != 0;
    defaults->values[kDigitsType] = defaultDigitsType(formatter);
    defaults->values[kLeadingZero] = valueOf(formatter, kMinIntegerDigitsKey) != 0;
    // Equal limits mean a fixed number of fraction digits: 2 and 2 give 1, 3 and 0 give 0.
    defaults->values[kTrailingZeros] = maxFraction == valueOf(formatter, kMinFractionDigitsKey);
    defaults->values[kNegativeNumberFormat] = derivePatternNumber(
        formatter, kNegativePrefixKey, kNegativeSuffixKey, &defaults->valueStatus[kNegativeNumberFormat]);
    // The formatter already has the style of kind, so its negative affixes are the currency ones
    // for a currency engine and one derivation serves both indexes. The status has to travel with
    // the number.
    defaults->values[kNegativeCurrencyFormat] = defaults->values[kNegativeNumberFormat];
    defaults->valueStatus[kNegativeCurrencyFormat] = defaults->valueStatus[kNegativeNumberFormat];
    defaults->values[kPositiveCurrencyFormat] = derivePatternNumber(
        formatter, kPositivePrefixKey, kPositiveSuffixKey, &defaults->valueStatus[kPositiveCurrencyFormat]);
    for (int i = 0; i < 7; ++i)
        defaults->missing[i] = !formatter->copyText(kTextKeys[i], &defaults->texts[i]);
    // A platform without a currency still has a code and a sign to show.
    if (defaults->missing[kCurrencyISOCode] || defaults->texts[kCurrencyISOCode].size() != 3) {
        // XXX is the ISO 4217 code for no currency. It also replaces a code that is not three
        // units long.
        defaults->texts[kCurrencyISOCode] = u"XXX";
        defaults->missing[kCurrencyISOCode] = false;
    }
    if (defaults->missing[kCurrencySymbol]) {
        defaults->texts[kCurrencySymbol] = u"\u00A4";
        defaults->missing[kCurrencySymbol] = false;
    }
    defaults->groupingPattern = localeGroupingPattern(formatter);
    PlatformNumberFormatter::release(formatter);
    return defaults;
}

void NumberLocaleDefaults::release(NumberLocaleDefaults* defaults)
{
    // Pairs with the new in read; the string members need their destructors run, so the memory
    // cannot simply be freed.
    delete defaults;
}

} // namespace globalization
