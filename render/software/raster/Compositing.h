// render/software/raster/Compositing.h
//
// How the fills visible over a span become pixels: colour-transform tables,
// blend stacks and the blend groups they describe, the blend modes (numbered
// as the script's BlendMode names), and the compositing of a whole fill
// stack over a span.
#pragma once

#include "render/software/raster/Pixel.h"

#include <cstdint>

#include "player/display/BlendMode.h"

class RColor;
class ScanlineRasterizer;
struct ColorTransform;

// A colour-transform table: channel maps (red, green, blue, alpha), then
// the mode (0 every channel through its map; 1 unpremultiply, map,
// premultiply; 3 every lane times the alpha multiplier / 256), then the
// eight terms (multiplier and offset of alpha, red, green, blue).
struct ColourTable {
    uint8_t maps[4][256];
    uint8_t mode = 1;
    int16_t terms[8] = {};
};

// Whether cx only scales alpha: red, green and blue multipliers 256, every
// offset 0, the alpha multiplier 0..256.
bool isAlphaScaleOnly(const ColorTransform& cx);
// Fills out's four channel maps and eight terms from cx, with mode.
void fillColourTable(const ColorTransform& cx, ColourTable* out, uint8_t mode);
// One channel map: entry i = clamp((offset * 256 + i * multiplier) >> 8).
void makeChannelMap(int32_t multiplier, int32_t offset, uint8_t* map);
// The table of a fill's own colour transform; false when none is needed
// (an alpha-only transform at 256 under content version 7 or later).
bool buildColourTable(
    const ScanlineRasterizer* raster, const ColorTransform& cx, ColourTable* out, bool fillTranslucent);
void applyColourTable(const ColourTable& table, IPixel* span, int32_t count);

// The blend groups a display node sits in, outermost first; each fill of
// such a node holds its own copy. cursor bit 7: iterate tables from the
// level in the low 7 bits.
struct BlendStack {
    static constexpr int kMaxDepth = 24;

    uint8_t depth = 0;
    uint8_t cursor = 0;
    uint16_t layerNumbers[kMaxDepth] = {};
    uint8_t modes[kMaxDepth] = {};
    const ColorTransform* colourTransforms[kMaxDepth] = {};
    void* shaders[kMaxDepth] = {};
    // Tables of the levels with a colour transform, built when the copy is
    // made on the main thread, so band threads only read them.
    ColourTable* tables[kMaxDepth] = {};
    // Whether this copy owns its tables (thread clones share them).
    bool ownsTables = false;

    BlendStack() = default;
    BlendStack(const BlendStack&) = delete;
    BlendStack& operator=(const BlendStack&) = delete;
    ~BlendStack();
    // A fill's private copy, its level tables built for raster.
    static BlendStack* copy(const BlendStack& from, const ScanlineRasterizer* raster);
    // A clone's copy sharing the tables, in caller-supplied memory.
    static BlendStack* shallowCopyInto(void* memory, const BlendStack& from);

private:
    // Depth, cursor and the per-level records, without the tables.
    static void copyLevels(const BlendStack& from, BlendStack* to);
};

const ColourTable* levelColourTable(const BlendStack& stack, int32_t level);
// The table of the next level at or after the cursor that has one.
const ColourTable* nextColourTable(const BlendStack& stack, int32_t* cursor);

// Blend mode 15: the blend shader instance the caller holds (one per
// painting thread) run over one source and one destination pixel. The
// pixel-shader interpreter registers it; without it a shader blend gives
// the marker colour.
using ShaderBlendPixel = IPixel (*)(void* shader, IPixel src, IPixel dst);
void setShaderBlendPixel(ShaderBlendPixel run);

IPixel blendPixel(IPixel src, IPixel dst, uint8_t mode, void* shader);
void blendSpan(
    const IPixel* src, IPixel* dst, int32_t count, uint8_t mode, bool constantSource, void* shader);
void compositeOverSpan(const IPixel* src, IPixel* dst, int32_t count);
void compositeColourOverSpan(IPixel pixel, IPixel* dst, int32_t count);
// compositeOverSpan of the words ramp[entries[i]], unpacked as they are read.
void compositeRampOverSpan(const uint32_t* ramp, const uint16_t* entries, IPixel* dst, int32_t count);
// The same over packed 0xAARRGGBB words, as a row of 32-bit pixels holds
// them: a word unpacked, composited and packed again, in place.
void compositeRampOverWords(const uint32_t* ramp, const uint16_t* entries, uint32_t* dst, int32_t count);
void compositeWordOverWords(uint32_t word, uint32_t* dst, int32_t count);
// Source words over destination words, each destination word or'ed with
// destinationBits first (a row read back as opaque): a clear source word
// leaves its destination as it is, whatever its colour bytes hold.
void compositeWordsOverWords(const uint32_t* src, uint32_t* dst, int32_t count, uint32_t destinationBits);
// The same with every source word composited, as compositeOverSpan
// composites their unpacked pixels over the row's.
void compositeEachWordOverWords(const uint32_t* src, uint32_t* dst, int32_t count, uint32_t destinationBits);

// The solid fill's composite callback, and the common shape of every
// fill's composite: write, source-over, or produce into a temporary span,
// apply the blend stack's tables from its cursor and blend by mode.
void compositeFillPixels(RColor* fill, const IPixel* pixels, bool constant, IPixel* span, int32_t count);

// Paints a group of fills (stack is top first, count of them; the group's
// fills are taken from the bottom up) into dst; level -1 at the top.
// Returns the number of fills not consumed.
int32_t paintLayerGroup(ScanlineRasterizer* raster, RColor* const* stack, int32_t count, int32_t x0,
    int32_t x1, IPixel* dst, int32_t level, uint32_t layer);
