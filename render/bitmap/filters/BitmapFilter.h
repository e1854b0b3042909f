// render/bitmap/filters/BitmapFilter.h
//
// The native filters: each kind's parameters in the units the pixel kernels
// use, with the defaults a new filter starts from, and the operations every
// kind answers (the area its output covers, the pixel work, clones and
// comparisons). A node's FilterList holds these; script filter objects will
// embed one each.
//
// Units: colours are 0xAARRGGBB, not premultiplied; blur amounts, distances
// are pixels; angles radians; strength 8.8 fixed point (256 = 1.0);
// quality the number of blur passes.
//
// Rectangles are {xmin, xmax, ymin, ymax} in pixels, right and bottom
// edges excluded. Scale multiplies every parameter measured in pixels: 1, 1
// for bitmap data, the display scale for cached display nodes.
//
// apply's placement rule: dstRect has the size of generateRect(srcRect);
// the filter writes that area at dstRect moved right by its left growth and
// down by its top growth (how far generateRect moves the left and top edges
// of {0, 100, 0, 100} outward; 0 for kinds that do not grow and for inner
// shadows). Callers pass the generated rectangle in destination
// coordinates moved back by those growths.
//
// Bands of one apply run on several threads at once; applyBand therefore
// only reads the filter.
#pragma once

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/filters/ListedFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

class BackgroundThreadManager;
class DisplacementMap;
struct PixelShaderProgram;

// Kind numbers; 0 to 7 are also the filter identifiers of movie records.
enum FilterType : int32_t {
    kDropShadowFilter = 0,
    kBlurFilter = 1,
    kGlowFilter = 2,
    kBevelFilter = 3,
    kGradientGlowFilter = 4,
    kConvolutionFilter = 5,
    kColorMatrixFilter = 6,
    kGradientBevelFilter = 7,
    kDisplacementMapFilter = 8,
    kShaderFilter = 10,
};

struct FilterScale {
    double sx = 1.0;
    double sy = 1.0;
};

// What a filter needs of the player for one apply: the movie version in
// force (kernels of versions 9 and below differ) and the job threads (none:
// every band runs on the calling thread).
struct FilterEnvironment {
    int32_t movieVersion = 10;
    BackgroundThreadManager* threads = nullptr;
};

class SBitmapFilter;

// One band of an apply (a worker's job record, or the calling thread's).
struct FilterBandJob {
    const SBitmapFilter* filter = nullptr;
    PixelSurface* src = nullptr;
    SurfaceRect srcBand;
    PixelSurface* dst = nullptr;
    SurfaceRect dstBand;
    SurfaceRect srcBounds;
    const FilterScale* scale = nullptr;
    // The displacement map's surface; otherwise none.
    PixelSurface* extra = nullptr;
    // Shadow family: the object's positions; displacement map: the map band.
    SurfaceRect extraBand;
    const FilterEnvironment* environment = nullptr;
    bool result = false;
};

// The GPU side of a filter, made and drawn by the GPU renderer.
class FilterGPUObject {
public:
    virtual ~FilterGPUObject() = default;
};

// A filter is a render resource (its GPU side is released with the GPU
// context that made it) and a filter list's entry.
class SBitmapFilter : public ListedFilter {
public:
    SBitmapFilter(const SBitmapFilter&) = delete;
    SBitmapFilter& operator=(const SBitmapFilter&) = delete;
    ~SBitmapFilter() override;

    // Deletes the GPU-side object when the filter is registered with an
    // owner, leaving the owner's list; otherwise nothing.
    virtual void releaseGPUObject();
    // The owner releasing every resource: the GPU side goes, the filter
    // stays on the owner's list.
    void release() override { gpuObject.reset(); }
    bool ready() override { return false; }

    // The rectangle the output covers for in: direction +1 grows, -1 moves
    // every edge back by the same amounts. False when an edge would leave
    // the 32-bit range (out is then unspecified).
    virtual bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const = 0;
    // Filters src's pixels inside srcRect into dst (see the placement rule).
    virtual bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
        const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const = 0;
    // One band of apply; surfaces are locked by apply.
    virtual bool applyBand(const FilterBandJob& band) const = 0;
    // A filter of the same kind and parameters, without list links or a
    // GPU side.
    SBitmapFilter* clone() const override = 0;
    virtual bool equals(const SBitmapFilter& other) const = 0;
    // Lists hold bitmap filters only.
    bool sameAs(const ListedFilter& other) const final
    {
        return equals(static_cast<const SBitmapFilter&>(other));
    }

    // Owned; made by the GPU renderer.
    std::unique_ptr<FilterGPUObject> gpuObject;

protected:
    SBitmapFilter() = default;
};

// The shadow family's record: drop shadow, and the glow, bevel and
// gradient kinds built on it.
class SDropShadowFilter : public SBitmapFilter {
public:
    SDropShadowFilter() = default;
    int32_t classNumber() const override { return 28; }
    int32_t filterType() const override { return kDropShadowFilter; }
    const char* className() const override { return "vexa.filters.DropShadowFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    uint32_t color = 0xFF000000; // a bevel's highlight
    uint32_t secondColor = 0xFF000000; // a bevel's shadow; the others ignore it
    double blurX = 4;
    double blurY = 4;
    int32_t quality = 1;
    int32_t strength = 256;
    double angle = 0.785398163;
    double distance = 4;
    uint8_t inner = 0;
    uint8_t knockout = 0;
    uint8_t showObject = 1;
    uint8_t twoSided = 0;
    uint8_t full = 0;

protected:
    // The record's fields, for clones.
    void copyShadowRecord(const SDropShadowFilter& from);
    bool shadowRecordEquals(const SDropShadowFilter& other) const;
    // Colour of a sampled mask value v (-255..255 for two-sided kinds).
    virtual uint32_t effectColor(int32_t v, uint32_t c1, uint32_t c2) const;
};

class SGlowFilter final : public SDropShadowFilter {
public:
    SGlowFilter()
    {
        color = 0xFFFF0000;
        blurX = blurY = 6;
        strength = 512;
        angle = 0;
        distance = 0;
    }
    int32_t classNumber() const override { return 30; }
    int32_t filterType() const override { return kGlowFilter; }
    const char* className() const override { return "vexa.filters.GlowFilter"; }
    SBitmapFilter* clone() const override;
};

class SBevelFilter final : public SDropShadowFilter {
public:
    SBevelFilter()
    {
        color = 0xFFFFFFFF;
        inner = 1;
        twoSided = 1;
    }
    int32_t classNumber() const override { return 31; }
    int32_t filterType() const override { return kBevelFilter; }
    const char* className() const override { return "vexa.filters.BevelFilter"; }
    SBitmapFilter* clone() const override;

protected:
    uint32_t effectColor(int32_t v, uint32_t c1, uint32_t c2) const override;
};

// Gradient glow (one-sided) and gradient bevel (two-sided) share a class;
// the colour of a sampled value is an entry of the ramp.
class SGradientFilter final : public SDropShadowFilter {
public:
    static constexpr int32_t kMostStops = 16;
    static constexpr int32_t kRampEntries = 257;
    explicit SGradientFilter(bool bevel)
    {
        inner = 1;
        twoSided = bevel ? 1 : 0;
    }
    int32_t classNumber() const override { return twoSided ? 33 : 32; }
    int32_t filterType() const override { return twoSided ? kGradientBevelFilter : kGradientGlowFilter; }
    const char* className() const override
    {
        return twoSided ? "vexa.filters.GradientBevelFilter" : "vexa.filters.GradientGlowFilter";
    }
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // Rebuilds the ramp from the stops, in their stored order; after the
    // record is read and whenever colours, alphas or ratios change.
    void buildRamp();

    uint8_t gradientCount = 0;
    uint8_t ratios[kMostStops] = {};
    uint32_t gradientColors[kMostStops] = {};
    // Premultiplied; all zero until built.
    uint32_t ramp[kRampEntries] = {};

protected:
    uint32_t effectColor(int32_t v, uint32_t c1, uint32_t c2) const override;
};

class SBlurFilter final : public SBitmapFilter {
public:
    SBlurFilter() = default;
    int32_t classNumber() const override { return 29; }
    int32_t filterType() const override { return kBlurFilter; }
    const char* className() const override { return "vexa.filters.BlurFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // Blurs srcRect of src (clipped to both surfaces) into dst at
    // (dstX, dstY); src and dst may be the same surface and rectangle.
    void blurArea(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, int32_t dstX,
        int32_t dstY, const FilterScale& scale) const;

    double blurX = 4;
    double blurY = 4;
    int32_t quality = 1;
};

class SColorMatrixFilter final : public SBitmapFilter {
public:
    static constexpr int32_t kEntries = 20;
    SColorMatrixFilter() = default;
    int32_t classNumber() const override { return 35; }
    int32_t filterType() const override { return kColorMatrixFilter; }
    const char* className() const override { return "vexa.filters.ColorMatrixFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // Chooses the kernel for the matrix as it stands: alpha-only (the
    // identity but for an alpha weight in 0..1), fixed point with 2048 = 1.0
    // when no row's sums can leave ±32000, else floating point. Run
    // whenever the matrix is set; a filter never prepared uses floating
    // point.
    void prepareColorMatrix();

    // Rows red, green, blue, alpha; columns multiply red, green, blue and
    // alpha, the fifth adds (0..255 units). Identity by default.
    float matrix[kEntries] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
    // Derived fixed-point form of the matrix.
    uint8_t fixedReady = 0;
    uint8_t alphaOnly = 0;
    int32_t fixedMatrix[kEntries] = {};
};

class SConvolutionFilter final : public SBitmapFilter {
public:
    SConvolutionFilter() = default;
    int32_t classNumber() const override { return 34; }
    int32_t filterType() const override { return kConvolutionFilter; }
    const char* className() const override { return "vexa.filters.ConvolutionFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // New sizes: a larger product grows the storage (old entries kept in
    // index order, the rest 0); a smaller one keeps it and its count.
    void resizeConvolutionMatrix(int32_t columns, int32_t rows);
    int32_t matrixCount() const { return int32_t(matrix.size()); }

    int32_t matrixX = 0;
    int32_t matrixY = 0;
    // The kernel, row-major: its first matrixX × matrixY entries; the
    // allocated count (matrixCount) may exceed that.
    std::vector<float> matrix {};
    float divisor = 1.0f;
    float bias = 0;
    uint8_t preserveAlpha = 1;
    uint8_t clamp = 1;
    uint32_t color = 0;
};

class SDisplacementMapFilter final : public SBitmapFilter {
public:
    enum Mode : int32_t { kWrap = 0, kClamp = 1, kIgnore = 2, kColor = 3 };
    SDisplacementMapFilter() = default;
    int32_t classNumber() const override { return 36; }
    int32_t filterType() const override { return kDisplacementMapFilter; }
    const char* className() const override { return "vexa.filters.DisplacementMapFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // The largest displacements the map can give along each axis (a
    // channel byte's distance from 128), kept until extremesReady is
    // cleared; nothing without a map or its surface.
    void findMapExtremes() const;

    // Shared between clones.
    std::shared_ptr<DisplacementMap> mapBitmap;
    int32_t mapPointX = 0;
    int32_t mapPointY = 0;
    int32_t componentX = 0; // channel bits: 1 red, 2 green, 4 blue, 8 alpha
    int32_t componentY = 0;
    float scaleX = 0;
    float scaleY = 0;
    int32_t mode = kWrap;
    uint32_t color = 0;
    // Derived from the map and the colour, before any band runs (bands
    // only read them): generateRect measures the extremes, apply refreshes
    // the colour.
    mutable uint32_t premultipliedColor = 0;
    mutable int32_t maxDispX = 0;
    mutable int32_t maxDispY = 0;
    mutable uint8_t extremesReady = 0;
};

class SShaderFilter final : public SBitmapFilter {
public:
    explicit SShaderFilter(void* runtimeContext)
        : runtimeContext(runtimeContext)
    {
    }
    int32_t classNumber() const override { return 0; }
    int32_t filterType() const override { return kShaderFilter; }
    const char* className() const override { return "vexa.filters.ShaderFilter"; }
    bool generateRect(const SurfaceRect& srcBounds, const SurfaceRect& in, SurfaceRect* out,
        int32_t direction, const FilterScale& scale) const override;
    bool apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst, const SurfaceRect& dstRect,
        const SurfaceRect& srcBounds, const FilterScale& scale,
        const FilterEnvironment& environment) const override;
    bool applyBand(const FilterBandJob& band) const override;
    SBitmapFilter* clone() const override;
    bool equals(const SBitmapFilter& other) const override;

    // The script shader and its compiled program (shared with clones).
    void setShader(const void* script, std::shared_ptr<const PixelShaderProgram> compiled);

    // The script shader object, held for identity only.
    const void* shader = nullptr;
    int32_t leftExtension = 0;
    int32_t rightExtension = 0;
    int32_t topExtension = 0;
    int32_t bottomExtension = 0;
    // The compiled program with its parameters, shared between clones.
    std::shared_ptr<const PixelShaderProgram> program;
    void* runtimeContext = nullptr;
};
