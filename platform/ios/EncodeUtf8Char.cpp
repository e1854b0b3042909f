// platform/ios/EncodeUtf8Char.cpp
#include "platform/ios/EncodeUtf8Char.h"

#include <cstdint>

int encodeUtf8Char(char16_t unit, char16_t following, char* out, char* outEnd)
{
    uint32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF)
        code = utf16UnitsOfChar(unit, following) == 2
            ? 0x10000 + ((code - 0xD800) << 10) + (following - 0xDC00)
            : 0xFFFD;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
        code = 0xFFFD; // a low surrogate without its high one
    if (code >= 0x110000)
        code = 0xFFFD;
    const int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code >= 0x10000 ? 4 : 3;
    if (outEnd - out < length)
        return 0;
    static constexpr uint8_t kLeadMark[] = { 0, 0, 0xC0, 0xE0, 0xF0 };
    for (int i = length - 1; i > 0; --i) {
        out[i] = char(0x80 | (code & 0x3F));
        code >>= 6;
    }
    out[0] = char(kLeadMark[length] | code);
    return length;
}
