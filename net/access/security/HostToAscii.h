// net/access/security/HostToAscii.h
//
// Host names typed with non-ASCII characters, turned into the ASCII form a
// URL needs before the platform sees it: IDNA 2003 ToASCII with the STD3
// rules, over a reduced nameprep (only the character data below matters to
// the hosts this runtime meets) and Punycode with the "xn--" prefix.
//
// Character data, and nothing more: 'A' folds to 'a'; U+00A0 decomposes to
// a space; Hangul syllables decompose and compose by the Unicode rules;
// U+0300 is the one combining mark (class 230); U+0080..U+00A0 are
// prohibited; U+05BE is the one right-to-left character and 'A'..'Z' the
// left-to-right letters tested against it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace HostToAscii {

// Result codes (the status word of a failed conversion).
enum Code : int32_t {
    kOk = 0,
    kBadArguments = 1,
    kTooLong = 3,
    kFailed = 4,
    kProhibited = 201,
    kZeroCodePoint = 202,
    kRightToLeftNotAtEnds = 203,
    kRightToLeftWithLeftToRight = 204,
    kNothingToNormalise = 205,
    kNormalisedTooLong = 207,
    kMappedEmpty = 208,
    kAboveUnicode = 209,
    kNotStd3 = 300,
    kHyphenAtEnd = 301,
    kAlreadyEncoded = 302,
    kBadLabelLength = 303,
    kUnpairedSurrogate = 400,
};

constexpr size_t kMaxInputUnits = 1024;
constexpr size_t kMaxLabelUnits = 128;
constexpr size_t kMaxOutput = 1024;
constexpr size_t kMinOutputBuffer = 256;

} // namespace HostToAscii

// Converts a whole domain name. Returns 0 on success (outLength then holds
// the number of ASCII bytes written, no terminator counted), 1 for missing
// arguments, empty input or an output buffer below 256 bytes, and 4 for a
// conversion failure, whose code is stored in status. The buffer (of
// *outLength bytes) is cleared first and stays cleared on any failure.
int32_t hostToAscii(const char16_t* units, size_t count, char* out, size_t* outLength, int32_t* status);
