// text/fonts/CffCharstring.h
//
// The Type 2 charstring interpreter: runs one glyph's charstring into the
// CFF glyph path, collects its stem hints and hint masks, and reports its
// advance width. The arithmetic, storage and conditional escapes are
// accepted and only clear the operand stack. Nothing persists between
// glyphs; a token budget and a nesting limit of ten subroutines bound the
// work of any charstring.
#pragma once

#include "text/fonts/CffGlyphPath.h"

namespace fontengine {

// The arrays one run uses, owned by the scaler so they are reused.
struct CffRunArrays {
    FontArray hStems; // StemHint
    FontArray vStems; // StemHint
    FontArray moves; // HintMove
    // The interpreter's working block (three hint maps), made on the first
    // charstring and kept for the next; cffRunArraysFree gives it back.
    void* interpreter;
    FontAllocator* interpreterAllocator;
};

void cffRunArraysFree(CffRunArrays* arrays);

constexpr uint32_t kCharstringTokenBudget = 20000000;
constexpr uint32_t kMaxSubrDepth = 10;

// Runs the charstring held in charstring (which stays open: the caller
// closes it) into sink; every point is offset by (offsetX, offsetY) device
// pixels. width receives the advance in Fixed font units. Errors go to
// status.
void cffRunCharstring(CffSizeState* state, FontStatus* status, CffRunArrays* arrays, CffBuffer* charstring,
    OutlineSink* sink, int32_t offsetX, int32_t offsetY, int32_t* width);

} // namespace fontengine
