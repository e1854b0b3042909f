// player/core/base/fuzz/LegacyNumberTextFuzz.cpp: number texts of the older
// script generation. The first byte picks the radix and the strictness; the
// rest is the text, read as bytes and as UTF-16 units. Whatever parses is
// printed again, so both directions run on every input.
#include "player/core/base/NumberText.h"

#include "runtime/gc/SystemAlloc.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int radix = data[0] % 40; // 0, 1 and 37..39 are refused
    const bool strict = data[0] & 0x80;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string wide;
    for (size_t i = 1; i + 1 < size; i += 2)
        wide.push_back(char16_t(data[i] | data[i + 1] << 8));

    double number = 0;
    if (textToNumber(text.c_str(), &number, strict))
        VHgc::systemFree(numberToNewCString(number));
    int32_t value = 0;
    if (parseIntegerRadix(text.c_str(), &value, radix, strict))
        VHgc::systemFree(integerToNewCString(value, radix < 2 || radix > 36 ? 10 : radix));
    if (parseIntegerRadix(wide.c_str(), &value, radix, strict)) {
        char16_t buffer[kNumberText16Units];
        integerToText16(value, buffer, radix);
    }
    // The input's bytes as a double, so every bit pattern gets printed.
    if (size >= 9) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(data[1 + i]) << (8 * i);
        char16_t buffer[kNumberText16Units];
        double pattern;
        static_assert(sizeof pattern == sizeof bits);
        __builtin_memcpy(&pattern, &bits, sizeof bits);
        numberToText16(buffer, pattern);
    }
    return 0;
}
