// platform/api/globalization/NumberSettings.cpp
#include "platform/api/globalization/NumberSettings.h"

#include "platform/api/globalization/NumberFormatterEngine.h"
#include "platform/api/globalization/NumberLocaleDefaults.h"
#include "platform/api/globalization/NumberPatternTable.h"
#include "platform/api/globalization/platform/PlatformNumberFormatter.h"

#include <cstring>

namespace globalization {
namespace {

// Indexed by the property index, in step with kBooleanBits and the defaults' arrays. The index is
// not checked by the functions that use it, so callers must pass 0 to 7, and a reordering has to
// touch all of them.
constexpr uint32_t kNumberBits[8] = { kFractionalDigitsBit, kUseGroupingBit, kDigitsTypeBit, kLeadingZeroBit,
    kTrailingZerosBit, kNegativeNumberFormatBit, kNegativeCurrencyFormatBit, kPositiveCurrencyFormatBit };
// Booleans are kept in booleanValues under these bits.
constexpr uint32_t kBooleanBits[8] = { 0, 1, 0, 2, 4, 0, 0, 0 };

// Counted in UTF-16 units after expansion; exactly 190 still passes.
constexpr int32_t kMaxAffixExpansion = 190;
// Sent as the secondary size when the grouping pattern has no second unit.
constexpr int32_t kNoSecondaryGrouping = 1024;

// Copies up to the first NUL, so the field must be terminated.
std::u16string stored(const char16_t* field)
{
    return std::u16string(field);
}

bool isSet(const NumberFormatterEngine* engine, uint32_t bit)
{
    return (engine->setMask & bit) != 0;
}

// "$" the currency text, "-" the negative symbol, "(", ")" and " "
// themselves; too long an expansion is none.
std::u16string expandAffix(
    const std::string& shape, const std::u16string& currency, const std::u16string& minus)
{
    // The shape "-$ " with currency "USD" and minus "-" becomes "-USD ". Other characters are
    // dropped.
    std::u16string out;
    for (char c : shape) {
        if (c == '$')
            out += currency;
        else if (c == '-')
            out += minus;
        else if (c == '(' || c == ')' || c == ' ')
            out += char16_t(c);
    }
    return int32_t(out.size()) > kMaxAffixExpansion ? std::u16string() : out;
}

// The length goes along explicitly, so an empty text is passed on as length 0. A refusal by the
// platform becomes kPlatformAPIFailed.
LocaleStatus setPlatformText(
    NumberFormatterEngine* engine, PlatformNumberTextKey key, const std::u16string& text)
{
    return engine->platform->setText(key, text.data(), int32_t(text.size())) ? kNoError : kPlatformAPIFailed;
}

// Splits the row's pattern at "#" and sends both halves as affixes. Negative currency format 8,
// "-# $", gives the prefix "-" and the suffix " $", with "$" then replaced by the currency text.
LocaleStatus applyNumberedPattern(NumberFormatterEngine* engine, int32_t kind, int32_t number, int32_t mode)
{
    const NumberPatternRow row = findPatternRow(kind, number);
    const std::string pattern = row.pattern;
    const size_t hash = pattern.find('#');
    // An unknown number yields the empty pattern, so it is refused here before the platform has
    // been changed.
    if (hash == std::string::npos)
        return kIllegalArgumentError;
    // Collects only what the text reads raise; it is not returned. A text the locale lacks expands
    // to nothing and the affixes are still set.
    LocaleStatus status = kNoError;
    const std::u16string currency
        = textProperty(engine, mode == kWithISOCode ? kCurrencyISOCode : kCurrencySymbol, &status);
    const std::u16string minus = textProperty(engine, kNegativeSymbol, &status);
    const std::u16string prefix = expandAffix(pattern.substr(0, hash), currency, minus);
    const std::u16string suffix = expandAffix(pattern.substr(hash + 1), currency, minus);
    // Negative numbers and negative currency amounts share the negative prefix and suffix keys;
    // only the positive currency kind writes the positive ones.
    const bool positive = kind == kPositiveCurrencyPattern;
    LocaleStatus result = setPlatformText(engine, positive ? kPositivePrefixKey : kNegativePrefixKey, prefix);
    if (result == kNoError)
        result = setPlatformText(engine, positive ? kPositiveSuffixKey : kNegativeSuffixKey, suffix);
    return result;
}

// The part shared by both kinds. Numeric values are sent whether set or defaulted, so the warnings
// that come with defaults are ignored; the negative symbol is sent only if set, which otherwise
// leaves the platform's own.
LocaleStatus applyCommonSettings(NumberFormatterEngine* engine)
{
    PlatformNumberFormatter* platform = engine->platform;
    LocaleStatus ignored = kNoError;
    platform->setValue(kUseGroupingSeparatorKey, numberProperty(engine, kUseGrouping, &ignored));
    if (isSet(engine, kNegativeSymbolBit)) {
        const LocaleStatus status = setPlatformText(engine, kMinusSignKey, stored(engine->negativeSymbol));
        if (status != kNoError)
            return status;
    }
    const int32_t fraction = numberProperty(engine, kFractionalDigits, &ignored);
    platform->setValue(kMaxFractionDigitsKey, fraction);
    platform->setValue(kMinIntegerDigitsKey, numberProperty(engine, kLeadingZero, &ignored) ? 1 : 0);
    // With 2 fractional digits, trailing zeros make the minimum 2 as well as the maximum; without
    // them the minimum is 0.
    platform->setValue(
        kMinFractionDigitsKey, numberProperty(engine, kTrailingZeros, &ignored) ? fraction : 0);
    const char32_t digit = char32_t(numberProperty(engine, kDigitsType, &ignored));
    std::u16string zero;
    // A digit above 0xFFFF needs a surrogate pair: 0x1D7CE less 0x10000 is 0xD7CE, whose high bits
    // give 0xD835 and low ten bits 0xDFCE.
    if (digit > 0xFFFF) {
        zero += char16_t(0xD800 + ((digit - 0x10000) >> 10));
        zero += char16_t(0xDC00 + ((digit - 0x10000) & 0x3FF));
    } else if (digit != 0) {
        zero += char16_t(digit);
    }
    // A digits type of 0 leaves this empty, and the platform keeps its zero symbol.
    if (!zero.empty()) {
        const LocaleStatus status = setPlatformText(engine, kZeroSymbolKey, zero);
        if (status != kNoError)
            return status;
    }
    // A lone "*" has no size: it turns grouping off rather than giving the
    // platform a negative size.
    const std::u16string pattern = groupingPatternProperty(engine);
    // An empty pattern is fine here: index 0 then reads the string's terminator and the size
    // becomes 0.
    const int32_t primary = pattern[0] >= u'1' && pattern[0] <= u'9' ? pattern[0] - u'0' : 0;
    int32_t secondary = kNoSecondaryGrouping;
    // Position 2 holds the second unit, after the digit and ";". "3;2" gives 3 and 2, "3;*"
    // repeats 3, and "3" alone keeps kNoSecondaryGrouping. Units after the second are not used.
    if (pattern.size() >= 3)
        secondary = pattern[2] == u'*' ? primary : pattern[2] - u'0';
    platform->setValue(kGroupingSizeKey, primary);
    platform->setValue(kSecondaryGroupingSizeKey, secondary);
    return kNoError;
}

} // namespace

// Maps a property index to its storage inside the engine, its length limits in UTF-16 units and
// its set bit. The storage pointer is valid only while the engine lives; on false the field is
// left untouched.
bool textField(NumberFormatterEngine* engine, int32_t index, TextField* field)
{
    switch (index) {
    case kDecimalSeparator:
        *field = { engine->decimalSeparator, 1, 3, kDecimalSeparatorBit };
        return true;
    case kGroupingSeparator:
        *field = { engine->groupingSeparator, 0, 3, kGroupingSeparatorBit };
        return true;
    case kNegativeSymbol:
        *field = { engine->negativeSymbol, 1, 3, kNegativeSymbolBit };
        return true;
    case kCurrencyISOCode:
        *field = { engine->currencyISOCode, 3, 3, kCurrencyISOCodeBit };
        return true;
    case kCurrencySymbol:
        *field = { engine->currencySymbol, 0, 127, kCurrencySymbolBit };
        return true;
    case kCurrencyDecimalSeparator:
        *field = { engine->currencyDecimalSeparator, 1, 3, kCurrencyDecimalSeparatorBit };
        return true;
    case kCurrencyGroupingSeparator:
        *field = { engine->currencyGroupingSeparator, 0, 3, kCurrencyGroupingSeparatorBit };
        return true;
    default:
        return false;
    }
}

// Checks the form only: "USD" passes, "usd" does not, and whether such a currency exists is not
// looked at.
bool isCurrencyCode(const char16_t* text, int32_t length)
{
    if (length != 3)
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        if (text[i] < u'A' || text[i] > u'Z')
            return false;
    }
    return true;
}

// afterDigit tells whether a separator or a unit may come next. "3;2;*" passes: digit, separator,
// digit, separator, final star. "32" and "3*" fail because a unit follows a unit, and "0" is no
// unit.
bool isGroupingPattern(const char16_t* text, int32_t length)
{
    // The loop alone would accept a trailing ";", so it is refused up front.
    if (length < 1 || length > 9 || text[length - 1] == u';')
        return false;
    bool afterDigit = false;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c >= u'1' && c <= u'9' && !afterDigit) {
            afterDigit = true;
        } else if (c == u';' && afterDigit) {
            afterDigit = false;
        } else if (c == u'*' && !afterDigit && i == length - 1) {
            afterDigit = true;
        } else {
            return false;
        }
    }
    return true;
}

// Stores without validating, so the caller checks ranges first.
void setNumberProperty(NumberFormatterEngine* engine, int32_t index, int32_t value)
{
    switch (index) {
    case kFractionalDigits:
        // Only values that fit 16 bits read back unchanged.
        engine->fractionalDigits = int16_t(value);
        break;
    case kDigitsType:
        engine->digitsType = uint32_t(value);
        break;
    case kNegativeNumberFormat:
        engine->negativeNumberFormat = value;
        break;
    case kNegativeCurrencyFormat:
        engine->negativeCurrencyFormat = value;
        break;
    case kPositiveCurrencyFormat:
        engine->positiveCurrencyFormat = value;
        break;
    default:
        // The remaining indexes are the booleans, 1, 3 and 4 in kBooleanBits. Any non-zero value
        // counts as true and reads back as 1.
        if (value)
            engine->booleanValues |= kBooleanBits[index];
        else
            engine->booleanValues &= ~kBooleanBits[index];
        break;
    }
    // Until this bit is set, numberProperty returns the locale's default instead of the stored
    // value.
    engine->setMask |= kNumberBits[index];
}

int32_t numberProperty(const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status)
{
    // An unset property also passes on the status kept with its default, so the caller can learn
    // where the value came from.
    if (!isSet(engine, kNumberBits[index])) {
        raiseStatus(status, engine->defaults->valueStatus[index]);
        return engine->defaults->values[index];
    }
    switch (index) {
    case kFractionalDigits:
        return engine->fractionalDigits;
    case kDigitsType:
        return int32_t(engine->digitsType);
    case kNegativeNumberFormat:
        return engine->negativeNumberFormat;
    case kNegativeCurrencyFormat:
        return engine->negativeCurrencyFormat;
    case kPositiveCurrencyFormat:
        return engine->positiveCurrencyFormat;
    default:
        return (engine->booleanValues & kBooleanBits[index]) ? 1 : 0;
    }
}

std::u16string textProperty(const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status)
{
    TextField field;
    // The cast is needed because textField hands out writable storage; this function only reads
    // it.
    if (!textField(const_cast<NumberFormatterEngine*>(engine), index, &field))
        return std::u16string();
    // The bit decides, not the content: a currency symbol set to "" is returned as "", without
    // falling back to the locale's.
    if (isSet(engine, field.bit))
        return stored(field.storage);
    if (engine->defaults->missing[index]) {
        raiseStatus(status, kPlatformAPIFailed);
        return std::u16string();
    }
    return engine->defaults->texts[index];
}

std::u16string groupingPatternProperty(const NumberFormatterEngine* engine)
{
    return isSet(engine, kGroupingPatternBit) ? stored(engine->groupingPattern)
                                              : engine->defaults->groupingPattern;
}

// Currency engines start in ISO code mode. For numbers, unset separators and formats are not sent,
// and the first failure stops the rest; settings already sent stay in the platform.
LocaleStatus applySettings(NumberFormatterEngine* engine)
{
    if (engine->kind == kCurrencyKind)
        return applyCurrencySettings(engine, kWithISOCode);
    LocaleStatus status = kNoError;
    // The negative number rows contain no "$", so the symbol mode passed here has no effect on the
    // affixes.
    if (isSet(engine, kNegativeNumberFormatBit))
        status = applyNumberedPattern(
            engine, kNegativeNumberPattern, engine->negativeNumberFormat, kWithCurrencySymbol);
    if (status == kNoError && isSet(engine, kDecimalSeparatorBit))
        status = setPlatformText(engine, kDecimalSeparatorKey, stored(engine->decimalSeparator));
    if (status == kNoError && isSet(engine, kGroupingSeparatorBit))
        status = setPlatformText(engine, kGroupingSeparatorKey, stored(engine->groupingSeparator));
    return status == kNoError ? applyCommonSettings(engine) : status;
}

// Affixes come first because they contain the currency text themselves and so depend on
// symbolMode, as does the platform's currency symbol below.
LocaleStatus applyCurrencySettings(NumberFormatterEngine* engine, int32_t symbolMode)
{
    LocaleStatus status = kNoError;
    if (isSet(engine, kNegativeCurrencyFormatBit))
        status = applyNumberedPattern(
            engine, kNegativeCurrencyPattern, engine->negativeCurrencyFormat, symbolMode);
    if (status == kNoError && isSet(engine, kPositiveCurrencyFormatBit))
        status = applyNumberedPattern(
            engine, kPositiveCurrencyPattern, engine->positiveCurrencyFormat, symbolMode);
    if (status != kNoError)
        return status;
    // Recorded only once the affixes are accepted; after a failure above, the former mode stands.
    engine->platform->symbolMode = symbolMode;
    LocaleStatus ignored = kNoError;
    const std::u16string currency
        = textProperty(engine, symbolMode == kWithISOCode ? kCurrencyISOCode : kCurrencySymbol, &ignored);
    status = setPlatformText(engine, kCurrencySymbolKey, currency);
    if (status == kNoError && isSet(engine, kCurrencyDecimalSeparatorBit))
        status
            = setPlatformText(engine, kCurrencyDecimalSeparatorKey, stored(engine->currencyDecimalSeparator));
    if (status == kNoError && isSet(engine, kCurrencyGroupingSeparatorBit))
        status = setPlatformText(
            engine, kCurrencyGroupingSeparatorKey, stored(engine->currencyGroupingSeparator));
    if (status == kNoError)
        status = applyCommonSettings(engine);
    // Reached even if a step since the mode was recorded failed; the status returned is still that
    // failure.
    engine->platform->setValue(kRoundingIncrementKey, 0);
    return status;
}

} // namespace globalization
