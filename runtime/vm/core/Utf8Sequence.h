// runtime/vm/core/Utf8Sequence.h
//
// The one classification of a UTF-8 byte sequence that the decoder
// (utf8ToUtf16) and the width scan (StringWidthScan) share, so that the
// units counted before a string is made are exactly the units decoded into
// it.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Utf8Codec.h"

namespace tvmplus {

struct Utf8Step {
    enum Kind : uint8_t {
        Unit, // one UTF-16 unit: `value`, from `length` bytes (1-3)
        Pair, // a surrogate pair from four bytes; `value` >= 0x10000
        Invalid, // lenient: the lead byte alone, as the unit `value`
        Refused, // strict: the input is refused
    };
    Kind kind;
    int32_t length;
    uint32_t value;
};

// Classifies the sequence at bytes[0]; available >= 1.
inline Utf8Step classifyUtf8(const uint8_t* bytes, int32_t available, bool strict)
{
    const uint8_t b0 = bytes[0];
    if (b0 < 0x80)
        return { Utf8Step::Unit, 1, b0 };
    if (b0 >= 0xC0 && b0 < 0xE0) {
        if (available >= 2 && isUtf8Continuation(bytes[1])) {
            const uint32_t v = (uint32_t(b0 & 0x1F) << 6) | (bytes[1] & 0x3F);
            if (v >= 0x80)
                return { Utf8Step::Unit, 2, v };
        }
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        if (available >= 3 && isUtf8Continuation(bytes[1]) && isUtf8Continuation(bytes[2])) {
            const uint32_t v
                = (uint32_t(b0 & 0x0F) << 12) | (uint32_t(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
            if (v >= 0x800)
                return { Utf8Step::Unit, 3, v };
        }
    } else if (b0 >= 0xF0) {
        if (strict && (available < 4 || b0 >= 0xF8))
            return { Utf8Step::Refused, 0, 0 };
        // Lenient: a lead of F8 and above is read like F0-F7 (only its low
        // three bits count); values above 0x10FFFF keep their low 20 bits.
        if (available >= 4 && isUtf8Continuation(bytes[1]) && isUtf8Continuation(bytes[2])
            && isUtf8Continuation(bytes[3])) {
            const uint32_t v = (uint32_t(b0 & 7) << 18) | (uint32_t(bytes[1] & 0x3F) << 12)
                | (uint32_t(bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F);
            if (v >= 0x10000)
                return { Utf8Step::Pair, 4, v };
        }
    }
    if (strict)
        return { Utf8Step::Refused, 0, 0 };
    return { Utf8Step::Invalid, 1, b0 };
}

} // namespace tvmplus
