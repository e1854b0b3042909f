// media/capture/WavSamples.cpp
#include "media/capture/WavSamples.h"

#include <speex/speex_resampler.h>

namespace {

uint32_t le32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the
    // sign bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool fail(std::string* error, const char* reason)
{
    // error may be null, for a caller that only needs the false.
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool readWavSamples(const uint8_t* bytes, size_t size, WavSamples* out, std::string* error)
{
    if (size < 12 || le32(bytes) != 0x46464952u || le32(bytes + 8) != 0x45564157u)
        return fail(error, "not a RIFF WAVE file");
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t at = 12;
    // at never exceeds size here, so the unsigned subtraction cannot wrap.
    while (size - at >= 8) {
        const uint32_t id = le32(bytes + at);
        const uint32_t length = le32(bytes + at + 4);
        at += 8;
        if (length > size - at)
            return fail(error, "a chunk runs past the end of the file");
        const uint8_t* chunk = bytes + at;
        if (id == 0x20746D66u) { // "fmt "
            if (length < 16)
                return fail(error, "a format chunk too short");
            if (le16(chunk) != 1)
                return fail(error, "not PCM");
            channels = le16(chunk + 2);
            rate = le32(chunk + 4);
            bits = le16(chunk + 14);
            haveFormat = true;
        } else if (id == 0x61746164u) { // "data"
            if (!haveFormat)
                return fail(error, "data before the format");
            // The upper bound also lets rate fit the int32_t it is cast to below.
            if (bits != 16 || channels == 0 || rate == 0 || rate > 192000)
                return fail(error, "not 16-bit PCM at a sane rate");
            // Only the first channel of each whole frame is kept. Stereo has 4-byte frames, so 10
            // data bytes give the samples at 0 and 4, and the last 2 bytes are dropped.
            const size_t frameBytes = size_t(channels) * 2;
            out->sampleRate = int32_t(rate);
            out->samples.clear();
            out->samples.reserve(length / frameBytes);
            for (size_t p = 0; p + frameBytes <= length; p += frameBytes)
                out->samples.push_back(int16_t(le16(chunk + p)));
            return true;
        }
        // Chunks are padded to even lengths.
        at += length + (length & 1);
        // An odd last chunk without its pad byte puts at one past size, where the loop's
        // subtraction would wrap.
        if (at > size)
            break;
    }
    return fail(error, "no data chunk");
}

void convertWavSamples(WavSamples* wav, int32_t rate)
{
    if (wav->sampleRate == rate || wav->sampleRate <= 0 || rate <= 0 || wav->samples.empty())
        return;
    int err = 0;
    SpeexResamplerState* converter
        = speex_resampler_init(1, uint32_t(wav->sampleRate), uint32_t(rate), 5, &err);
    // A failed set-up leaves the samples and sampleRate as they were, so the two still agree.
    if (!converter || err != RESAMPLER_ERR_SUCCESS) {
        if (converter)
            speex_resampler_destroy(converter);
        return;
    }
    // 8000 samples going from 8000 to 44100 get 44100 + 64 places. made holds this capacity going
    // in and the count written coming out, which the resize below trims to.
    std::vector<int16_t> out(size_t(double(wav->samples.size()) * rate / wav->sampleRate) + 64);
    spx_uint32_t in = spx_uint32_t(wav->samples.size());
    spx_uint32_t made = spx_uint32_t(out.size());
    speex_resampler_process_int(converter, 0, wav->samples.data(), &in, out.data(), &made);
    speex_resampler_destroy(converter);
    out.resize(made);
    wav->samples = std::move(out);
    wav->sampleRate = rate;
}
