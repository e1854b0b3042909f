// render/software/text/TextRunArithmetic.h: the reads and roundings that
// measuring and drawing embedded runs share.
#pragma once

#include "render/software/text/EmbeddedFont.h"

#include <cstdint>

namespace textrun {

// Little-endian reads that the caller has bounded.
inline uint32_t readU16At(const uint8_t* data, int64_t at)
{
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
}

inline uint32_t readU32At(const uint8_t* data, int64_t at)
{
    return readU16At(data, at) | readU16At(data, at + 2) << 16;
}

inline int64_t codeWidth(const EmbeddedFont* font)
{
    return (font->flags & EmbeddedFont::kWideCodes) ? 2 : 1;
}

// Up to the next multiple of 20 twips (a whole pixel), towards +infinity.
inline int64_t roundUpToPixel(int64_t twips)
{
    const int64_t rest = twips % 20;
    if (rest == 0)
        return twips;
    return rest > 0 ? twips - rest + 20 : twips - rest;
}

} // namespace textrun
