// render/gpu/shapes/GPUFillStyles.h
//
// The fill style objects the renderer paints with: solid, bitmap and
// gradient fills, their morph forms that interpolate at a ratio, and the
// morph line style. Colours are 0xAARRGGBB.
//
// Morph ratios are floats in [0, 1] applied as t = ratio x 65536 in 16.16
// arithmetic: rounded to nearest by the morph solid fill, truncated by
// the others; a ratio outside [0, 1] (or NaN) is clamped into it.
#pragma once

#include "render/gpu/shapes/GPUStyles.h"

#include <cstdint>

class SBitmapCore;
class GPUTextureSource;

// The 16.16 fixed form of the display list's matrix: a to d 16.16, tx and
// ty integer twips. Callers bring a float-form matrix to fixed first.
struct StyleMatrix {
    int32_t a = 65536;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 65536;
    int32_t tx = 0;
    int32_t ty = 0;

    bool operator==(const StyleMatrix&) const = default;
};

// The 16.16 interpolation factor of a morph ratio.
int32_t morphFactorRounded(float ratio);
int32_t morphFactorTruncated(float ratio);
// s + ((t (e - s) + 0x8000) >> 16) per byte of a colour.
uint32_t lerpStyleColor(uint32_t s, uint32_t e, int32_t t);
StyleMatrix lerpStyleMatrix(const StyleMatrix& s, const StyleMatrix& e, int32_t t);

class GPUSolidFill : public GPUFillStyle {
public:
    GPUSolidFill()
        : GPUFillStyle(kSolid)
    {
    }
    uint32_t colour() const { return m_colour; }
    // Transparent when alpha is below 255.
    void setColour(uint32_t argb);

protected:
    uint32_t m_colour = 0xFF000000;
};

class GPUBitmapFill : public GPUFillStyle {
public:
    GPUBitmapFill()
        : GPUFillStyle(kBitmap)
    {
    }

    SBitmapCore* bitmapCore() const { return m_bitmapCore; }
    void setBitmapCore(SBitmapCore* core) { m_bitmapCore = core; }
    // What the renderer samples: the bitmap core's texture once the core
    // binds itself; tests and the renderer's own draws set it directly.
    GPUTextureSource* textureSource() const { return m_textureSource; }
    void setTextureSource(GPUTextureSource* source) { m_textureSource = source; }

    int repeat() const { return m_repeat; }
    void setRepeat(int repeat) { m_repeat = repeat; }
    bool smoothing() const { return m_smoothing; }
    void setSmoothing(bool flag) { m_smoothing = flag; }
    bool projective() const { return m_projective; }
    bool hasCachedMatrix() const { return m_cachedMatrix; }
    bool uvt() const { return m_uvt; }
    void setUVT(bool flag) { m_uvt = flag; }
    // a, b, c, d, tx, ty (tx, ty in twips): texture pixels to shape space.
    const float* matrix() const { return m_matrix; }
    // Column-major 4 x 4.
    const float* matrix4() const { return m_matrix4; }

    // Every form clears the cached-matrix flag.
    void setMatrix(const StyleMatrix& m);
    void setMatrix(float a, float b, float c, float d, float tx, float ty);
    void setMatrix(const float m4[16]);
    // The texture matrix the renderer computed; projective stays.
    void setCachedMatrix(const float m4[16]);

protected:
    SBitmapCore* m_bitmapCore = nullptr; // not owned
    GPUTextureSource* m_textureSource = nullptr; // not owned
    int m_repeat = 1;
    bool m_smoothing = false;
    bool m_projective = false;
    bool m_cachedMatrix = false;
    bool m_uvt = false;
    float m_matrix[6] = { 1, 0, 0, 1, 0, 0 };
    float m_matrix4[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
};

class GPUGradientFill : public GPUFillStyle {
public:
    static constexpr uint32_t kMaxStops = 16;
    static constexpr float kMaxFocalRatio = 0.9765625f;
    enum Type : int { kLinear = 0, kRadial = 1, kFocal = 2 };
    enum Spread : int { kPad = 0, kRepeat = 1, kReflect = 2 };

    explicit GPUGradientFill(int type)
        : GPUFillStyle(kGradient)
        , m_type(type)
    {
    }

    int type() const { return m_type; }
    int spread() const { return m_spread; }
    int interpolation() const { return m_interpolation; }
    float focalRatio() const { return m_focalRatio; }
    uint32_t stopCount() const { return m_count; }
    const uint8_t* ratios() const { return m_ratios; }
    const uint32_t* colours() const { return m_colours; }
    uint32_t hash() const { return m_hash; }
    // A, B, C, D, TX, TY: the gradient square to the shader's unit range.
    const float* gradientMatrix() const { return m_gradientMatrix; }

    // At most 16 stops are kept.
    void setStops(uint32_t count, const uint32_t* colours, const uint8_t* ratios);
    void setSpread(int spread);
    void setInterpolation(int interpolation);
    // Clamped to [-0.9765625, 0.9765625].
    void setFocalRatio(float ratio);
    void setGradientMatrix(const StyleMatrix& m);

protected:
    void rehash();

    int m_type;
    int m_spread = kPad;
    int m_interpolation = 0;
    float m_focalRatio = 0;
    uint32_t m_count = 0;
    uint8_t m_ratios[kMaxStops] = {};
    uint32_t m_colours[kMaxStops] = {};
    uint32_t m_hash = 0;
    float m_gradientMatrix[6] = { 1, 0, 0, 1, 0, 0 };
};

class GPUMorphSolidFill : public GPUSolidFill {
public:
    void setColours(uint32_t start, uint32_t end)
    {
        m_startColour = start;
        m_endColour = end;
    }
    void setRatio(float ratio) override;

private:
    uint32_t m_startColour = 0xFF000000;
    uint32_t m_endColour = 0xFF000000;
};

class GPUMorphBitmapFill : public GPUBitmapFill {
public:
    void setMatrices(const StyleMatrix& start, const StyleMatrix& end)
    {
        m_startMatrix = start;
        m_endMatrix = end;
    }
    void setRatio(float ratio) override;

private:
    StyleMatrix m_startMatrix;
    StyleMatrix m_endMatrix;
};

class GPUMorphGradientFill : public GPUGradientFill {
public:
    explicit GPUMorphGradientFill(int type)
        : GPUGradientFill(type)
    {
    }
    // At most 16 stops are kept.
    void setMorphStops(uint32_t count, const uint32_t* startColours, const uint8_t* startRatios,
        const uint32_t* endColours, const uint8_t* endRatios);
    void setMorphMatrices(const StyleMatrix& start, const StyleMatrix& end);
    // Recomputes only when the ratio differs from the last one.
    void setRatio(float ratio) override;

private:
    uint32_t m_morphCount = 0;
    uint32_t m_startColours[kMaxStops] = {};
    uint32_t m_endColours[kMaxStops] = {};
    uint8_t m_startRatios[kMaxStops] = {};
    uint8_t m_endRatios[kMaxStops] = {};
    StyleMatrix m_startMatrix;
    StyleMatrix m_endMatrix;
    float m_lastRatio = -1.0f;
};

class GPUMorphLineStyle : public GPULineStyle {
public:
    void setWidths(uint16_t start, uint16_t end)
    {
        m_startWidth = start;
        m_endWidth = end;
    }
    // The width at the ratio, then the fill's own ratio.
    void setRatio(float ratio) override;

private:
    uint16_t m_startWidth = 1;
    uint16_t m_endWidth = 1;
};
