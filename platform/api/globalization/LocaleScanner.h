// platform/api/globalization/LocaleScanner.h
//
// The locale identifier's scanner: at a position, an optional separator
// ("," or ";", "=", "@", "_" or "-") and then a token of ASCII letters and
// digits. It reads "," as ";" and "_" as "-" without writing them back;
// the parser normalises them in the name.
#pragma once

#include <cstdint>

namespace globalization {

enum class TokenSeparator { Start, Semicolon, Equals, At, Dash };

// Kinds of a token's first byte, and the set of kinds of its other bytes
// (0 for a one-byte token).
enum : int {
    kTokenLetters = 1,
    kTokenDigits = 2,
    kTokenLettersAndDigits = 3,
};

struct LocaleToken {
    bool found = false;
    TokenSeparator separator = TokenSeparator::Start;
    uint32_t offset = 0;
    uint32_t length = 0;
    int first = 0;
    int others = 0;
    uint32_t next = 0; // the position after the token
};

LocaleToken scanLocaleToken(const char* name, uint32_t position);

} // namespace globalization
