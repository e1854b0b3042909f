// render/gpu/renderer/GPUGradientRamp.cpp: ramps, their building and the
// renderer's ramp cache.
#include "render/gpu/renderer/GPUGradientRamp.h"

#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The vendor class whose ramps chain per bucket.
constexpr int32_t kChainedVendorClass = 3;

// A null transform and one with no flags set both mean no transform. Hashing, comparing, storing
// and building all go through this test, so the two forms find the same ramp.
const ColorTransform* realTransform(const ColorTransform* transform)
{
    return transform && transform->flags != 0 ? transform : nullptr;
}

// The casts through uint16_t stop a negative value from spreading its sign into the other half:
// multiplier 256 with offset -1 gives 0xFFFF0100.
uint32_t pairWord(int16_t multiplier, int16_t offset)
{
    return uint32_t(uint16_t(multiplier)) | (uint32_t(uint16_t(offset)) << 16);
}

// The sRGB transfer function on channel values (x 255, truncated). The
// tiny bias keeps results that are whole in exact arithmetic (1.0 at the
// top) from dropping a unit to the rounding of pow.
constexpr double kTruncationBias = 1e-9;
uint32_t srgbToLinear(uint32_t v)
{
    const double c = v / 255.0;
    const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return uint32_t(l * 255.0 + kTruncationBias);
}

// Truncation in both directions can cost a unit: 128 becomes 55 in linear light and comes back as
// 127. The minimum guards the top against a result just above 255.
uint32_t linearToSrgb(uint32_t v)
{
    const double l = v / 255.0;
    const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return std::min<uint32_t>(255, uint32_t(c * 255.0 + kTruncationBias));
}

// Alpha is not a light value, so it passes through unchanged.
uint32_t mapRGB(uint32_t colour, uint32_t (*f)(uint32_t))
{
    return (colour & 0xff000000) | (f((colour >> 16) & 0xff) << 16) | (f((colour >> 8) & 0xff) << 8)
        | f(colour & 0xff);
}

} // namespace

GradientRecord GradientRecord::of(const GPUGradientFill& fill)
{
    GradientRecord r;
    r.type = fill.type();
    r.spread = fill.spread();
    r.interpolation = fill.interpolation();
    r.focalRatio = fill.focalRatio();
    // Stops beyond kMaxStops are dropped, and the clamped count also bounds both copies below. The
    // record holds values, not pointers, so a ramp can be built after the fill is gone.
    r.count = int32_t(std::min<uint32_t>(fill.stopCount(), kMaxStops));
    std::copy(fill.ratios(), fill.ratios() + r.count, r.ratios);
    std::copy(fill.colours(), fill.colours() + r.count, r.colours);
    r.hash = fill.hash();
    return r;
}

int32_t gradientRampBucket(const GradientRecord& record, const ColorTransform* transform)
{
    const ColorTransform* t = realTransform(transform);
    // Nine bits are kept here and below, so buckets run from 0 to 511.
    if (!t)
        return int32_t(record.hash & 0x1ff);
    const uint32_t w1 = pairWord(t->alphaMultiplier, t->alphaOffset);
    const uint32_t w2 = pairWord(t->redMultiplier, t->redOffset);
    const uint32_t w3 = pairWord(t->greenMultiplier, t->greenOffset);
    const uint32_t w4 = pairWord(t->blueMultiplier, t->blueOffset);
    // Each channel gets its own shift, so equal words in several channels do not cancel out. The
    // folds that follow bring the high bits, where the offsets lie, down into the nine that are
    // kept.
    uint32_t h = w1 ^ (w2 << 2) ^ (w3 << 4) ^ (w4 << 8);
    h ^= h >> 16;
    return int32_t((h ^ record.hash ^ ((h >> 8) & 0xff)) & 0x1ff);
}

void buildGradientRamp(const GradientRecord& record, const ColorTransform* transform, uint8_t out[256 * 4])
{
    const ColorTransform* t = realTransform(transform);
    const int32_t count = std::clamp(record.count, 0, GradientRecord::kMaxStops);
    // With no stops there is no first ratio or colour to start from, so the ramp is transparent
    // black.
    if (count == 0) {
        std::memset(out, 0, 256 * 4);
        return;
    }
    const bool linearLight = record.interpolation == 1;

    // 1. The stop colours: to linear light when asked, then transformed.
    uint32_t colours[GradientRecord::kMaxStops];
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = record.colours[i];
        if (linearLight)
            c = mapRGB(c, srgbToLinear);
        colours[i] = t ? t->apply(c) : c;
    }

    // 2. to 5. One segment at a time, never more than one stop per pixel.
    int32_t s = 0;
    // s and e are the ends of the current segment. It starts flat in the first colour, so pixels 0
    // to ratios[0] all show that colour.
    int32_t e = record.ratios[0];
    uint32_t previous = colours[0];
    uint32_t next = colours[0];
    uint32_t step = 0;
    int32_t j = 1;
    for (int32_t i = 0; i < 256; ++i) {
        // A new segment takes one stop. Two stops at 128 make an empty segment: pixel 129 still
        // shows the first of them and the blend from the second starts at 130. After the last stop
        // both ends have its colour, which fills the rest.
        if (i > e) {
            previous = next;
            int32_t end = 255;
            if (j < count) {
                // The maximum keeps a ratio lower than the one before it from moving the segment
                // backwards.
                end = std::max(e, int32_t(record.ratios[j]));
                next = colours[j];
                ++j;
            }
            const bool empty = end == e;
            s = e;
            e = end;
            // step is the reciprocal of the length in 16.16 fixed point. An empty segment must not
            // reach the division.
            step = empty || previous == next ? 0 : 0x10000u / uint32_t(e - s);
        }
        uint32_t pixel = previous;
        if (step) {
            pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t p = (previous >> shift) & 0xff;
                const uint32_t n = (next >> shift) & 0xff;
                // The weights add up to the segment's length and 0x8000 rounds. From 0 to 255 over
                // pixels 0 to 128, step is 512 and pixel 64 gives (64 * 255 * 512 + 0x8000) >> 16
                // = 128.
                const uint32_t c = ((uint32_t(e - i) * p + uint32_t(i - s) * n) * step + 0x8000) >> 16;
                pixel |= std::min<uint32_t>(c, 255) << shift;
            }
        }
        // The curve applies to straight colour, so this must come before the multiplication by
        // alpha.
        if (linearLight)
            pixel = mapRGB(pixel, linearToSrgb);
        const uint32_t a = pixel >> 24;
        uint8_t* o = out + i * 4;
        // The shift divides by 256, not 255, so a channel of 255 at alpha 255 is stored as 254.
        // Bytes are written one by one in the order red, green, blue, alpha.
        o[0] = uint8_t((((pixel >> 16) & 0xff) * a) >> 8);
        o[1] = uint8_t((((pixel >> 8) & 0xff) * a) >> 8);
        o[2] = uint8_t(((pixel & 0xff) * a) >> 8);
        o[3] = uint8_t(a);
    }
}

// --- The ramp -------------------------------------------------------------------------------

GPUGradientRamp::GPUGradientRamp(const GradientRecord& record, const ColorTransform* transform, int32_t home)
    : m_home(home)
{
    reuse(record, transform, home);
}

GPUGradientRamp::~GPUGradientRamp()
{
    if (m_texture) {
        // The texture's own destructor only forgets its GL name: release it
        // first so the name is not lost to GL.
        if (m_renderer)
            m_texture->releaseTexture(*m_renderer, false);
        delete m_texture;
    }
    // The renderer's list holds a pointer to this ramp, so it must leave before its memory goes. A
    // ramp that was never bound has no renderer and was never listed.
    if (m_renderer)
        m_renderer->unregisterTexture(this);
}

// Keeps the texture object and changes only what it should show; the dirty flag makes the next
// bind rebuild the pixels.
void GPUGradientRamp::reuse(const GradientRecord& record, const ColorTransform* transform, int32_t home)
{
    m_record = record;
    const ColorTransform* t = realTransform(transform);
    m_key = t ? *t : ColorTransform {};
    m_home = home;
    m_dirty = true;
}

// Spread and focal ratio are not compared because buildGradientRamp does not read them: gradients
// that differ only there can share a ramp.
bool GPUGradientRamp::equals(const GradientRecord& record, const ColorTransform* transform) const
{
    if (record.count != m_record.count || record.type != m_record.type
        || record.interpolation != m_record.interpolation)
        return false;
    const ColorTransform* t = realTransform(transform);
    if (t ? !(*t == m_key) : m_key.flags != 0)
        return false;
    for (int32_t i = 0; i < std::clamp(record.count, 0, GradientRecord::kMaxStops); ++i)
        if (record.colours[i] != m_record.colours[i] || record.ratios[i] != m_record.ratios[i])
            return false;
    return true;
}

bool GPUGradientRamp::bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t, int32_t filter)
{
    if (m_renderer != &renderer) {
        m_renderer = &renderer;
        renderer.registerTexture(this);
    }
    if (!m_texture)
        m_texture = renderer.createTexture(this);
    // A texture that is not ready has lost its pixels along with its storage, so they must be
    // uploaded again even if the record is unchanged.
    if (!m_texture->isReady()) {
        m_dirty = true;
        if (!m_texture->allocate(renderer, kWidth, 1, kFormatRGBA))
            return false;
    }
    if (m_dirty) {
        uint8_t pixels[kWidth * 4];
        buildGradientRamp(m_record, &m_key, pixels);
        if (!m_texture->upload(renderer, 0, 0, kWidth, 1, pixels, sizeof pixels, kFormatRGBA))
            return false;
        // Cleared only after a successful upload, so a failed one is tried again at the next bind.
        m_dirty = false;
    }
    return m_texture->bindTexture(renderer, unit, filter == 0 ? kFilterSmooth : filter);
}

void GPUGradientRamp::unbindTexture(GPURenderer2D& renderer, int32_t unit)
{
    if (m_texture)
        m_texture->unbindTexture(renderer, unit);
}

void GPUGradientRamp::releaseTexture(GPURenderer2D& renderer, bool keep)
{
    if (m_texture)
        m_texture->releaseTexture(renderer, keep);
    m_dirty = true;
}

// --- The renderer's cache -------------------------------------------------------------------

GPUGradientRamp* GPURenderer2D::gradientRamp(const GradientRecord& record, const ColorTransform* transform)
{
    const int32_t home = gradientRampBucket(record, transform);
    // For this class each bucket heads a linked list that grows with every miss and never
    // overwrites a ramp. Other classes probe neighbouring buckets, one ramp in each.
    if (getGPUVendorClass() == kChainedVendorClass) {
        for (GPUGradientRamp* at = m_ramps[home]; at; at = at->next)
            if (at->equals(record, transform))
                return at;
        auto* ramp = new GPUGradientRamp(record, transform, home);
        ramp->next = m_ramps[home];
        m_ramps[home] = ramp;
        return ramp;
    }

    // Moves the entry at bucket from back to home, one swap at a time; the
    // entries in between move one bucket forward.
    auto moveHome = [this, home](int32_t from) {
        // With home 5 and a hit at 7, the ramps A, B, C in buckets 5 to 7 become C, A, B. The
        // latest used thus stands first and the run's last entry is the one unused for longest.
        while (from != home) {
            const int32_t before = (from + kRampBuckets - 1) % kRampBuckets;
            std::swap(m_ramps[from], m_ramps[before]);
            from = before;
        }
        return m_ramps[home];
    };
    // The probe ends at a free bucket or at a ramp of another home. If 5 and 6 hold home 5 and 7
    // holds home 7, a miss for home 5 stops at 6 and overwrites that ramp. If the home bucket
    // itself holds a stranger, the stranger is overwritten.
    int32_t stop = (home + kRampBuckets - 1) % kRampBuckets; // the last bucket when the run wraps
    for (int32_t k = 0; k < kRampBuckets; ++k) {
        const int32_t b = (home + k) % kRampBuckets;
        GPUGradientRamp* entry = m_ramps[b];
        if (!entry) {
            stop = b;
            break;
        }
        if (entry->home() != home) {
            stop = k == 0 ? home : (b + kRampBuckets - 1) % kRampBuckets;
            break;
        }
        if (entry->equals(record, transform))
            return moveHome(b);
    }
    // A reused object changes its gradient under the same address, so a pointer from an earlier
    // call may show another gradient after this one.
    if (GPUGradientRamp* reused = m_ramps[stop])
        reused->reuse(record, transform, home);
    else
        m_ramps[stop] = new GPUGradientRamp(record, transform, home);
    return moveHome(stop);
}

void GPURenderer2D::releaseRamps()
{
    for (GPUGradientRamp*& head : m_ramps) {
        while (head) {
            GPUGradientRamp* ramp = head;
            // The bucket moves on before the delete, so the table does not point at a ramp being
            // destroyed, and each bucket ends up null, ready for new ramps.
            head = ramp->next;
            delete ramp;
        }
    }
}
