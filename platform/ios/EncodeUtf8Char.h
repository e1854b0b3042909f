// platform/ios/EncodeUtf8Char.h
//
// One UTF-16 character as UTF-8: the loop body of every UTF-16 to UTF-8
// conversion of the host layer.
#pragma once

// Writes the UTF-8 form of the character that starts with unit (following is
// the next unit, or 0) into [out, outEnd) and returns its length, or 0 when
// it does not fit. A high surrogate followed by a low one is one supplementary
// character (it consumes both units, see utf16UnitsOfChar); a high surrogate
// without one becomes U+FFFD, and so does a lone low surrogate.
int encodeUtf8Char(char16_t unit, char16_t following, char* out, char* outEnd);

// The units encodeUtf8Char consumed for the same arguments: 2 for a
// surrogate pair, else 1.
inline int utf16UnitsOfChar(char16_t unit, char16_t following)
{
    return unit >= 0xD800 && unit <= 0xDBFF && following >= 0xDC00 && following <= 0xDFFF ? 2 : 1;
}
