// player/display/DeviceText.h
//
// What a render target that draws text with the platform's device fonts
// offers static text: a test of a font (its information record's name and
// flags) and the drawing of one run of codes at per-glyph offsets.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class ScanlineRasterizer;
class SObject;

struct DeviceTextRun {
    // The font: its name (not NUL-terminated) and information flags.
    const char* fontName = nullptr;
    int32_t fontNameLength = 0;
    uint8_t fontFlags = 0;
    // Pixel size times 1024 / 1024: the glyph matrix's vertical scale
    // times 1024, and the horizontal scale over the vertical in 16.16.
    int32_t size = 0;
    int32_t horizontalScale = 0;
    SPOINT pen {};
    uint32_t argb = 0;
    // At most kMostCodeBytes bytes of codes (two a code with wide codes)
    // and one device offset (x) per code from the pen.
    const uint8_t* codes = nullptr;
    int32_t codeBytes = 0;
    bool wideCodes = false;
    const int32_t* offsets = nullptr;
    int32_t count = 0;
};

struct DeviceTextTarget {
    static constexpr int32_t kMostCodeBytes = 126;
    void* context = nullptr;
    bool (*acceptsFont)(void* context, const char* name, int32_t nameLength, uint8_t flags) = nullptr;
    void (*drawRun)(void* context, const DeviceTextRun& run) = nullptr;
};

// Where the render passes have the platform draw a node's device text: its
// runs become the node's render data (edges and fills) in the raster's
// sub-pixels, rasterScale a pixel, under the node's colour transform (null
// for none).
struct DeviceTextCanvas {
    SObject* node = nullptr;
    ScanlineRasterizer* raster = nullptr;
    const ColorTransform* colorTransform = nullptr;
    int32_t rasterScale = 1;
    // Set where the glyphs are drawn as paths instead (the GPU): each
    // glyph's closed contours in units of rasterScale a pixel, every run's
    // glyphs then filled with its colour (the node's colour transform is
    // the path drawer's to apply).
    struct Paths {
        void* context = nullptr;
        void (*moveTo)(void* context, SPOINT to) = nullptr;
        void (*lineTo)(void* context, SPOINT to) = nullptr;
        void (*quadTo)(void* context, SPOINT control, SPOINT to) = nullptr;
        void (*fill)(void* context, uint32_t argb) = nullptr;
    };
    const Paths* paths = nullptr;
};

// The platform's device-font drawer, registered at start-up: its context
// is left null, the render passes pointing it at a DeviceTextCanvas for
// each node they draw. Null until registered: static text is then drawn
// from its fonts' outlines.
void setDeviceTextDrawer(const DeviceTextTarget* drawer);
const DeviceTextTarget* deviceTextDrawer();

// A node's placement in whole pixels, as the device fonts draw: the
// target's units are scale to a pixel.
inline MATRIX deviceTextPixels(MATRIX placed, int32_t scale)
{
    MATRIX toPixels;
    toPixels.setScaleFloat(1.0f / float(scale), 1.0f / float(scale));
    toPixels.form = MATRIX::kFloat;
    MATRIX pixels;
    MATRIX::concat(placed, toPixels, &pixels);
    return pixels;
}
