// text/classic/GlyphPlacement.h
//
// Where a glyph's coverage bitmap goes: the transform from normalised
// outline units to the bitmap's samples, the bitmap's integer origin and
// size, and the twelve words a cached bitmap keeps so that it can be placed
// again at a new position without its outline.
//
// The pipeline works with y upwards: origins arrive with the device y
// negated, and bitmap rows run from the lowest y upwards.
#pragma once

#include <cstdint>

struct DistanceOutline;
struct GlyphShape;

// The parameters of one glyph render.
struct GlyphRenderParams {
    float originX, originY; // pixels, y negated
    float size; // pixels
    int32_t resolution = 72;
    float scaleX, scaleY;
    float originX2, originY2; // the origin again
    float rotation; // radians
    int32_t displayMode;
    int32_t gridFit; // 0-3; 3 aligns stems
    float outsideCutoff, insideCutoff;
};

// Maps a normalised point (u, v) to bitmap samples: x = a u + b v + tx,
// y = c u + d v + ty.
struct CoverageTransform {
    float a, b, tx;
    float c, d, ty;
    int32_t displayMode;
    int32_t gridFit; // 0 when rotated
    float outsideCutoff, insideCutoff;
    float pixelsPerUnit;
};

struct GlyphPlacement {
    int32_t left, top; // device pixels of the bitmap's first sample
    uint16_t width, height;
};

// The words stored in a cached bitmap's info.
struct CachedPlacement {
    static constexpr uint32_t kUnrotatedFitted = 0x1; // grid fit 1 or 2, no rotation
    static constexpr uint32_t kSubPixelRule = 0x2;
    static constexpr uint32_t kGridFit2 = 0x8;
    static constexpr int kWords = 12;
    uint32_t words[kWords];

    uint32_t flags() const { return words[0]; }
    float at(int i) const;
    void set(int i, float value);
};

// Four em-to-pixel scales, then two zero offsets.
struct RendererScales {
    float values[6];
};

// Places an outline (null: width and height 0), or a shape, whose box is
// normalised first. versionAfter8: content of version 9 and later samples
// at pixel centres, older content at corners.
void placeGlyph(const DistanceOutline* outline, const GlyphRenderParams& params, CoverageTransform* transform,
    GlyphPlacement* placement, RendererScales* scales, CachedPlacement* cached, bool versionAfter8);
void placeGlyph(const GlyphShape* shape, const GlyphRenderParams& params, CoverageTransform* transform,
    GlyphPlacement* placement, RendererScales* scales, CachedPlacement* cached, bool versionAfter8);
// Left and top of a cached bitmap for new parameters; its size stays.
void placeCachedGlyph(const GlyphRenderParams& params, const CachedPlacement& cached,
    GlyphPlacement* placement, RendererScales* scales, bool versionAfter8);
