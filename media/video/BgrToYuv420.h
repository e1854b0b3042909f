// media/video/BgrToYuv420.h
//
// The encoder's input: 24- or 32-bit B, G, R pixels turned into padded
// YUV 4:2:0 with the studio-range equations, all table lookups.
#pragma once

#include "media/video/PixelTarget.h"

#include <cstdint>

// Nine tables of 256 products (sample value times the equation's weight,
// scaled by 256, rounded half away from zero).
struct EncoderInputTables {
    int32_t yr[256], yg[256], yb[256];
    int32_t cbr[256], cbg[256], cbb[256];
    int32_t crr[256], crg[256], crb[256];
};

// The process-wide tables; made once, read-only afterwards, so encoders on
// several threads never race on them.
const EncoderInputTables& encoderInputTables();

// Fills Y (paddedWidth x paddedHeight, stride paddedWidth) and U, V (half of
// each, stride paddedWidth / 2) from source. False, with nothing written,
// for a source format other than 2 or 3, no pixels, an empty picture or
// padded sizes smaller than the picture rounded up to even.
bool convertBgrToYuv420(
    const PixelTarget& source, int32_t paddedWidth, int32_t paddedHeight, uint8_t* y, uint8_t* u, uint8_t* v);
