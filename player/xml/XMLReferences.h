// player/xml/XMLReferences.h
//
// Character references ("&#65;", "&#x41;") as both tokenizers read them.
#pragma once

#include "player/core/base/NumberText.h"

#include <cstddef>
#include <cstdint>

namespace xmlscan {

// body is a reference's text after "&", starting with "#"; body[length] is
// its ";", which stops every digit read. The rest is read as a decimal
// integer (space and a sign allowed, reading stops at the first non-digit);
// failing that, after a lowercase "x", in base 16. False without a digit.
template <class Char> bool readCharacterReference(const Char* body, size_t length, int32_t* value)
{
    if (parseIntegerRadix(body + 1, value, 10, false))
        return true;
    return length > 2 && body[1] == 'x' && parseIntegerRadix(body + 2, value, 16, false);
}

// The bytes a value stands for in 8-bit text: from 256 on the byte value >> 8
// then the low byte, else the low byte alone. Returns their count.
inline int referenceBytes(int32_t value, unsigned char out[2])
{
    const uint32_t bits = uint32_t(value);
    if (value >= 256) {
        out[0] = static_cast<unsigned char>(bits >> 8);
        out[1] = static_cast<unsigned char>(bits);
        return 2;
    }
    out[0] = static_cast<unsigned char>(bits);
    return 1;
}

} // namespace xmlscan
