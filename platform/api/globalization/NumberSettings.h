// platform/api/globalization/NumberSettings.h
//
// The number engine's properties as set or as the locale's defaults, their
// validation, and how they reach the platform formatter (applySettings).
// Shared by formatting and the engine's own parser.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>
#include <string>

namespace globalization {

struct NumberFormatterEngine;

enum NumberSetBit : uint32_t {
    kFractionalDigitsBit = 0x1,
    kUseGroupingBit = 0x2,
    kDigitsTypeBit = 0x4,
    kNegativeNumberFormatBit = 0x8,
    kDecimalSeparatorBit = 0x10,
    kGroupingSeparatorBit = 0x20,
    kCurrencySymbolBit = 0x40,
    kGroupingPatternBit = 0x80,
    kCurrencyDecimalSeparatorBit = 0x100,
    kCurrencyGroupingSeparatorBit = 0x200,
    kNegativeSymbolBit = 0x400,
    kNegativeCurrencyFormatBit = 0x800,
    kPositiveCurrencyFormatBit = 0x1000,
    kLeadingZeroBit = 0x2000,
    kTrailingZerosBit = 0x4000,
    kCurrencyISOCodeBit = 0x8000,
};

// Where a text property is stored and what it accepts.
struct TextField {
    char16_t* storage;
    int32_t minLength;
    int32_t maxLength;
    uint32_t bit;
};

bool textField(NumberFormatterEngine* engine, int32_t index, TextField* field);
bool isCurrencyCode(const char16_t* text, int32_t length);
// 1 to 9 units of digits 1-9 separated by ";", "*" only last where a digit
// could stand.
bool isGroupingPattern(const char16_t* text, int32_t length);

void setNumberProperty(NumberFormatterEngine* engine, int32_t index, int32_t value);
int32_t numberProperty(const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status);
// An unset text the platform lacks: platformAPIFailed and "".
std::u16string textProperty(const NumberFormatterEngine* engine, int32_t index, LocaleStatus* status);
std::u16string groupingPatternProperty(const NumberFormatterEngine* engine);

LocaleStatus applySettings(NumberFormatterEngine* engine);
LocaleStatus applyCurrencySettings(NumberFormatterEngine* engine, int32_t symbolMode);

} // namespace globalization
