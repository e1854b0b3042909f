// media/sound/fuzz/DecodersFuzz.cpp: any bytes as a sound of each codec.
// The first byte picks the layout (stereo, 16-bit, rate) and how the
// requests are cut; the rest is the sound's data, given to every decoder
// through start (with and without recount), decodes, skips, a concealing
// decode and the sample count. Nothing may read outside the data, hang,
// or answer more samples than asked.
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDefinition.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    // An exact-size copy, so reading past the data is caught.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    static constexpr uint32_t kCodecs[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 11 };
    std::vector<uint8_t> out(size_t(4096) * 4);
    for (uint32_t codec : kCodecs) {
        SoundDefinition sound;
        sound.format = (codec << 4) | (control & 0x0F);
        sound.sampleCount = int32_t(bytes.size()) * 8;
        sound.seekSamples = control >> 6;
        sound.setData(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()));
        sound.computeSampleCount();
        std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(codec << 4);
        check(decoder != nullptr);
        decoder->start(&sound, true, (control & 0x10) != 0);
        const int32_t chunk = 1 + (control >> 4) * 61;
        for (int round = 0; round < 24; ++round) {
            const int32_t asked = round % 5 == 3 ? chunk * 40 : chunk;
            const int32_t got
                = decoder->decode(round % 4 == 1 ? nullptr : out.data(), std::min<int32_t>(asked, 4096));
            check(got >= 0 && got <= std::min<int32_t>(asked, 4096));
            decoder->state();
        }
        const int32_t concealed = decoder->decodeConcealing(out.data(), 320);
        check(concealed >= 0 && concealed <= 320);
        decoder->shortDecodeNotice(&sound);
        decoder->start(&sound, true, false);
        check(decoder->decode(nullptr, 100000) >= 0);
    }
    return 0;
}
