// media/sound/PlayoutRateAdjuster.h
//
// PlayoutRateAdjuster: shortens one decoded frame of 16-bit PCM, in
// place, to about 1 - 1/N of its samples when streamed audio has piled up
// past its delay target (N = 16, 32, 64 or 128; 0 asks for nothing).
// SampleDropper drops every N-th sample frame; TimeScaleAdjuster runs a
// TimeScaler (two for stereo, over mid and side) so the pitch holds.
#pragma once

#include "media/sound/TimeScaler.h"

#include <cstdint>
#include <memory>

class PlayoutRateAdjuster {
public:
    virtual ~PlayoutRateAdjuster() = default;
    // A node's data of capacity bytes: see process.
    int32_t processNode(int16_t* data, int32_t capacityBytes, int32_t frames, int n, uint32_t format)
    {
        return process(data, frames, n, capacityBytes, format);
    }
    // Input held inside and not yet output; copies up to most of it.
    virtual int32_t takeResidue(int16_t* destination, int32_t most) = 0;
    // frames sample frames in place; answers the frames now there.
    virtual int32_t process(int16_t* samples, int32_t frames, int n, int32_t capacityBytes, uint32_t format)
        = 0;
};

class SampleDropper final : public PlayoutRateAdjuster {
public:
    int32_t takeResidue(int16_t*, int32_t) override { return 0; }
    int32_t process(int16_t* samples, int32_t frames, int n, int32_t capacityBytes, uint32_t format) override;
};

class TimeScaleAdjuster final : public PlayoutRateAdjuster {
public:
    static constexpr int32_t kMostSamples = 4096;

    int32_t takeResidue(int16_t* destination, int32_t most) override;
    int32_t process(int16_t* samples, int32_t frames, int n, int32_t capacityBytes, uint32_t format) override;

private:
    std::unique_ptr<TimeScaler> m_main;
    std::unique_ptr<TimeScaler> m_side; // stereo only
    int16_t m_work[3][kMostSamples] {};
    int m_rate = 0;
    double m_ratio = 0;
};
