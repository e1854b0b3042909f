// text/classic/base/GlyphDrawItem.h
//
// GlyphDrawItem: one glyph queued for drawing with advanced anti-aliasing,
// as the text code fills it and the glyph renderer completes it with its
// coverage bitmap. The raster's glyph runs and the GPU text path read it.
#pragma once

#include "text/classic/base/CoverageBitmap.h"

#include <cstdint>

struct GlyphFont;

struct GlyphDrawItem {
    // rendered: 0 not yet tried, 1 tried, kCameRendered queued with its
    // bitmap already drawn.
    static constexpr uint8_t kCameRendered = 2;

    // Vertical extent in device pixels, y growing downwards.
    int32_t top = 0, bottom = 0;
    uint32_t colour = 0; // 0xAARRGGBB (bytes B, G, R, A)
    GlyphFont* font = nullptr;
    float rotation = 0; // radians
    float scaleX = 1, scaleY = 1;
    uint8_t displayMode = 0;
    uint8_t gridFit = 0; // 0-2, as the renderer read it
    uint16_t glyphCode = 0;
    uint32_t fontIdentity = 0;
    float originX = 0, originY = 0; // device pixels, y negated
    int16_t quarterPixels = 0; // size in quarter pixels, before scaling
    uint16_t settingsIndex = 0;
    // Once rendered: the bitmap and where it goes (y growing downwards).
    CoverageBitmap* bitmap = nullptr;
    int32_t left = 0, right = 0, bitmapTop = 0, bitmapBottom = 0;
    // What a glyph run reads besides: set once rendering was tried (under
    // the renderer's lock), the LCD sub-pixel order (0, 1 or 2), blending
    // through the gamma tables, and the colour's luminance class (1..7).
    uint8_t rendered = 0;
    uint8_t lcdMode = 0;
    uint8_t gamma = 0;
    uint8_t luminanceClass = 4;
};
