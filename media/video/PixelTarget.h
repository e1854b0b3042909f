// media/video/PixelTarget.h
//
// PicturePlanes and PixelTarget: a decoded 4:2:0 picture's planes and the
// pixels a conversion writes (or, for the encoder, reads).
#pragma once

#include <cstdint>

// Y null: no picture yet. Alpha null: no alpha plane. Chroma planes have
// half the luma's width and height; sample (k, j) belongs to luma columns
// 2k, 2k + 1 of rows 2j, 2j + 1. When u == v + 1 the chroma is interleaved:
// V and U alternate byte by byte, V first, in one plane.
struct PicturePlanes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    uint8_t* alpha = nullptr;

    bool interleaved() const { return u && v && u == v + 1; }
};

struct PixelTarget {
    // 3: 32-bit pixels B, G, R, A in memory (0xAARRGGBB little-endian), the
    // only conversion destination; 2: 24-bit B, G, R, an encoder source.
    static constexpr int32_t kFormat32 = 3;
    static constexpr int32_t kFormat24 = 2;

    int32_t format = kFormat32;
    uint32_t width = 0;
    uint32_t rows = 0;
    // Set: the picture's first row is the last row in memory.
    uintptr_t bottomUp = 0;
    int32_t rowBytes = 0;
    // The first row in memory.
    uint8_t* pixels = nullptr;
};
