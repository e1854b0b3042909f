// player/xml/XMLReferences.h
//
// Character references ("&#65;", "&#x41;") as both tokenizers read them,
// and the in-place replacement of every reference both run.
#pragma once

#include "player/core/base/NumberText.h"
#include "player/xml/XMLTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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

// The most units a character reference's replacement may take.
constexpr int kMostReferenceUnits = 8;

// Replaces the references of the NUL-terminated text in place: kXMLToken,
// or kXMLOutOfMemory when writeCharacter finds no memory. A named
// reference's body goes to named(body, length), which answers its unit or
// -1; a character reference's value goes to writeCharacter(value, out),
// which writes at most kMostReferenceUnits units and answers their count,
// or -1 without memory. A reference that is neither, or whose replacement
// is longer than itself, stays as it stands.
template <class Unit, class Named, class WriteCharacter>
int decodeReferences(Unit* text, Named&& named, WriteCharacter&& writeCharacter)
{
    using Traits = std::char_traits<Unit>;
    // Writing never overtakes reading: w <= r throughout. The next ";" is
    // looked for again only once reading has passed the one found, so a
    // text of many "&" stays linear.
    const Unit* const end = text + Traits::length(text);
    const Unit* first = Traits::find(text, size_t(end - text), Unit('&'));
    if (!first)
        return kXMLToken; // most texts: nothing to replace
    const Unit* semicolon = text;
    Unit* w = text + (first - text);
    for (const Unit* r = w; r < end;) {
        if (*r != Unit('&')) {
            *w++ = *r++;
            continue;
        }
        const Unit* body = r + 1;
        if (semicolon < body) {
            const Unit* found = Traits::find(body, size_t(end - body), Unit(';'));
            semicolon = found ? found : end;
        }
        if (semicolon == end) {
            *w++ = *r++;
            continue;
        }
        const size_t bodyLength = size_t(semicolon - body);
        Unit replacement[kMostReferenceUnits];
        int length = -1; // no reference: the "&" stays
        int32_t value = 0;
        if (*body != Unit('#')) {
            const int unit = named(body, bodyLength);
            if (unit >= 0) {
                replacement[0] = Unit(unit);
                length = 1;
            }
        } else if (readCharacterReference(body, bodyLength, &value)) {
            length = writeCharacter(value, replacement);
            if (length < 0) {
                *w = 0;
                return kXMLOutOfMemory;
            }
        }
        if (length < 0 || length > semicolon + 1 - r) {
            *w++ = *r++;
            continue;
        }
        std::memcpy(w, replacement, size_t(length) * sizeof(Unit));
        w += length;
        r = semicolon + 1;
    }
    *w = 0;
    return kXMLToken;
}

} // namespace xmlscan
