// text/fonts/BreakPolicy.h
//
// The break policy a justifier becomes: the operations the break-class
// analysis and line composition consult. The record starts with what the
// break analysis reads; the spacing and composition operations follow it
// and come with the policies themselves.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;

struct BreakPolicy {
    FontAllocator* allocator;
    int32_t eastAsian; // 1 for the East Asian policy, 0 for the space policy
    int32_t lineJustification;
    // A code point's line-break class in place of the Unicode one; may be null.
    int32_t (*classOverride)(BreakPolicy* policy, int32_t codePoint);
    // How a full-width punctuation glyph may be halved: 0 keep the right
    // half, 1 the middle, 2 the left half, 3 never. Null counts as 3.
    int32_t (*squeezeClass)(BreakPolicy* policy, int32_t codePoint, int32_t vertical);
    // Writes breakClass for the unmapped characters first..end-1.
    void (*classify)(BreakPolicy* policy, GlyphBuffer* buffer, int32_t first, int32_t end);
};

} // namespace fontengine
