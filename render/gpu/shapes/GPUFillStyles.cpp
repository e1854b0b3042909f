// render/gpu/shapes/GPUFillStyles.cpp
#include "render/gpu/shapes/GPUFillStyles.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Interpolates from s to e by a 16.16 factor t in 0..65536. Adding 0x8000 before the shift rounds
// to nearest, with halves going up: 0 to 255 at t = 32768 gives (8355840 + 32768) >> 16 = 128. The
// ends come out exact, t = 0 giving s and t = 65536 giving e. The 64-bit operands keep the
// difference of two int32 values, and its product with t, from overflowing.
int32_t lerpWord(int64_t s, int64_t e, int32_t t)
{
    return int32_t(uint32_t(uint64_t(s + ((t * (e - s) + 0x8000) >> 16))));
}

} // namespace

int32_t morphFactorRounded(float ratio)
{
    // Written as a negated test so that NaN also lands on 0 and never reaches the conversion
    // below.
    if (!(ratio > 0.0f))
        return 0;
    if (ratio >= 1.0f)
        return 65536;
    return int32_t(std::lround(double(ratio) * 65536.0));
}

// Differs from the rounded form by at most one step: a ratio of 0.00001 is 0.655 steps, which
// gives 0 here and 1 there. The two are not interchangeable where results must match exactly.
int32_t morphFactorTruncated(float ratio)
{
    if (!(ratio > 0.0f))
        return 0;
    if (ratio >= 1.0f)
        return 65536;
    return int32_t(double(ratio) * 65536.0);
}

uint32_t lerpStyleColor(uint32_t s, uint32_t e, int32_t t)
{
    uint32_t out = 0;
    // Each byte is interpolated by itself, so no channel carries into its neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t a = (s >> shift) & 0xff;
        const int64_t b = (e >> shift) & 0xff;
        out |= (uint32_t(lerpWord(a, b, t)) & 0xff) << shift;
    }
    return out;
}

StyleMatrix lerpStyleMatrix(const StyleMatrix& s, const StyleMatrix& e, int32_t t)
{
    return { lerpWord(s.a, e.a, t), lerpWord(s.b, e.b, t), lerpWord(s.c, e.c, t), lerpWord(s.d, e.d, t),
        lerpWord(s.tx, e.tx, t), lerpWord(s.ty, e.ty, t) };
}

// --- Solid ----------------------------------------------------------------------------------

void GPUSolidFill::setColour(uint32_t argb)
{
    m_colour = argb;
    m_transparent = (argb >> 24) < 255;
}

void GPUMorphSolidFill::setRatio(float ratio)
{
    // Going through setColour refreshes the transparency flag too, since alpha may change along
    // the morph.
    setColour(lerpStyleColor(m_startColour, m_endColour, morphFactorRounded(ratio)));
}

// --- Bitmap ---------------------------------------------------------------------------------

void GPUBitmapFill::setMatrix(const StyleMatrix& m)
{
    constexpr float kFixed = 1.0f / 65536.0f;
    // Only a to d are 16.16 and get scaled; tx and ty are already in whole units.
    setMatrix(float(m.a) * kFixed, float(m.b) * kFixed, float(m.c) * kFixed, float(m.d) * kFixed, float(m.tx),
        float(m.ty));
}

void GPUBitmapFill::setMatrix(float a, float b, float c, float d, float tx, float ty)
{
    m_matrix[0] = a;
    m_matrix[1] = b;
    m_matrix[2] = c;
    m_matrix[3] = d;
    m_matrix[4] = tx;
    m_matrix[5] = ty;
    m_projective = false;
    m_cachedMatrix = false;
}

void GPUBitmapFill::setMatrix(const float m4[16])
{
    std::copy(m4, m4 + 16, m_matrix4);
    m_projective = true;
    m_cachedMatrix = false;
}

void GPUBitmapFill::setCachedMatrix(const float m4[16])
{
    // Shares m_matrix4 with the projective setter, so whichever runs last owns its contents. The
    // affine m_matrix is left alone, and any later setMatrix drops the cached mark.
    std::copy(m4, m4 + 16, m_matrix4);
    m_cachedMatrix = true;
}

void GPUMorphBitmapFill::setRatio(float ratio)
{
    setMatrix(lerpStyleMatrix(m_startMatrix, m_endMatrix, morphFactorTruncated(ratio)));
}

// --- Gradient -------------------------------------------------------------------------------

void GPUGradientFill::rehash()
{
    uint32_t h = m_count ^ (uint32_t(m_type) << 4) ^ (uint32_t(m_interpolation) << 6);
    // Rotating by the index makes the order of the colours count, which a plain XOR would lose.
    for (uint32_t i = 0; i < m_count; ++i)
        h ^= std::rotr(m_colours[i], int(i % 32));
    // Folds the word so that its low byte is the XOR of all four bytes of h. Equal hashes do not
    // prove equal gradients.
    m_hash = h ^ (h >> 16) ^ ((h >> 8) & 0xFF) ^ (h >> 24);
}

void GPUGradientFill::setStops(uint32_t count, const uint32_t* colours, const uint8_t* ratios)
{
    // Stops past kMaxStops are dropped. With no stops the fill counts as opaque.
    m_count = std::min(count, kMaxStops);
    m_transparent = false;
    for (uint32_t i = 0; i < m_count; ++i) {
        m_colours[i] = colours[i];
        m_ratios[i] = ratios[i];
        m_transparent = m_transparent || (colours[i] >> 24) < 255;
    }
    rehash();
}

void GPUGradientFill::setSpread(int spread)
{
    m_spread = spread;
    rehash();
}

void GPUGradientFill::setInterpolation(int interpolation)
{
    m_interpolation = interpolation;
    rehash();
}

void GPUGradientFill::setFocalRatio(float ratio)
{
    // NaN is no ratio at all: the centre.
    m_focalRatio = std::isnan(ratio) ? 0.0f : std::clamp(ratio, -kMaxFocalRatio, kMaxFocalRatio);
}

// Reads m_type, so the type must be set before the matrix.
void GPUGradientFill::setGradientMatrix(const StyleMatrix& m)
{
    float* g = m_gradientMatrix;
    if (m_type == kLinear) {
        // The origin moves to the square's corner: 0..1 spans its width.
        g[0] = float(m.a) / 2;
        g[1] = float(m.b) / 2;
        g[2] = float(m.c) / 2;
        g[3] = float(m.d) / 2;
        // With a = 65536, c = 0 and tx = 100, the scale is 32768 and the origin 100 - 16384 =
        // -16284, so 0.5 lands back on 100. The sum is 64-bit because a + c may exceed int32.
        g[4] = float(int64_t(m.tx) - ((int64_t(m.a) + m.c) >> 2));
        g[5] = float(int64_t(m.ty) - ((int64_t(m.b) + m.d) >> 2));
        return;
    }
    // Radial and focal: -1..1 spans the square (value x 16384 / 65536).
    g[0] = float(m.a) / 4;
    g[1] = float(m.b) / 4;
    g[2] = float(m.c) / 4;
    g[3] = float(m.d) / 4;
    g[4] = float(m.tx);
    g[5] = float(m.ty);
}

void GPUMorphGradientFill::setMorphStops(uint32_t count, const uint32_t* startColours,
    const uint8_t* startRatios, const uint32_t* endColours, const uint8_t* endRatios)
{
    m_morphCount = std::min(count, kMaxStops);
    std::copy(startColours, startColours + m_morphCount, m_startColours);
    std::copy(endColours, endColours + m_morphCount, m_endColours);
    std::copy(startRatios, startRatios + m_morphCount, m_startRatios);
    std::copy(endRatios, endRatios + m_morphCount, m_endRatios);
    // New stops must be computed even at the last ratio.
    m_lastRatio = -1.0f;
}

void GPUMorphGradientFill::setMorphMatrices(const StyleMatrix& start, const StyleMatrix& end)
{
    m_startMatrix = start;
    m_endMatrix = end;
    // Without this reset, setRatio at an unchanged ratio would return early and keep the old
    // matrix.
    m_lastRatio = -1.0f;
}

void GPUMorphGradientFill::setRatio(float ratio)
{
    if (ratio == m_lastRatio)
        return;
    const int32_t t = morphFactorTruncated(ratio);
    m_transparent = false;
    for (uint32_t i = 0; i < m_morphCount; ++i) {
        m_ratios[i] = uint8_t(lerpWord(m_startRatios[i], m_endRatios[i], t));
        m_colours[i] = lerpStyleColor(m_startColours[i], m_endColours[i], t);
        m_transparent = m_transparent || (m_colours[i] >> 24) < 255;
    }
    // Must precede rehash, which reads m_count colours.
    m_count = m_morphCount;
    rehash();
    m_lastRatio = ratio;
    // Interpolates the matrices in their fixed-point form; the scaling for the gradient type comes
    // after.
    setGradientMatrix(lerpStyleMatrix(m_startMatrix, m_endMatrix, t));
}

// --- Line -----------------------------------------------------------------------------------

void GPUMorphLineStyle::setRatio(float ratio)
{
    const int32_t t = morphFactorTruncated(ratio);
    m_width = float(uint16_t(lerpWord(m_startWidth, m_endWidth, t)));
    // Passes the ratio itself rather than t, because each fill does its own conversion: solid
    // rounds, bitmap and gradient truncate. A line without a fill morphs its width alone.
    if (m_fill)
        m_fill->setRatio(ratio);
}
