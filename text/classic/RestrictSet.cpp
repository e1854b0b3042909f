// text/classic/RestrictSet.cpp
#include "text/classic/RestrictSet.h"

#include <cstddef>

namespace {
constexpr size_t kBitmapBytes = 65536 / 8;
}

uint32_t otherLetterCase(uint32_t code)
{
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    if (code >= 'A' && code <= 'Z')
        return code - 'A' + 'a';
    return code;
}

// Code selects byte code >> 3 and bit code & 7, so 'A' (65) is bit 1 of byte 8. Nothing is checked
// here: the bitmap must already be filled and code must be below 65536, which the 16-bit pattern
// units guarantee.
void RestrictSet::assign(uint32_t code, bool include)
{
    if (include)
        m_bits[code >> 3] = uint8_t(m_bits[code >> 3] | 1u << (code & 7));
    else
        m_bits[code >> 3] = uint8_t(m_bits[code >> 3] & ~(1u << (code & 7)));
}

RestrictSet::RestrictSet(const char16_t* pattern, int32_t length, bool enabled)
    : m_enabled(enabled)
{
    if (!pattern || length <= 0)
        return;
    // The loop below meets this same "^" again at index 0 and turns include off, so "^a" starts
    // with every bit set and then clears the one for a.
    m_bits.assign(kBitmapBytes, pattern[0] == u'^' ? 0xFF : 0x00);
    bool include = true;
    bool rangePending = false;
    bool escaped = false;
    uint32_t last = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t c = pattern[i];
        if (!escaped) {
            if (c == u'-') {
                rangePending = true;
                continue;
            }
            if (c == u'\\') {
                escaped = true;
                continue;
            }
            if (c == u'^') {
                include = !include;
                continue;
            }
        }
        escaped = false;
        if (rangePending) {
            // The counter is 32-bit, so a range ending at 0xFFFF finishes.
            for (uint32_t code = last; code <= c; ++code)
                assign(code, include);
            // A further "-" would then start from code 0, as a leading one does: "-c" covers 0 to
            // c.
            last = 0;
            rangePending = false;
        } else {
            assign(c, include);
            last = c;
        }
    }
}
