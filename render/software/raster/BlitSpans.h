// render/software/raster/BlitSpans.h
//
// The row functions of blits: copy, widen, narrow (with the 4 x 4 ordered
// dither) and source-over between the three surface formats, 0 16-bit
// 5-5-5, 1 32-bit opaque, 2 32-bit premultiplied. Each takes one record
// naming the rows and the destination position of its first pixel, which
// selects the dither entries.
#pragma once

#include <cstdint>

struct BlitSpanOp {
    void* dst = nullptr;
    const void* src = nullptr;
    int32_t count = 0;
    int32_t row = 0;
    uint32_t column = 0;
};

using BlitSpanFunction = void (*)(const BlitSpanOp& op);

void blitSpanCopy16(const BlitSpanOp& op);
void blitSpanCopy32(const BlitSpanOp& op);
void blitSpanOpaque32(const BlitSpanOp& op);
void blitSpan555To32(const BlitSpanOp& op);
void blitSpanOver32(const BlitSpanOp& op);
void blitSpan32To555(const BlitSpanOp& op);
void blitSpanOver555(const BlitSpanOp& op);

struct BlitTables {
    // The 5-to-8-bit expansion pre-shifted for blue, green, and red with
    // alpha 255, so a 16-bit pixel widens with three lookups and two ors.
    uint32_t expandBlue[32];
    uint32_t expandGreen[32];
    uint32_t expandRed[32];
    // (8-bit value + dither) >> 3 = 0..32 to the channel's 5 bits at its
    // place; entry 32 saturates at 31.
    uint16_t packRed[33];
    uint16_t packGreen[33];
    uint16_t packBlue[33];
    // [destination format x 3 + source format].
    BlitSpanFunction spans[9];
    // A source row widened to 32-bit premultiplied, by source format.
    BlitSpanFunction widen[3];
};

// Builds the tables once (thread-safe); the first raster calls it, and so
// does every blit.
void installBlitSpanFunctions();
const BlitTables& blitTables();
