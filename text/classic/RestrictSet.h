// text/classic/RestrictSet.h
//
// RestrictSet: the characters a field's restrict pattern lets the user
// type, one bit per UTF-16 code unit (8,192 bytes). An empty pattern gives
// no bitmap. A pattern starting with "^" starts with every bit set, else
// none; then, read from its first character: an unescaped "-" leaves a
// range pending, a backslash makes the next character literal, an
// unescaped "^" swaps including and excluding; any other character sets or
// clears its bit, or with a range pending every code from the last literal
// up to it (nothing when the start is above it).
#pragma once

#include <cstdint>
#include <vector>

class RestrictSet {
public:
    RestrictSet() = default;
    RestrictSet(const char16_t* pattern, int32_t length, bool enabled);

    bool enabled() const { return m_enabled; }
    bool hasBitmap() const { return !m_bits.empty(); }
    bool allows(uint32_t code) const
    {
        return code < 65536 && !m_bits.empty() && (m_bits[code >> 3] >> (code & 7) & 1);
    }

private:
    void assign(uint32_t code, bool include);

    std::vector<uint8_t> m_bits;
    bool m_enabled = false;
};

// The other case of an ASCII letter, else code itself.
uint32_t otherLetterCase(uint32_t code);
