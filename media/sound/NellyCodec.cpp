// media/sound/NellyCodec.cpp
#include "media/sound/NellyCodec.h"

#include "media/sound/NellyAllocator.h"
#include "media/sound/NellyTables.h"
#include "media/sound/NellyTransform.h"
#include "platform/ios/ElapsedMillis.h"
#include "player/core/base/TRandomFast.h"

#include <cmath>
#include <cstring>
#include <new>

struct NellyHandle {
    static constexpr uint64_t kMagic = 0xFACE;
    static constexpr uint8_t kEncoder = 10;
    static constexpr uint8_t kDecoder = 11;

    uint64_t magic = 0;
    uint8_t kind = 0;
    // The transform's state between 128-sample halves. It starts as zeros, as if silence came
    // before the sound, and carries from frame to frame, so each sound needs its own handle and
    // its frames in order.
    float overlap[64] {};
};

namespace {

using namespace nelly;

constexpr float kNoiseAmplitude = 0.7071f;

// Writes *out only on success; on an error the caller's pointer keeps its old value.
int create(NellyHandle** out, uint8_t kind)
{
    if (!out)
        return nellyerror::kNullArgument;
    NellyHandle* handle = new (std::nothrow) NellyHandle;
    if (!handle)
        return nellyerror::kNoMemory;
    handle->magic = NellyHandle::kMagic;
    handle->kind = kind;
    *out = handle;
    return nellyerror::kOk;
}

int destroy(NellyHandle** pointer, uint8_t kind, int wrongKind)
{
    // A successful destroy nulls the caller's pointer, so a second call through the same variable
    // ends here with kNullArgument.
    if (!pointer || !*pointer)
        return nellyerror::kNullArgument;
    NellyHandle* handle = *pointer;
    if (handle->magic != NellyHandle::kMagic)
        return nellyerror::kBadHandle;
    if (handle->kind != kind)
        return wrongKind;
    // Cleared first, so a stale pointer to the freed handle fails the
    // magic check rather than passing it.
    handle->magic = 0;
    handle->kind = 0;
    delete handle;
    *pointer = nullptr;
    return nellyerror::kOk;
}

// Runs before any bit or sample is touched, so a refused call leaves the stream and the overlap as
// they were. Both directions' positions are tested whichever way the call goes: an encoder also
// needs a valid readPos and readBit.
int check(const NellyHandle* handle, const NellyStream* stream, uint8_t kind, int wrongKind)
{
    if (!handle || handle->magic != NellyHandle::kMagic)
        return nellyerror::kBadHandle;
    if (handle->kind != kind)
        return wrongKind;
    if (!stream)
        return nellyerror::kNullArgument;
    if (!stream->bits)
        return nellyerror::kNoBits;
    if (!stream->pcm)
        return nellyerror::kNoPcm;
    // With an unsigned position this also refuses a length of 0.
    if (stream->readPos >= stream->length)
        return nellyerror::kBadReadPos;
    if (stream->writePos >= stream->length)
        return nellyerror::kBadWritePos;
    if (stream->readBit > 7)
        return nellyerror::kBadReadBit;
    if (stream->writeBit > 7)
        return nellyerror::kBadWriteBit;
    return nellyerror::kOk;
}

// n <= 8 bits at the write position; a byte is overwritten when the
// position is at its bit 0.
void writeBits(NellyStream& s, uint32_t value, int n)
{
    value &= (1u << n) - 1;
    int done = 0;
    while (done < n) {
        const int room = 8 - s.writeBit;
        const int take = n - done < room ? n - done : room;
        // The low bits go out first. Writing 22 (binary 10110) in 5 bits at writeBit 6 puts its
        // low two bits, 10, at the top of this byte, then the remaining 101 at the bottom of the
        // next.
        const uint8_t part = uint8_t(((value >> done) & ((1u << take) - 1)) << s.writeBit);
        uint8_t& byte = s.bits[s.writePos];
        // Overwriting at bit 0 means the buffer needs no clearing beforehand. A write that starts
        // in mid-byte relies on the bits from writeBit up being zero, which earlier writes here
        // leave them.
        byte = s.writeBit == 0 ? part : uint8_t(byte | part);
        done += take;
        s.writeBit = uint8_t(s.writeBit + take);
        if (s.writeBit == 8) {
            s.writeBit = 0;
            if (++s.writePos >= s.length)
                s.writePos = 0;
        }
    }
}

// The mirror of writeBits: the first bits read become the lowest of the value, and the position
// wraps at length in the same way.
uint32_t readBits(NellyStream& s, int n)
{
    uint32_t value = 0;
    int done = 0;
    while (done < n) {
        const int room = 8 - s.readBit;
        const int take = n - done < room ? n - done : room;
        value |= ((uint32_t(s.bits[s.readPos]) >> s.readBit) & ((1u << take) - 1)) << done;
        done += take;
        s.readBit = uint8_t(s.readBit + take);
        if (s.readBit == 8) {
            s.readBit = 0;
            if (++s.readPos >= s.length)
                s.readPos = 0;
        }
    }
    return value;
}

void writePadding(NellyStream& s, int bits)
{
    for (; bits > 0; bits -= 8)
        writeBits(s, 0, bits < 8 ? bits : 8);
}

// Must consume exactly what writePadding wrote, for example 8 + 8 + 3 bits for a padding of 19, or
// the next half would be read from the wrong bit.
void skipPadding(NellyStream& s, int bits)
{
    for (; bits > 0; bits -= 8)
        readBits(s, bits < 8 ? bits : 8);
}

int16_t toSample(float v)
{
    // Only NaN differs from itself. It would fail both range tests below and reach the cast, which
    // is undefined for it as for values out of range.
    if (!(v == v))
        return 0;
    if (v > 32767.0f)
        return 32767;
    if (v < -32768.0f)
        return -32768;
    return int16_t(v);
}

// Every coefficient's level from its band's.
void spreadLevels(const float* bandLevels, float* levels)
{
    for (int b = 0; b < kBands; ++b)
        for (int j = kBandStarts[b]; j < kBandStarts[b + 1]; ++j)
            levels[j] = bandLevels[b];
}

// Scans the whole table, so the entries need no order; the strict comparison keeps the lower index
// on a tie.
template <size_t N> int nearestIndex(const int16_t (&table)[N], double target)
{
    int best = 0;
    double bestDistance = (table[0] - target) * (table[0] - target);
    for (size_t i = 1; i < N; ++i) {
        const double d = (table[i] - target) * (table[i] - target);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// The index of the nearest of a quantiser's ascending entries; the lower
// one on a tie.
int quantise(float value, int bits)
{
    // The quantisers lie end to end: the one for n bits has 2^n entries starting at index 2^n - 1,
    // so 2 bits use entries 3 to 6 and 3 bits start at 7.
    const float* entries = kDequantisation + (1 << bits) - 1;
    int low = 0;
    int high = (1 << bits) - 1;
    // Narrows to two neighbouring entries. The end entries are never compared here, so a value
    // beyond either end finishes beside that end and the last line picks the outermost entry.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        if (value < entries[mid])
            high = mid;
        else
            low = mid;
    }
    return value - entries[low] <= entries[high] - value ? low : high;
}

} // namespace

namespace NellyEncoder {

int create(NellyHandle** out)
{
    // The leading :: reaches the shared two-argument create; the bare name would find this
    // function instead.
    return ::create(out, NellyHandle::kEncoder);
}

int destroy(NellyHandle** handle)
{
    return ::destroy(handle, NellyHandle::kEncoder, nellyerror::kWrongKind);
}

// Advances the write position by 6 + 22 * 5 + 2 * 198 = 512 bits, so writeBit ends where it began.
int encodeFrame(NellyHandle* handle, NellyStream* stream)
{
    if (const int error = check(handle, stream, NellyHandle::kEncoder, nellyerror::kWrongKind))
        return error;
    NellyStream& s = *stream;

    // 1. Both halves through the transform.
    float samples[kBlockSamples];
    for (int i = 0; i < kBlockSamples; ++i)
        samples[i] = s.pcm[i];
    float coefficients[2][kHalfSamples];
    // The halves must go through in time order, since the first leaves in overlap what the second
    // folds in, and the second does the same for the next frame.
    forwardTransform(samples, coefficients[0], handle->overlap);
    forwardTransform(samples + kHalfSamples, coefficients[1], handle->overlap);

    // 2.-3. Band levels, quantised as first value and deltas.
    float bandLevels[kBands];
    double running = 0;
    for (int b = 0; b < kBands; ++b) {
        const int start = kBandStarts[b];
        const int size = kBandStarts[b + 1] - start;
        double energy = 0;
        for (int j = start; j < start + size; ++j)
            energy += double(coefficients[0][j]) * coefficients[0][j]
                + double(coefficients[1][j]) * coefficients[1][j];
        energy /= 2.0 * size;
        // The level is log2 of the band's mean square over both halves, in steps of 1/1024: a mean
        // square of 4096 gives 12 * 1024 = 12288. The floor of 1 keeps silence at level 0 instead
        // of minus infinity.
        const double level = std::floor(std::log2(energy > 1 ? energy : 1) * 1024 + 0.5);
        if (b == 0) {
            const int index = nearestIndex(kFirstBandExponents, level);
            writeBits(s, uint32_t(index), kFirstBandBits);
            running = kFirstBandExponents[index];
        } else {
            // The delta is taken from the quantised running level, the one the decoder will hold,
            // so rounding errors do not add up from band to band.
            const int index = nearestIndex(kDeltaExponents, level - running);
            writeBits(s, uint32_t(index), kDeltaBits);
            running += kDeltaExponents[index];
        }
        bandLevels[b] = float(running);
    }

    // 4.-5. The allocation both sides compute from the quantised levels.
    float levels[kCodedCoefficients];
    spreadLevels(bandLevels, levels);
    int bits[kCodedCoefficients];
    int padding = 0;
    // Works from the quantised levels because the decoder has no others; exact ones could give
    // different bit counts and put the two sides out of step.
    NellyAllocator::allocate(levels, kHalfBits, bits, &padding);

    // 6. Each half's coefficients, then its padding.
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < kCodedCoefficients; ++j) {
            if (bits[j] <= 0)
                continue;
            // Levels measure power, so halving the exponent gives amplitude: level 12288 is 2^6 =
            // 64, the root of 4096. Dividing by it lets one set of quantisers serve loud and quiet
            // bands.
            const float inverseAmplitude = 1.0f / std::exp2(levels[j] / 2048.0f);
            writeBits(s, uint32_t(quantise(coefficients[half][j] * inverseAmplitude, bits[j])), bits[j]);
        }
        writePadding(s, padding);
    }
    return nellyerror::kOk;
}

} // namespace NellyEncoder

namespace NellyDecoder {

int create(NellyHandle** out)
{
    return ::create(out, NellyHandle::kDecoder);
}

int destroy(NellyHandle** handle)
{
    return ::destroy(handle, NellyHandle::kDecoder, nellyerror::kWrongKind);
}

// Moves the read position by one 512-bit frame. An encoder's handle gets kNotDecoder here, though
// destroy answers kWrongKind for the same mistake.
int decodeFrame(NellyHandle* handle, NellyStream* stream)
{
    if (const int error = check(handle, stream, NellyHandle::kDecoder, nellyerror::kNotDecoder))
        return error;
    NellyStream& s = *stream;

    // 1.-2. Band exponents, then each coefficient's level and amplitude.
    float bandLevels[kBands];
    int32_t exponent = kFirstBandExponents[readBits(s, kFirstBandBits)];
    bandLevels[0] = float(exponent);
    for (int b = 1; b < kBands; ++b) {
        exponent += kDeltaExponents[readBits(s, kDeltaBits)];
        bandLevels[b] = float(exponent);
    }
    float levels[kCodedCoefficients];
    spreadLevels(bandLevels, levels);
    float amplitudes[kCodedCoefficients];
    for (int j = 0; j < kCodedCoefficients; ++j)
        amplitudes[j] = std::exp2(levels[j] / 2048.0f);

    // 3. The allocation.
    int bits[kCodedCoefficients];
    int padding = 0;
    NellyAllocator::allocate(levels, kHalfBits, bits, &padding);

    // 4.-5. Each half: coefficients (noise where none were sent), padding
    // skipped, the inverse transform, and samples saturated.
    for (int half = 0; half < 2; ++half) {
        // Only the coded coefficients are filled in below; the zeros stand for those at the top,
        // which the stream does not carry.
        float coefficients[kHalfSamples] {};
        for (int j = 0; j < kCodedCoefficients; ++j) {
            if (bits[j] == 0) {
                // Nothing is read for these coefficients, just as the encoder wrote nothing. They
                // get their band's amplitude times 0.7071 with a clock-derived sign, so the band
                // is not left empty.
                const bool negative = integerNoiseHash(getElapsedMillis()) < 16385;
                coefficients[j] = amplitudes[j] * (negative ? -kNoiseAmplitude : kNoiseAmplitude);
            } else {
                const uint32_t q = readBits(s, bits[j]);
                // readBits returns less than 2^bits, so the index stays inside that quantiser: 3
                // bits holding 5 give entry 7 + 5 = 12.
                coefficients[j] = amplitudes[j] * kDequantisation[(1 << bits[j]) - 1 + q];
            }
        }
        skipPadding(s, padding);
        float out[kHalfSamples];
        // Each output half joins this block with the one before, so decoded audio runs 128 samples
        // behind what was encoded.
        inverseTransform(coefficients, out, handle->overlap);
        for (int i = 0; i < kHalfSamples; ++i)
            s.pcm[half * kHalfSamples + i] = toSample(out[i]);
    }
    s.samplesOut = kBlockSamples;
    return nellyerror::kOk;
}

} // namespace NellyDecoder
