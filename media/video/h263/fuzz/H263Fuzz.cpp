// media/video/h263/fuzz/H263Fuzz.cpp
//
// libFuzzer target of the Sorenson H.263 decoder: the input's first byte
// picks the decoder size (a fixed source format's or an explicit one) and
// the deblocking mode, the rest is split at 0xFF 0xD9 pairs into pictures
// decoded one after another by the same decoder, so P pictures meet the
// reference earlier ones left. A crash, a sanitizer report or a hang is a
// fault; any result code is fine. The header probe reads each picture too.
//
// Fuzz build (scripts/fuzz.sh): target H263Fuzz.
// Seeds: media/video/h263/fuzz/H263/seeds (pictures of the test fixtures).
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263QuantTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Size {
    int32_t width, height;
};
constexpr Size kSizes[] = { { 176, 144 }, { 320, 240 }, { 352, 288 }, { 100, 75 }, { 128, 96 }, { 160, 120 },
    { 16, 16 }, { 33, 17 } };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Size decoderSize = kSizes[data[0] & 7];
    h263AcquireDequantTable();
    VideoCodecContext* handle = h263CreateDecoder(decoderSize.width, decoderSize.height);
    const H263DecoderOption option { kH263OptionDeblocking, (data[0] >> 3) % 3 };
    h263SetDecoderOption(handle, &option);
    std::vector<uint32_t> pixels(size_t(decoderSize.width) * size_t(decoderSize.height));
    const PixelTarget target { PixelTarget::kFormat32, uint32_t(decoderSize.width),
        uint32_t(decoderSize.height), 0, decoderSize.width * 4, reinterpret_cast<uint8_t*>(pixels.data()) };
    size_t start = 1;
    for (size_t at = 1; at <= size; ++at) {
        const bool end = at == size || (at + 1 < size && data[at] == 0xFF && data[at + 1] == 0xD9);
        if (!end)
            continue;
        // Each picture in its own buffer, so reads past its end are caught.
        const std::vector<uint8_t> picture(data + start, data + at);
        int32_t type = 0, width = 0, height = 0;
        h263ProbeHeader(handle, picture.data(), int32_t(picture.size()), &type, &width, &height);
        h263Decode(handle, picture.data(), int32_t(picture.size()), &target);
        start = at + 2;
        ++at;
    }
    h263DestroyDecoder(handle);
    h263ReleaseDequantTable();
    return 0;
}
