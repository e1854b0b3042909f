// player/display/GpuPathBuilder.h
//
// What the GPU walk of a drawing drives: a path builder that collects
// figures into batches, each batch with its own fill and stroke style
// tables. The compositor implements it; the walk only fixes the order of the
// calls and the contents of the styles.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <vector>

class SBitmapCore;
struct GradientRamp;

struct GpuFillStyle {
    enum Kind : uint8_t { kSolid, kGradient, kBitmap };
    Kind kind = kSolid;
    // Solid: 0xAARRGGBB, alpha from the stored alpha / 100.
    uint32_t argb = 0xFF000000;
    // Gradient: 0 linear, 1 radial, 2 focal; spread 0 pad, 1 repeat,
    // 2 reflect; focal ratio as the 9-bit value / 256.
    uint8_t gradientType = 0;
    uint8_t spread = 0;
    bool linearRGB = false;
    float focalRatio = 0;
    const GradientRamp* ramp = nullptr;
    MATRIX matrix;
    // Bitmap: the core drawn, repeat (not clip), smoothing.
    SBitmapCore* bitmap = nullptr;
    bool repeat = true;
    bool smooth = false;
};

struct GpuLineStyle {
    int32_t width = 0;
    // Joint 0 round, 1 bevel, 2 miter; caps 0 round, 1 none, 2 square.
    uint8_t joint = 0;
    uint8_t startCap = 0;
    uint8_t endCap = 0;
    // Scale mode bits of the line flags (0, 2, 4, 6).
    uint8_t scaleMode = 0;
    uint16_t miterLimit = 0;
    GpuFillStyle paint;
};

// One batch as the walk hands it back: the styles its figures use.
struct GpuPathBatch {
    std::vector<GpuFillStyle> fills;
    std::vector<GpuLineStyle> lines;
};

class GpuPathBuilder {
public:
    virtual ~GpuPathBuilder() = default;
    virtual void beginBatch() = 0;
    // Style indices start at 1 within a batch; 0 selects none.
    virtual void setFillStyle(int32_t index) = 0;
    virtual void setStrokeStyle(int32_t index) = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    // A mesh drawn with one fill: vertex pairs, indices (none: consecutive
    // triples), texture values per vertex (0, 2 or 3), culling.
    virtual void triangles(const float* vertices, uint32_t vertexFloats, const int32_t* indices,
        uint32_t indexCount, const float* textures, uint32_t stride, int32_t culling)
        = 0;
    // Ends the batch; false when nothing was drawn in it.
    virtual bool finishBatch() = 0;
};
