// text/classic/base/ContrastTables.h
//
// The seven contrast tables of glyph bitmaps composited on the GPU: class 1
// (dark text) darkens middle coverage, class 7 (light text) lightens it.
// Each rises monotonically from 0 to 255.
#pragma once

#include <cstdint>

// Class 1 to 7; anything else gives class 4's middle table.
const uint8_t* contrastTable(int32_t brightnessClass);

// The class of a text colour (0xAARRGGBB) from S = 3 R + 6 G + B.
int32_t brightnessClassOf(uint32_t colour);
