// player/display/MorphInterpolation.h
//
// How a morph shape's values move from start to end at a ratio r of
// 0..65535: start + ((r x (end - start) + 0x8000) >> 16), formed in 64 bits
// and shifted arithmetically, for every fixed quantity (coordinates, widths,
// colour channels, gradient ratios, focal points, matrix elements); float
// matrices interpolate their linear part in float.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

int32_t interpolateValue(int32_t start, int32_t end, uint32_t ratio);
SPOINT interpolatePoint(SPOINT start, SPOINT end, uint32_t ratio);
// Each side by itself; an empty end leaves start as it is, an empty start
// gives end.
SRECT interpolateRect(const SRECT& start, const SRECT& end, uint32_t ratio);
void interpolateColor(
    const ColorChannels& start, const ColorChannels& end, uint32_t ratio, ColorChannels* out);
// 0xAARRGGBB words byte by byte; start at ratio 0, end from 65536 on.
uint32_t interpolateARGB(uint32_t start, uint32_t end, uint32_t ratio);
// Both matrices of one form; in float form the linear part in float.
void interpolateMatrix(const MATRIX& start, const MATRIX& end, uint32_t ratio, bool floatForm, MATRIX* out);
