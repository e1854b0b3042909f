// media/sound/PlayoutRateAdjuster.cpp
#include "media/sound/PlayoutRateAdjuster.h"

#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

// Shortens PCM in place in two ways: SampleDropper closes the gaps left by dropped frames, while
// TimeScaleAdjuster feeds TimeScaler objects that hold back input between calls. Both answer the
// number of frames now in the buffer, which the caller must use in place of the old count. With n
// = 16, dropping turns 1,024 frames into 960.
int32_t SampleDropper::process(int16_t* samples, int32_t frames, int n, int32_t, uint32_t format)
{
    if (n <= 0)
        return frames;
    const int width = soundformat::isStereo(format) ? 2 : 1;
    int32_t kept = 0;
    for (int32_t j = 0; j < frames; ++j) {
        if (j % n == 0)
            continue; // frames 0, N, 2N, ... go
        if (kept != j)
            std::memmove(samples + size_t(kept) * width, samples + size_t(j) * width, size_t(width) * 2);
        ++kept;
    }
    return kept;
}

int32_t TimeScaleAdjuster::process(
    int16_t* samples, int32_t frames, int n, int32_t capacityBytes, uint32_t format)
{
    const int rate = soundformat::codecRateHz(format);
    // The ratio is input over output, so n = 16 gives 16/15. With n at 0 or below, frames pass
    // untouched only while no scaler exists; after that the scaler keeps running at ratio 1, since
    // it may hold earlier input that has to come out first.
    double ratio;
    if (n == 1)
        ratio = 1;
    else if (n >= 2)
        ratio = double(n) / double(n - 1);
    else if (!m_main)
        return frames;
    else
        ratio = 1;

    const bool stereo = soundformat::isStereo(format);
    // A scaler is built for one rate, and m_side exists only for stereo, so a change of either
    // drops both scalers along with their pending input.
    if (m_main && (m_rate != rate || bool(m_side) != stereo)) {
        m_main.reset();
        m_side.reset();
    }
    if (!m_main) {
        m_main = std::make_unique<TimeScaler>(rate, ratio);
        if (stereo)
            m_side = std::make_unique<TimeScaler>(rate, ratio);
        m_rate = rate;
        m_ratio = ratio;
    } else if (ratio != m_ratio) {
        m_main->setRatio(ratio);
        if (m_side)
            m_side->setRatio(ratio);
        m_ratio = ratio;
    }
    // Each m_work row holds kMostSamples samples, so a longer frame can't be copied in.
    if (frames > kMostSamples || frames < 0)
        return 0;

    if (!stereo) {
        std::memcpy(m_work[0], samples, size_t(frames) * 2);
        // room goes in as the space in samples and comes back as the number written.
        uint32_t room = uint32_t(std::max(capacityBytes, 0) / 2);
        int splice = -1;
        if (!m_main->process(m_work[0], uint32_t(frames), samples, &room, false, &splice))
            return 0;
        return int32_t(room);
    }
    int16_t* mid = m_work[0];
    int16_t* side = m_work[1];
    int16_t* sideOut = m_work[2];
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t l = samples[2 * i];
        const int32_t r = samples[2 * i + 1];
        // The sums need 32 bits, but the halves fit 16. Halving can lose one: 100 and 51 become
        // mid 75 and side 24, which come back as 99 and 51.
        mid[i] = int16_t((l + r) / 2);
        side[i] = int16_t((l - r) / 2);
    }
    // Mid goes out into the caller's buffer's first half; the side's
    // scaler splices the frame completing its pending input where mid's
    // did, so the two channels stay aligned.
    uint32_t room = uint32_t(std::max(capacityBytes, 0) / 4);
    // midOut and sideOut hold kMostSamples each, whatever room the caller has.
    room = std::min<uint32_t>(room, kMostSamples);
    int splice = -1;
    int16_t midOut[kMostSamples];
    if (!m_main->process(mid, uint32_t(frames), midOut, &room, false, &splice))
        return 0;
    // The side gets only as much room as mid filled, since a sample without its partner can't be
    // turned back into left and right.
    uint32_t sideRoom = room;
    m_side->process(side, uint32_t(frames), sideOut, &sideRoom, false, &splice);
    const uint32_t produced = std::min(room, sideRoom);
    for (uint32_t i = 0; i < produced; ++i) {
        const int32_t m = midOut[i];
        const int32_t s = sideOut[i];
        samples[2 * i] = int16_t(std::clamp(m + s, -32767, 32767));
        samples[2 * i + 1] = int16_t(std::clamp(m - s, -32767, 32767));
    }
    return int32_t(produced);
}

// Answers the whole pending count even when most is smaller or destination is null, so a caller
// can ask for the size first. In stereo the count and the samples are those of the mid scaler.
int32_t TimeScaleAdjuster::takeResidue(int16_t* destination, int32_t most)
{
    if (!m_main)
        return 0;
    const int32_t pending = int32_t(m_main->pending());
    if (destination)
        std::memcpy(destination, m_main->pendingSamples(),
            size_t(std::clamp(std::min(pending, most), 0, pending)) * 2);
    return pending;
}
