// platform/api/globalization/LenientMatch.h
//
// The lenient text match of number formatting and parsing: a typed or
// formatted text may use a no-break space for a space, a mathematical or
// full-width minus for "-", full-width ASCII, or the digits of any common
// native digit set; folding maps all of them to the plain ASCII character
// before characters are compared.
#pragma once

#include <cstdint>

namespace globalization {

char32_t foldForMatching(char32_t codePoint);

// The code point at text (a surrogate pair read as one) and its length in
// units; available must be at least 1.
char32_t codePointAt(const char16_t* text, int32_t available, int32_t* units);

// Whether text starts with wanted, comparing folded code points. An empty
// wanted text always matches; an empty text never does.
bool matchesAt(const char16_t* text, int32_t available, const char16_t* wanted, int32_t wantedLength);
// The same, comparing UTF-16 units as they are.
bool matchesAtExactly(const char16_t* text, int32_t available, const char16_t* wanted, int32_t wantedLength);

// The embedding and override controls a right-to-left locale puts before
// an affix.
inline bool isBidiControl(char32_t codePoint)
{
    return codePoint >= 0x202A && codePoint <= 0x202D;
}

} // namespace globalization
