// media/sound/SoundBlockOps.cpp
#include "media/sound/SoundBlockOps.h"

#include "media/sound/CSoundChannel.h"
#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

namespace soundblock {

namespace {

// Holds the sample arithmetic of mixing: bringing a block to 16-bit stereo at 44.1 kHz, applying
// envelopes and volume transforms, and summing blocks. Apart from sumBlocks(), the operations work
// in place on the caller's buffer. Envelope positions count in 44.1 kHz frames whatever the
// block's own rate, and rateShift() converts between the two. convertToOutput() makes the block
// larger, so its buffer must have room for the final size.
int16_t load16(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

void store16(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, 2);
}

// Doubles the rate in place from the end: source frame i goes to 2i + 1,
// and 2i gets the average of frames i - 1 and i (frame -1 is prev).
void doubleRate(uint8_t* block, int32_t frames, int bytesPerFrame, bool sixteen, const uint8_t* prev)
{
    const int samplesPerFrame = sixteen ? bytesPerFrame / 2 : bytesPerFrame;
    // Going backwards, frame i is written at 2i and 2i + 1, never over a frame still to be read.
    // With prev 0, frames 10 and 20 become 5, 10, 15, 20.
    for (int32_t i = frames - 1; i >= 0; --i) {
        const uint8_t* current = block + size_t(i) * bytesPerFrame;
        const uint8_t* before = i > 0 ? current - bytesPerFrame : prev;
        uint8_t frame[4];
        uint8_t mean[4];
        // The copy is needed at i = 0, where the mean is written over the current frame itself.
        std::memcpy(frame, current, size_t(bytesPerFrame));
        for (int c = 0; c < samplesPerFrame; ++c) {
            if (sixteen) {
                const int32_t a = load16(before + 2 * c);
                const int32_t b = load16(frame + 2 * c);
                store16(mean + 2 * c, int16_t((a + b) / 2));
            } else {
                mean[c] = uint8_t((unsigned(before[c]) + frame[c]) >> 1);
            }
        }
        std::memcpy(block + size_t(2 * i + 1) * bytesPerFrame, frame, size_t(bytesPerFrame));
        std::memcpy(block + size_t(2 * i) * bytesPerFrame, mean, size_t(bytesPerFrame));
    }
}

// Gains are levels shifted left by 15, so a level of 32,768 leaves samples unchanged. The extra
// bits let a slope move by less than one level per frame.
struct Gain {
    int64_t left;
    int64_t right;
};

// The first shift brings the gain back to a level, the second divides by 32,768: sample 1,000 at
// level 16,384 gives 500. Levels above 32,768 amplify, hence the clamp.
int32_t scaled(int32_t sample, int64_t gain)
{
    return int32_t(std::clamp<int64_t>((int64_t(sample) * (gain >> 15)) >> 15, -32768, 32767));
}

// n frames at frame from, the gains moving by slope after each frame.
void applyGains(uint8_t* samples, uint32_t format, int32_t from, int32_t n, Gain gain, Gain slope)
{
    const bool stereo = soundformat::isStereo(format);
    const bool sixteen = soundformat::isSixteenBit(format);
    const int channels = stereo ? 2 : 1;
    for (int32_t f = from; f < from + n; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Mono has one channel for two gains and takes their average.
            const int64_t g = stereo ? (c == 0 ? gain.left : gain.right) : (gain.left + gain.right) / 2;
            const size_t k = size_t(f) * channels + c;
            if (sixteen) {
                store16(samples + 2 * k, int16_t(scaled(load16(samples + 2 * k), g)));
            } else {
                // 8-bit samples are unsigned about 128.
                const int32_t v = scaled(int32_t(samples[k]) - 128, g);
                samples[k] = uint8_t(std::clamp(v, -128, 127) + 128);
            }
        }
        gain.left += slope.left;
        gain.right += slope.right;
    }
}

} // namespace

// Answers the frame count at 44.1 kHz. The rate is doubled first, while frames are smallest, then
// samples are widened, then mono is copied to both sides. With a rate shift of 2, 100 frames of
// 8-bit mono grow from 100 bytes to 400 frames in 1,600 bytes. prevFrame is in the block's
// original format and is read only when the rate is doubled.
int32_t convertToOutput(uint32_t format, uint8_t* block, int32_t frames, const uint8_t* prevFrame)
{
    if ((format & soundformat::kLayoutBits) == soundformat::kOutputLayout || frames <= 0)
        return std::max(frames, 0);
    bool sixteen = soundformat::isSixteenBit(format);
    const bool stereo = soundformat::isStereo(format);
    const int channels = stereo ? 2 : 1;
    for (int shift = soundformat::rateShift(format); shift > 0; --shift) {
        // The same prevFrame serves each pass, because doubling keeps the last frame of a block
        // last.
        doubleRate(block, frames, soundformat::bytesPerFrame(format), sixteen, prevFrame);
        frames *= 2;
    }
    int32_t samples = frames * channels;
    if (!sixteen) {
        // Runs from the end because each sample grows to two bytes over those before it. Unsigned
        // 128 becomes 0, 0 becomes -32,768 and 255 becomes 32,512.
        for (int32_t k = samples - 1; k >= 0; --k)
            store16(block + 2 * size_t(k), int16_t((int32_t(block[k]) - 128) * 256));
        sixteen = true;
    }
    if (!stereo) {
        // Backwards again, since sample k spreads to positions 2k and 2k + 1.
        for (int32_t k = samples - 1; k >= 0; --k) {
            const int16_t s = load16(block + 2 * size_t(k));
            store16(block + 4 * size_t(k), s);
            store16(block + 4 * size_t(k) + 2, s);
        }
        samples *= 2;
    }
    return frames;
}

// position44 is where the block starts on the envelope's time line. Each round handles one stretch
// between two points, which must be in ascending order of position.
void applyEnvelope(
    uint32_t format, uint8_t* samples, int32_t frames44, int32_t position44, const SoundEnvelope& envelope)
{
    const int count = std::clamp(envelope.pointCount, 0, SoundEnvelope::kMostPoints);
    if (count == 0 || frames44 <= 0)
        return;
    const int shift = soundformat::rateShift(format);
    const int32_t frames = frames44 >> shift;
    int64_t pos = position44;
    int32_t done = 0;
    const auto level = [](uint16_t l) { return int64_t(l) << 15; };
    while (done < frames) {
        int k = 0;
        // k becomes the first point after pos. Where several points share a position the last of
        // them wins, which makes a sudden step in level.
        while (k < count && int64_t(envelope.points[k].position44) <= pos)
            ++k;
        // Before the first point its level holds, and from the last point on that one's does, so
        // the rest of the block takes a constant gain.
        if (k == 0 || k == count) {
            const SoundEnvelopePoint& at = envelope.points[k == 0 ? 0 : count - 1];
            const Gain constant { level(at.leftLevel), level(at.rightLevel) };
            applyGains(samples, format, done, frames - done, constant, { 0, 0 });
            return;
        }
        const SoundEnvelopePoint& p = envelope.points[k - 1];
        const SoundEnvelopePoint& q = envelope.points[k];
        // length and into count frames at the block's own rate. A span shorter than one such frame
        // gives length 0, and slopeOf then answers 0 instead of dividing by it.
        const int64_t length = (int64_t(q.position44) - p.position44) >> shift;
        const int64_t into = (pos >> shift) - (int64_t(p.position44) >> shift);
        const auto slopeOf
            = [&](uint16_t from, uint16_t to) { return length ? ((int64_t(to) - from) << 15) / length : 0; };
        const Gain slope { slopeOf(p.leftLevel, q.leftLevel), slopeOf(p.rightLevel, q.rightLevel) };
        // The start is worked out from point p each time, so a ramp crossing several blocks
        // doesn't gather rounding errors. Halfway from level 0 to 32,768 it is about 16,384.
        const Gain start { level(p.leftLevel) + slope.left * into, level(p.rightLevel) + slope.right * into };
        // At least one frame, so a segment shorter than a frame still moves on.
        const int32_t n
            = int32_t(std::clamp<int64_t>((int64_t(q.position44) - pos) >> shift, 1, frames - done));
        applyGains(samples, format, done, n, start, slope);
        done += n;
        pos += int64_t(n) << shift;
    }
}

// Volume and the four cross gains are percentages, so stereo divides by 100 twice. Volume 50 with
// 100 left to left and 0 right to left turns a left sample of 1,000 into 500. Mono uses the volume
// alone, and 8-bit samples are left as they are.
void applySoundXform(int16_t* samples, int32_t frames, uint32_t format, const SoundXform& x)
{
    if (!soundformat::isSixteenBit(format) || x == SoundXform {} || frames <= 0)
        return;
    if (!soundformat::isStereo(format)) {
        for (int32_t i = 0; i < frames; ++i)
            samples[i] = saturate16(int64_t(x.volume) * samples[i] / 100);
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t l = samples[2 * i];
        const int64_t r = samples[2 * i + 1];
        samples[2 * i] = saturate16(x.volume * (x.leftToLeft * l + x.rightToLeft * r) / 10000);
        samples[2 * i + 1] = saturate16(x.volume * (x.leftToRight * l + x.rightToRight * r) / 10000);
    }
}

// The result acts like b applied first and a after it, apart from rounding. The order matters,
// because the cross gains multiply as 2 x 2 matrices. Two volumes of 50 make 25.
SoundXform composeSoundXform(const SoundXform& a, const SoundXform& b)
{
    const auto product
        = [](int64_t p, int64_t q, int64_t r, int64_t s) { return int32_t((p * q + r * s) / 100); };
    SoundXform x;
    x.volume = int32_t(int64_t(a.volume) * b.volume / 100);
    x.leftToLeft = product(a.leftToLeft, b.leftToLeft, a.rightToLeft, b.leftToRight);
    x.rightToLeft = product(a.leftToLeft, b.rightToLeft, a.rightToLeft, b.rightToRight);
    x.leftToRight = product(a.leftToRight, b.leftToLeft, a.rightToRight, b.leftToRight);
    x.rightToRight = product(a.leftToRight, b.rightToLeft, a.rightToRight, b.rightToRight);
    return x;
}

// samples counts single values, not frames. scratch is used only for three or more blocks and must
// then hold kScratchSamples values.
void sumBlocks(int16_t* out, const int16_t* const* blocks, int count, int32_t samples, int32_t* scratch)
{
    if (samples <= 0)
        return;
    if (count <= 0) {
        std::memset(out, 0, size_t(samples) * 2);
        return;
    }
    if (count == 1) {
        std::memcpy(out, blocks[0], size_t(samples) * 2);
        return;
    }
    if (count == 2) {
        const int16_t* a = blocks[0];
        const int16_t* b = blocks[1];
        for (int32_t i = 0; i < samples; ++i)
            out[i] = saturate16(int32_t(a[i]) + b[i]);
        return;
    }
    // Summing in 32 bits and saturating once at the end makes the order of blocks irrelevant:
    // 30,000 + 30,000 - 30,000 gives 30,000, where saturating after each addition would give
    // 2,767.
    for (int32_t from = 0; from < samples; from += kScratchSamples) {
        const int32_t n = std::min(kScratchSamples, samples - from);
        const int16_t* first = blocks[0] + from;
        for (int32_t i = 0; i < n; ++i)
            scratch[i] = first[i];
        for (int b = 1; b < count; ++b) {
            const int16_t* block = blocks[b] + from;
            for (int32_t i = 0; i < n; ++i)
                scratch[i] += block[i];
        }
        for (int32_t i = 0; i < n; ++i)
            out[from + i] = saturate16(scratch[i]);
    }
}

} // namespace soundblock
