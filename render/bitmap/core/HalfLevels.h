// render/bitmap/core/HalfLevels.h
//
// The pixel work of half-size levels: 2 x 2 averaging into 32-bit pixels,
// and the byte order of the samples of movie lossless rows. A level is a
// format-5 core of half its parent's width and height (SBitmapCore's
// makeHalfLevel); level n + 1 halves level n.
#pragma once

#include <cstdint>

// For each of width x height destination pixels, averages the 2 x 2
// source block (each channel the sum of four, shifted right by 2).
// sourceFormat 3 reads palette entries (palette: a count word, then the
// entries), 4 16-bit words, 5 32-bit words; other formats write nothing.
// dest may be source itself when its stride is at most half the source's.
void halveBlock(const uint8_t* source, int32_t sourceStride, uint32_t sourceFormat, uint8_t* dest,
    int32_t destStride, int32_t width, int32_t height, const uint32_t* palette);

// Lossless rows store 16- and 32-bit samples big-endian: each word of
// length bytes becomes native (A R G B bytes the native ARGB word; a
// 16-bit word byte-swapped). Other formats are left alone.
void swapSampleBytes(uint8_t* buffer, uint64_t length, uint32_t format);
