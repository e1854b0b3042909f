// text/fonts/TrueTypeHintDriver.h
//
// What the TrueType scaler driver keeps for hinting: the interpreter state
// with its buffers (storage, definitions, control values, stack) and its
// own copies of the font and control value programs, which definitions
// refer to for the life of the scaler; and the three program runs in the
// order the driver needs them (font program once, control value program
// per size, glyph programs per glyph).
#pragma once

#include "text/fonts/TrueTypeInterpreter.h"

namespace fontengine {

struct TTHintMemory {
    TTGlobalState state;
    // The control value program failed for the current size: its glyphs
    // load unhinted until the size changes.
    int32_t sizeUnhinted;
};

// Null when memory is short (the code in status) or the programs cannot be
// read; the font then loads unhinted. Programs absent from the font are
// empty.
TTHintMemory* ttHintCreate(
    FontAllocator* allocator, FontStatus* status, TTLoader* loader, const TTMaxp& maxp);
void ttHintDestroy(FontAllocator* allocator, TTHintMemory* hint);

int32_t ttHintRunFontProgram(
    TTHintMemory* hint, const TTSizeScale& size, TTZone* twilight, TTZone* glyph, TTGlyphRequest* request);
// The size's control values (scaled from cvt), a cleared twilight zone of
// maxTwilightPoints points and the graphics-state defaults, then the
// control value program.
int32_t ttHintRunControlValueProgram(TTHintMemory* hint, TTLoader* loader, const TTSizeScale& size,
    TTZone* twilight, TTZone* glyph, TTGlyphRequest* request);
int32_t ttHintRunGlyphProgram(TTHintMemory* hint, TTZone* twilight, TTZone* glyph,
    const uint8_t* instructions, uint32_t length, int32_t scaledOriginals, TTGlyphRequest* request);

} // namespace fontengine
