// render/software/raster/RColor.h
//
// RColor: a fill of the raster. A display node owns a list of them, one per
// fill style, and its REdge records point at them. A fill has a kind, the
// kind's data, three span callbacks chosen for one raster by buildCache, and
// the transient state the raster keeps while scanning (layer order, inside
// count, colour-stack links, the colour of the last fetched pixel and one
// clone per band thread).
//
// Kinds: 0 solid, 1 bitmap, 2 gradient, 3 and 4 glyph runs (LCD and grey
// coverage), 5 clip, 6 perspective bitmap, 7 shader, 8 erase.
//
// compositing: 0 opaque (painted without looking below), 1 translucent
// (source-over), 2 and more the blend mode while a blend group paints it.
#pragma once

#include "render/software/raster/Pixel.h"

#include <cstdint>
#include <memory>

class ScanlineRasterizer;
struct BlendStack;
struct ColorTransform;
struct BitmapFillData;
struct GradientData;
class GlyphRunFill;
struct PerspectiveFillData;
struct ShaderFillData;
class SBitmapCore;
struct GradientRampKey;
struct MATRIX;
struct SRECT;

class RColor {
public:
    enum Kind : uint8_t {
        kSolid = 0,
        kBitmap = 1,
        kGradient = 2,
        kGlyphLcd = 3,
        kGlyphGrey = 4,
        kClip = 5,
        kPerspectiveBitmap = 6,
        kShader = 7,
        kErase = 8,
    };
    static constexpr uint32_t kNoPixelKey = 0x80008000u;
    static constexpr uint8_t kCacheBuilt = 0x80;

    // Paints [x0, x1) of the raster's current row into the destination;
    // with opaque the written pixels get alpha 255.
    using PaintSpan = void (*)(RColor* fill, int32_t x0, int32_t x1, bool opaque);
    // Produces the fill's pixels for [x0, x1) in span: overwrite when
    // opaque, source-over when translucent, blend by mode from 2 on.
    using CompositeSpan = void (*)(RColor* fill, int32_t x0, int32_t x1, IPixel* span);
    // Computes the fill's pixel at x of the current row into colour.
    using FetchPixel = void (*)(RColor* fill, int32_t x);

    // A fill made with noClones has no clone slots (a thread clone itself).
    explicit RColor(bool noClones = false);
    virtual ~RColor();
    RColor(const RColor&) = delete;
    RColor& operator=(const RColor&) = delete;

    void setType(uint8_t kind);
    void freeKindData();
    // Stores the colour, applies an active colour transform, then makes
    // the fill opaque (alpha above 254) or premultiplies it by
    // (alpha + 1) / 256 and marks it translucent.
    void setSolid(const ColorTransform* cx, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    // A gradient (GradientFill.h): linear or radial, spread and
    // interpolation bits, a 9-bit signed focal ratio, the gradient matrix
    // and the stops, the colour transform (may be null) applied to them.
    void setGradient(const ColorTransform* cx, bool linear, uint8_t spreadAndInterpolation, int32_t focal9,
        const MATRIX& matrix, const GradientRampKey& stops);
    // A bitmap (BitmapFill.h): the core mapped by matrix (16.16, from
    // destination pixels to source pixels), the caller's flags (bit 0
    // clamp), smoothing allowed or not, the colour transform (may be null).
    // A missing or empty bitmap makes a transparent solid fill.
    void setBitmap(const ColorTransform* cx, SBitmapCore* bitmap, const MATRIX& matrix, uint8_t callerFlags,
        bool smoothing);
    // A perspective bitmap (BitmapFill.h) made from a bitmap fill: its
    // bitmap, flags, colour transform and compositing, sampled through the
    // projective rows (u, v, w of (x + xOffset, y + yOffset, 1)) and the
    // two size values. A source that is no bitmap fill makes a transparent
    // solid fill.
    void setPerspectiveFrom(const RColor* bitmapFill, const float (&projective)[3][3], float xOffset,
        float yOffset, int32_t sizeU, int32_t sizeV);
    // A shader (ShaderFill.h): the program instance (not owned) run for
    // every pixel, at coordinates mapped by matrix (16.16, destination
    // pixels to the shader's space), the colour transform (may be null)
    // applied to its output. Always translucent.
    void setShader(const ColorTransform* cx, const MATRIX& matrix, void* instance);
    // The on-demand bounds record: two rectangles, created empty.
    SRECT* fillBounds();
    void buildCache(ScanlineRasterizer* raster);
    void freeCache();
    // The fill as the painting thread of raster sees it: the fill itself
    // for a main raster, else the band's clone, made on first use in the
    // band's temporary pool.
    virtual RColor* cloneForThread(ScanlineRasterizer* raster);
    // Clears the clone slots; the clones live in the temporary pools.
    void forgetClones();

    bool isOpaque() const { return compositing == 0; }
    bool isBuilt() const { return (flags & kCacheBuilt) != 0; }
    // Opaque, unclipped and without blend stack: nothing below it shows.
    bool hidesBelow() const { return compositing == 0 && clipLink == 0 && !blendStack && kind != kClip; }

    // Solid kind data: the packed 32-bit pixel and the 4 x 4 dither table of
    // 555 pixels (four rows of eight entries, the first four used).
    struct SolidData {
        uint16_t dither[4][8] = {};
        uint32_t packed = 0;
    };

    uint32_t pixelKey = kNoPixelKey;
    uint32_t layerOrder = 0;
    IPixel colour = 0;
    ScanlineRasterizer* raster = nullptr;
    RColor* stackNext = nullptr; // towards the bottom
    RColor* stackPrev = nullptr; // towards the top
    // The fill just above this one when the raster last linked it, and the
    // stamp of that raster's paint (ScanlineRasterizer::pushColour): the
    // next row's push starts its walk there.
    RColor* stackPredecessor = nullptr;
    uint64_t stackStamp = 0;
    RColor* next = nullptr;
    // 0 not clipped, 1 end of a chain, else the clip fill that gates this
    // one (whose own link continues the chain).
    uintptr_t clipLink = 0;
    uint8_t compositing = 0;
    uint8_t insideCount = 0;
    uint8_t kind = kSolid;
    uint8_t flags = 0;
    void* blendShader = nullptr;
    PaintSpan paintSpan;
    CompositeSpan compositeSpan;
    FetchPixel fetchPixel;
    SRECT* bounds = nullptr;
    BlendStack* blendStack = nullptr;
    RColor** threadClones = nullptr;
    uint8_t savedKind = kSolid;
    void* kindData = nullptr;
    // The raster keeps this fill's place in the visible-stack walk while
    // it is linked.
    bool onStack = false;

    SolidData* solidData() const { return static_cast<SolidData*>(kindData); }
    BitmapFillData* bitmapData() const
    {
        return kind == kBitmap ? static_cast<BitmapFillData*>(kindData) : nullptr;
    }
    PerspectiveFillData* perspectiveData() const
    {
        return kind == kPerspectiveBitmap ? static_cast<PerspectiveFillData*>(kindData) : nullptr;
    }
    GradientData* gradientData() const
    {
        return kind == kGradient ? static_cast<GradientData*>(kindData) : nullptr;
    }
    GlyphRunFill* glyphRun() const
    {
        return kind == kGlyphLcd || kind == kGlyphGrey ? static_cast<GlyphRunFill*>(kindData) : nullptr;
    }
    ShaderFillData* shaderData() const
    {
        return kind == kShader ? static_cast<ShaderFillData*>(kindData) : nullptr;
    }
    // Gate of the clip chain: every clip fill it names is inside. Most
    // chains are one mask deep; that clip is read here, the rest out of line.
    bool clipChainInside() const
    {
        if (clipLink <= 1)
            return true;
        const RColor* clipFill = reinterpret_cast<const RColor*>(clipLink);
        return clipFill->insideCount != 0 && (clipFill->clipLink <= 1 || clipFill->outerChainInside());
    }
    void forgetChainClones();

private:
    // clipChainInside past the first clip fill, from this clip fill's link.
    bool outerChainInside() const;
    void installDefaults();
    int32_t m_cloneSlots = 0;
};

// A clone made for one band thread, in that band's temporary pool: shares
// the original's kind data and is never destroyed: it vanishes when the
// pool is rewound after the paint.
class RColorThreadClone final : public RColor {
public:
    RColorThreadClone()
        : RColor(true)
    {
    }
    RColor* cloneForThread(ScanlineRasterizer*) override { return this; }
};

// The band worker count for clone slots: min(processor count, 15).
int32_t rasterWorkerCount();
