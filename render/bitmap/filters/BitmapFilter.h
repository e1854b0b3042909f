// render/bitmap/filters/BitmapFilter.h
//
// The native filter records: each kind's parameters in the units the pixel
// kernels use, with the defaults a new filter starts from. These are the
// records a node's FilterList holds; the kernels, bounds growth, clones,
// comparisons and script objects that work on them come with the filters'
// pixel work and their script face.
//
// Units: colours are 0xAARRGGBB, not premultiplied; blur amounts, distances
// are pixels; angles radians; strength 8.8 fixed point (256 = 1.0);
// quality the number of blur passes.
#pragma once

#include <cstdint>
#include <vector>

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

class SBitmapFilter {
public:
    SBitmapFilter(const SBitmapFilter&) = delete;
    SBitmapFilter& operator=(const SBitmapFilter&) = delete;
    virtual ~SBitmapFilter() = default;
    virtual int32_t filterType() const = 0;

    // Links of the FilterList that owns the filter.
    SBitmapFilter* nextFilter = nullptr;
    SBitmapFilter* prevFilter = nullptr;

protected:
    SBitmapFilter() = default;
};

// The shadow family's record: drop shadow, and the glow, bevel and
// gradient kinds built on it.
class SDropShadowFilter : public SBitmapFilter {
public:
    SDropShadowFilter() = default;
    int32_t filterType() const override { return kDropShadowFilter; }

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
    int32_t filterType() const override { return kGlowFilter; }
};

class SBevelFilter final : public SDropShadowFilter {
public:
    SBevelFilter()
    {
        color = 0xFFFFFFFF;
        inner = 1;
        twoSided = 1;
    }
    int32_t filterType() const override { return kBevelFilter; }
};

// Gradient glow (one-sided) and gradient bevel (two-sided) share a class.
class SGradientFilter final : public SDropShadowFilter {
public:
    static constexpr int32_t kMostStops = 16;
    explicit SGradientFilter(bool bevel)
    {
        inner = 1;
        twoSided = bevel ? 1 : 0;
    }
    int32_t filterType() const override { return twoSided ? kGradientBevelFilter : kGradientGlowFilter; }

    uint8_t gradientCount = 0;
    uint8_t ratios[kMostStops] = {};
    uint32_t gradientColors[kMostStops] = {};
};

class SBlurFilter final : public SBitmapFilter {
public:
    SBlurFilter() = default;
    int32_t filterType() const override { return kBlurFilter; }

    double blurX = 4;
    double blurY = 4;
    int32_t quality = 1;
};

class SColorMatrixFilter final : public SBitmapFilter {
public:
    static constexpr int32_t kEntries = 20;
    SColorMatrixFilter() = default;
    int32_t filterType() const override { return kColorMatrixFilter; }

    // Rows red, green, blue, alpha; columns multiply red, green, blue and
    // alpha, the fifth adds (0..255 units). Identity by default.
    float matrix[kEntries] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
};

class SConvolutionFilter final : public SBitmapFilter {
public:
    SConvolutionFilter() = default;
    int32_t filterType() const override { return kConvolutionFilter; }

    int32_t matrixX = 0;
    int32_t matrixY = 0;
    // The kernel, row-major: its first matrixX × matrixY entries.
    std::vector<float> matrix {};
    float divisor = 1.0f;
    float bias = 0;
    uint8_t preserveAlpha = 1;
    uint8_t clamp = 1;
    uint32_t color = 0;
};
