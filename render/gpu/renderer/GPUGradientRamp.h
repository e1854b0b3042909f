// render/gpu/renderer/GPUGradientRamp.h
//
// GPUGradientRamp: a 256 x 1 texture of a gradient's stops, already
// interpolated, colour-transformed and premultiplied, shared by every fill
// with the same stops, interpolation and colour transform. The renderer
// keeps ramps in 512 buckets: on most devices one ramp per bucket with
// linear probing (a bucket run behaves like a most-recently-used list and
// the cache never holds more than 512 ramps), on vendor class 3 chains per
// bucket. The texture is filled the first time the ramp is bound after it
// was made or reused.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/renderer/GPUTextureSource.h"

#include <cstdint>

class GPUGradientFill;
class GPUTexture;

// What a ramp is built from: the stops, type and interpolation of a
// gradient fill (spread and focal ratio ride along but do not count).
struct GradientRecord {
    static constexpr int32_t kMaxStops = 16;
    int32_t type = 0;
    int32_t spread = 0;
    int32_t interpolation = 0;
    float focalRatio = 0;
    int32_t count = 0;
    uint8_t ratios[kMaxStops] = {};
    uint32_t colours[kMaxStops] = {};
    uint32_t hash = 0;

    static GradientRecord of(const GPUGradientFill& fill);
};

class GPUGradientRamp : public GPUTextureSource {
public:
    static constexpr int32_t kWidth = 256;

    GPUGradientRamp(const GradientRecord& record, const ColorTransform* transform, int32_t home);
    // Releases and deletes its texture and leaves its renderer's list.
    ~GPUGradientRamp() override;
    GPUGradientRamp(const GPUGradientRamp&) = delete;
    GPUGradientRamp& operator=(const GPUGradientRamp&) = delete;

    // Registers with the renderer, fills the texture when needed, binds
    // it (filter 0 counts as 2).
    bool bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter) override;
    void unbindTexture(GPURenderer2D& renderer, int32_t unit) override;
    void releaseTexture(GPURenderer2D& renderer, bool keep) override;
    int32_t width() override { return kWidth; }
    int32_t height() override { return 1; }
    uint32_t flags(GPURenderer2D&) override { return 0; }

    bool equals(const GradientRecord& record, const ColorTransform* transform) const;
    // Takes a new record and key; the texture is kept and refilled.
    void reuse(const GradientRecord& record, const ColorTransform* transform, int32_t home);

    int32_t home() const { return m_home; }
    bool isDirty() const { return m_dirty; }
    GPUGradientRamp* next = nullptr;
    GPUTexture* texture() const { return m_texture; }
    const GradientRecord& record() const { return m_record; }

private:
    GradientRecord m_record;
    ColorTransform m_key;
    GPUTexture* m_texture = nullptr;
    GPURenderer2D* m_renderer = nullptr;
    int32_t m_home;
    bool m_dirty = true;
};

// The bucket of a record under a transform (null or flags 0: none).
int32_t gradientRampBucket(const GradientRecord& record, const ColorTransform* transform);
// The 256 premultiplied R, G, B, A pixels of a ramp.
void buildGradientRamp(const GradientRecord& record, const ColorTransform* transform, uint8_t out[256 * 4]);
