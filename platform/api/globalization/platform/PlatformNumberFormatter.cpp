// platform/api/globalization/platform/PlatformNumberFormatter.cpp
#include "platform/api/globalization/platform/PlatformNumberFormatter.h"

#include "platform/api/globalization/platform/PlatformLocale.h"

#include <unicode/unum.h>

#include <new>

namespace globalization {
namespace {

struct TextKeyPlace {
    bool isSymbol;
    int32_t which;
};

TextKeyPlace placeOf(PlatformNumberTextKey key)
{
    switch (key) {
    case kDecimalSeparatorKey:
        return { true, UNUM_DECIMAL_SEPARATOR_SYMBOL };
    case kGroupingSeparatorKey:
        return { true, UNUM_GROUPING_SEPARATOR_SYMBOL };
    case kCurrencyDecimalSeparatorKey:
        return { true, UNUM_MONETARY_SEPARATOR_SYMBOL };
    case kCurrencyGroupingSeparatorKey:
        return { true, UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL };
    case kCurrencySymbolKey:
        return { true, UNUM_CURRENCY_SYMBOL };
    case kCurrencyCodeKey:
        return { false, UNUM_CURRENCY_CODE };
    case kMinusSignKey:
        return { true, UNUM_MINUS_SIGN_SYMBOL };
    case kZeroSymbolKey:
        return { true, UNUM_ZERO_DIGIT_SYMBOL };
    case kPositivePrefixKey:
        return { false, UNUM_POSITIVE_PREFIX };
    case kPositiveSuffixKey:
        return { false, UNUM_POSITIVE_SUFFIX };
    case kNegativePrefixKey:
        return { false, UNUM_NEGATIVE_PREFIX };
    case kNegativeSuffixKey:
        return { false, UNUM_NEGATIVE_SUFFIX };
    }
    return { false, -1 };
}

UNumberFormatAttribute attributeOf(PlatformNumberValueKey key)
{
    switch (key) {
    case kUseGroupingSeparatorKey:
        return UNUM_GROUPING_USED;
    case kMaxFractionDigitsKey:
        return UNUM_MAX_FRACTION_DIGITS;
    case kMinFractionDigitsKey:
        return UNUM_MIN_FRACTION_DIGITS;
    case kMinIntegerDigitsKey:
        return UNUM_MIN_INTEGER_DIGITS;
    case kGroupingSizeKey:
        return UNUM_GROUPING_SIZE;
    case kSecondaryGroupingSizeKey:
        return UNUM_SECONDARY_GROUPING_SIZE;
    case kRoundingIncrementKey:
        return UNUM_ROUNDING_INCREMENT;
    }
    return UNUM_GROUPING_USED;
}

const UChar* asUChar(const char16_t* text)
{
    return reinterpret_cast<const UChar*>(text);
}

// Reads an ICU text by a size query first, as ICU's getters want.
template <typename Read> bool readText(std::u16string* text, Read read)
{
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = read(nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return false;
    text->assign(size_t(length), u'\0');
    error = U_ZERO_ERROR;
    read(reinterpret_cast<UChar*>(text->data()), length, &error);
    return U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING;
}

// A formatted number fits a small buffer nearly always: one formatting
// call, and a second only for a longer result (a size query first would
// format every number twice).
template <typename Format> bool formatText(std::u16string* text, Format format)
{
    constexpr int32_t kSmall = 128;
    UChar small[kSmall];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = format(small, kSmall, &error);
    if (U_SUCCESS(error) && error != U_STRING_NOT_TERMINATED_WARNING) {
        text->assign(reinterpret_cast<const char16_t*>(small), size_t(length));
        return true;
    }
    if (error != U_BUFFER_OVERFLOW_ERROR && error != U_STRING_NOT_TERMINATED_WARNING)
        return false;
    return readText(text, format);
}

} // namespace

PlatformNumberFormatter* PlatformNumberFormatter::create(
    const PlatformLocale* locale, PlatformNumberStyle style)
{
    UErrorCode error = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(style == kPlatformCurrencyStyle ? UNUM_CURRENCY : UNUM_DECIMAL, nullptr,
        0, locale ? locale->icuName() : "", nullptr, &error);
    if (U_FAILURE(error)) {
        if (format)
            unum_close(format);
        return nullptr;
    }
    auto* formatter = new (std::nothrow) PlatformNumberFormatter(format);
    if (!formatter)
        unum_close(format);
    return formatter;
}

void PlatformNumberFormatter::release(PlatformNumberFormatter* formatter)
{
    delete formatter;
}

PlatformNumberFormatter::~PlatformNumberFormatter()
{
    unum_close(m_format);
}

bool PlatformNumberFormatter::setText(PlatformNumberTextKey key, const char16_t* text, int32_t length)
{
    const TextKeyPlace place = placeOf(key);
    UErrorCode error = U_ZERO_ERROR;
    if (place.isSymbol)
        unum_setSymbol(m_format, UNumberFormatSymbol(place.which), asUChar(text), length, &error);
    else
        unum_setTextAttribute(
            m_format, UNumberFormatTextAttribute(place.which), asUChar(text), length, &error);
    return U_SUCCESS(error);
}

bool PlatformNumberFormatter::copyText(PlatformNumberTextKey key, std::u16string* text) const
{
    const TextKeyPlace place = placeOf(key);
    const bool read = readText(text, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        if (place.isSymbol)
            return unum_getSymbol(m_format, UNumberFormatSymbol(place.which), buffer, capacity, error);
        return unum_getTextAttribute(
            m_format, UNumberFormatTextAttribute(place.which), buffer, capacity, error);
    });
    // Affixes may be empty; a missing symbol or code is not there.
    const bool isAffix = key >= kPositivePrefixKey;
    return read && (isAffix || !text->empty());
}

bool PlatformNumberFormatter::setValue(PlatformNumberValueKey key, double value)
{
    if (key == kRoundingIncrementKey)
        unum_setDoubleAttribute(m_format, UNUM_ROUNDING_INCREMENT, value);
    else
        unum_setAttribute(m_format, attributeOf(key), int32_t(value));
    return true;
}

bool PlatformNumberFormatter::getValue(PlatformNumberValueKey key, double* value) const
{
    if (key == kRoundingIncrementKey)
        *value = unum_getDoubleAttribute(m_format, UNUM_ROUNDING_INCREMENT);
    else
        *value = unum_getAttribute(m_format, attributeOf(key));
    return *value >= 0;
}

bool PlatformNumberFormatter::formatInteger(int64_t value, std::u16string* text) const
{
    return formatText(text, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return unum_formatInt64(m_format, value, buffer, capacity, nullptr, error);
    });
}

bool PlatformNumberFormatter::formatDouble(double value, std::u16string* text) const
{
    return formatText(text, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return unum_formatDouble(m_format, value, buffer, capacity, nullptr, error);
    });
}

} // namespace globalization
