// platform/api/globalization/NumberFormatterEngine.cpp
#include "platform/api/globalization/NumberFormatterEngine.h"

#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/NumberLocaleDefaults.h"
#include "platform/api/globalization/NumberPatternTable.h"
#include "platform/api/globalization/NumberSettings.h"
#include "platform/api/globalization/platform/PlatformNumberFormatter.h"
#include "runtime/gc/FixedMalloc.h"

#include <cmath>
#include <cstring>
#include <string>

namespace globalization {
namespace {

// Opens, configures and runs one formatter for numbers or currency amounts. open pairs a platform
// formatter with the locale's defaults; a setter checks its input, stores it in the engine and
// then calls applySettings, so a rejected value leaves the engine as it was. The getters read
// through the property helpers, and format lets the platform write the text, then swaps the digits
// if another digit set was chosen. Entry points that take a status reset it first and do nothing
// when it is null.
constexpr int32_t kMaxNumberAttribute = kPositiveCurrencyFormat;

// Locales whose numbered patterns the platform cannot express.
constexpr const char* kNoNumberedPatternLocales[] = { "or-IN", "en-IN", "ml-IN", "kn-IN", "ur-IN" };

struct NumberRange {
    int32_t low;
    int32_t high;
};

// Checks upper limits only, since setAttribute has already refused negative values. INT16_MAX
// comes from the int16_t field fractionalDigits, and 0x10FFF6 is the highest zero whose nine,
// 0x10FFFF, is still a code point.
bool acceptsValue(int32_t index, int32_t value)
{
    switch (index) {
    case kFractionalDigits:
        return value <= INT16_MAX;
    case kDigitsType:
        return value <= 0x10FFF6 && value != 0xFFFE && value != 0xFFFF
            && !(value >= 0xD800 && value <= 0xDFFF);
    case kNegativeNumberFormat:
        return value <= 4;
    case kNegativeCurrencyFormat:
        return value <= 15;
    case kPositiveCurrencyFormat:
        return value <= 3;
    default:
        return true;
    }
}

bool supportsNumberedPatterns(const NumberFormatterEngine* engine)
{
    const LocaleRecord* actual = engine->locales.actual;
    if (!actual)
        return true;
    for (const char* name : kNoNumberedPatternLocales) {
        if (std::strcmp(actual->name, name) == 0)
            return false;
    }
    return true;
}

// Returns the size needed, terminator included, whether or not it copied. "abc" needs 4: capacity
// 0 returns 4 without an error, capacity 3 returns 4 with kBufferOverflowError and leaves the
// buffer untouched.
int32_t copyOut(
    const char16_t* text, int32_t length, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (capacity == 0)
        return length + 1;
    if (!buffer || length + 1 > capacity) {
        raiseStatus(status, kBufferOverflowError);
        return length + 1;
    }
    std::memcpy(buffer, text, size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    return length + 1;
}

// Replaces the locale's digits zero..zero+9 by those of digitsType; a digit
// above U+FFFF takes a surrogate pair.
int32_t substituteDigits(const std::u16string& text, char32_t zero, char32_t digitsType, char16_t* buffer,
    int32_t capacity, LocaleStatus* status)
{
    int32_t at = 0;
    for (char16_t c : text) {
        char32_t out = c;
        if (c >= zero && c <= zero + 9)
            out = digitsType + (c - zero);
        const int32_t units = out > 0xFFFF ? 2 : 1;
        // The extra 1 keeps a unit for the terminator, and a surrogate pair is written whole or
        // not at all.
        if (at + units + 1 > capacity) {
            raiseStatus(status, kBufferOverflowError);
            return at;
        }
        if (units == 2) {
            // With digitsType U+1D7CE, a 5 becomes U+1D7D3 and is written as D835 DFD3.
            buffer[at++] = char16_t(0xD800 + ((out - 0x10000) >> 10));
            buffer[at++] = char16_t(0xDC00 + ((out - 0x10000) & 0x3FF));
        } else {
            buffer[at++] = char16_t(out);
        }
    }
    buffer[at] = 0;
    return at;
}

} // namespace

NumberFormatterEngine* NumberFormatterEngine::open(
    int32_t kind, const LocaleRecord* requested, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    if (kind != kNumberKind && kind != kCurrencyKind) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    auto* engine = static_cast<NumberFormatterEngine*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(NumberFormatterEngine), VHgc::FixedMalloc::kCanFail));
    if (!engine) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    std::memset(static_cast<void*>(engine), 0, sizeof(NumberFormatterEngine));
    // Zero is a valid pattern number, so the cleared fields need -1 to hold no pattern.
    engine->negativeNumberFormat = -1;
    engine->negativeCurrencyFormat = -1;
    engine->positiveCurrencyFormat = -1;
    engine->kind = kind;
    if (!LocalePair::open(&engine->locales, requested, kNumberFormatService, status)) {
        // The platform formatter and the defaults do not exist yet, so only the memory is freed.
        // Later failures go through close, which also closes the locale pair.
        VHgc::fixedMallocFree(engine);
        return nullptr;
    }
    const PlatformLocale* locale = engine->locales.actual ? engine->locales.actual->platformLocale : nullptr;
    const PlatformNumberStyle style = kind == kCurrencyKind ? kPlatformCurrencyStyle : kPlatformDecimalStyle;
    engine->platform = PlatformNumberFormatter::create(locale, style);
    engine->defaults = NumberLocaleDefaults::read(locale, kind);
    if (!engine->platform || !engine->defaults) {
        raiseStatus(status, kPlatformAPIFailed);
        close(engine);
        return nullptr;
    }
    if (kind == kCurrencyKind)
        engine->platform->setValue(kRoundingIncrementKey, 0);
    // raiseStatus, unlike the plain assignment in the setters, keeps a warning left by
    // LocalePair::open when applySettings returns 0. The engine is returned whatever code results
    // here.
    raiseStatus(status, applySettings(engine));
    return engine;
}

void NumberFormatterEngine::close(NumberFormatterEngine* engine)
{
    if (!engine)
        return;
    PlatformNumberFormatter::release(engine->platform);
    NumberLocaleDefaults::release(engine->defaults);
    LocalePair::close(&engine->locales);
    VHgc::fixedMallocFree(engine);
}

void NumberFormatterEngine::setAttribute(
    NumberFormatterEngine* engine, int32_t index, int32_t value, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    if (!engine || index < 0 || index > kMaxNumberAttribute || value < 0) {
        *status = kIllegalArgumentError;
        return;
    }
    // Indexes 5 to 7 are the numbered patterns. This test precedes the value check, so such a
    // locale reports kUnsupportedError even for a pattern number out of range.
    if (index >= kNegativeNumberFormat && !supportsNumberedPatterns(engine)) {
        *status = kUnsupportedError;
        return;
    }
    if (!acceptsValue(index, value)) {
        *status = kInvalidAttrValue;
        return;
    }
    setNumberProperty(engine, index, value);
    *status = applySettings(engine);
}

int32_t NumberFormatterEngine::getAttribute(
    const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status)
{
    if (!status)
        return -1;
    *status = kNoError;
    if (!engine || index < 0 || index > kMaxNumberAttribute) {
        *status = kIllegalArgumentError;
        return -1;
    }
    return numberProperty(engine, index, status);
}

void NumberFormatterEngine::setTextAttribute(
    NumberFormatterEngine* engine, int32_t index, const char16_t* text, int32_t length, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    TextField field;
    if (!engine || !text || !textField(engine, index, &field)) {
        *status = kIllegalArgumentError;
        return;
    }
    length = lengthToFirstNul(text, length);
    // The limits belong to the field that textField picked for the index. The terminator goes to
    // storage[length], so maxLength has to stay below the array's size, at most 7 for the
    // eight-unit separators.
    if (length < field.minLength || length > field.maxLength
        || (index == kCurrencyISOCode && !isCurrencyCode(text, length))) {
        *status = kIllegalArgumentError;
        return;
    }
    std::memcpy(field.storage, text, size_t(length) * sizeof(char16_t));
    field.storage[length] = 0;
    // The bit marks the property as set; without it the stored text would be passed over for the
    // locale's default.
    engine->setMask |= field.bit;
    *status = applySettings(engine);
}

int32_t NumberFormatterEngine::getTextAttribute(const NumberFormatterEngine* engine, int32_t index,
    char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    TextField field;
    // textField only validates the index here; the text comes from textProperty, which also covers
    // an unset property. The cast is there because the same helper hands the setter writable
    // storage.
    if (!engine || capacity < 0 || !textField(const_cast<NumberFormatterEngine*>(engine), index, &field)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    const std::u16string text = textProperty(engine, index, status);
    if (isLocaleError(*status))
        return 0;
    return copyOut(text.data(), int32_t(text.size()), buffer, capacity, status);
}

void NumberFormatterEngine::setGroupingPattern(
    NumberFormatterEngine* engine, const char16_t* text, int32_t length, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    if (!engine || !text) {
        *status = kIllegalArgumentError;
        return;
    }
    length = lengthToFirstNul(text, length);
    // This check also has to bound the length: groupingPattern holds 64 units, so the copy below
    // has room for 63 and the terminator.
    if (!isGroupingPattern(text, length)) {
        *status = kIllegalArgumentError;
        return;
    }
    std::memcpy(engine->groupingPattern, text, size_t(length) * sizeof(char16_t));
    engine->groupingPattern[length] = 0;
    engine->setMask |= kGroupingPatternBit;
    *status = applySettings(engine);
}

int32_t NumberFormatterEngine::getGroupingPattern(
    const NumberFormatterEngine* engine, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || capacity < 0) {
        *status = kIllegalArgumentError;
        return 0;
    }
    const std::u16string pattern = groupingPatternProperty(engine);
    return copyOut(pattern.data(), int32_t(pattern.size()), buffer, capacity, status);
}

int32_t NumberFormatterEngine::format(NumberFormatterEngine* engine, char16_t* buffer, int32_t capacity,
    double value, bool isInteger, int32_t symbolMode, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || capacity < 0 || (capacity > 0 && !buffer)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // The platform formatter is set up for one currency text at a time, the symbol or the ISO
    // code. The settings are pushed again only when this call wants the other one.
    if (engine->kind == kCurrencyKind && symbolMode != engine->platform->symbolMode)
        applyCurrencySettings(engine, symbolMode);
    std::u16string text;
    // The integer path drops any fraction in the cast, so isInteger is for whole values within the
    // range of int64_t.
    const bool made = isInteger ? engine->platform->formatInteger(int64_t(value), &text)
                                : engine->platform->formatDouble(value, &text);
    if (!made) {
        *status = kPlatformAPIFailed;
        return 0;
    }
    const int32_t length = int32_t(text.size());
    const char32_t zero = char32_t(engine->defaults->values[kDigitsType]);
    // The platform writes the locale's own digits, so there is nothing to replace when no digit
    // set was chosen or the chosen one is the locale's.
    const bool substitutes = (engine->setMask & kDigitsTypeBit) && engine->digitsType != zero;
    if (!substitutes)
        return copyOut(text.data(), length, buffer, capacity, status);
    // Room for every digit as a surrogate pair.
    if (capacity == 0)
        return 2 * (length + 1) + 1;
    // Compares the text before substitution, so a buffer that passes can still be too small once
    // digits become pairs; substituteDigits checks that per character. The size returned is the
    // worst case: a text of 3 units asks for 9.
    if (length + 1 >= capacity) {
        *status = kBufferOverflowError;
        return 2 * (length + 1) + 1;
    }
    return substituteDigits(text, zero, engine->digitsType, buffer, capacity, status) + 1;
}

LocaleRecord* NumberFormatterEngine::getLocale(
    const NumberFormatterEngine* engine, int selector, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    if (!engine) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    return LocalePair::getLocale(&engine->locales, selector, status);
}

} // namespace globalization
