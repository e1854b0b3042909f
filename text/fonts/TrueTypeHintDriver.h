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

// Which size a control value program result belongs to: the request's
// own, or twice it (a complex glyph hinted at double scale).
enum TTScaleVariant : int32_t {
    TTScaleNormal = 0,
    TTScaleDoubled = 1,
};

// What the control value program left for one scale variant: storage,
// control values, both graphics-state records and the twilight zone, so
// that returning to a size restores them instead of running it again.
struct TTPrepSnapshot {
    uint8_t* bytes; // null until first taken; then reused
    int32_t fresh; // taken at the current size
    int32_t unhinted; // the program failed at this variant's size
};

struct TTHintMemory {
    TTGlobalState state;
    // The control value program failed for the current size: its glyphs
    // load unhinted until the size changes.
    int32_t sizeUnhinted;
    TTPrepSnapshot snapshots[2];
    // How many times the control value program really ran (restores of a
    // snapshot are not runs); for tests and reports.
    uint32_t controlValueRuns;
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
// A new size or transform: both snapshots are out of date.
void ttHintMarkStale(TTHintMemory* hint);
// The control value program's results for the size and variant: restored
// from the variant's snapshot when it is fresh, else the program runs and
// the snapshot is taken (-4 when it cannot be allocated). Otherwise 0 or
// the program's code; either way sizeUnhinted tells whether the size's
// glyphs are hinted.
int32_t ttHintPrepareSize(TTHintMemory* hint, FontAllocator* allocator, TTLoader* loader,
    const TTSizeScale& size, TTScaleVariant variant, TTZone* twilight, TTZone* glyph,
    TTGlyphRequest* request);
int32_t ttHintRunGlyphProgram(TTHintMemory* hint, TTZone* twilight, TTZone* glyph,
    const uint8_t* instructions, uint32_t length, int32_t scaledOriginals, TTGlyphRequest* request);

} // namespace fontengine
