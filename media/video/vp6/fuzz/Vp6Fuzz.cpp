// media/video/vp6/fuzz/Vp6Fuzz.cpp
//
// Fuzz target of the VP6 decoder: the input is split into frames at a
// length prefix of two bytes each; every frame is probed by one decoder,
// and (up to 640 x 480) decoded and fetched as a 16 x 16 crop by another,
// which a third, luma-only decoder's picture is attached to as alpha.
#include "media/video/vp6/Vp6Decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VideoCodecContext* colour = vp6CreateDecoder();
    VideoCodecContext* alpha = vp6CreateDecoder();
    VideoCodecContext* probe = vp6CreateDecoder();
    if (!colour || !alpha || !probe)
        std::abort();
    std::vector<uint32_t> pixels;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size - at - 2, size_t(data[at]) << 8 | data[at + 1]);
        // A copy of exactly the frame's length, so that any read past it
        // is caught.
        std::vector<uint8_t> frame(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        int32_t w = 0, h = 0;
        // Pictures past 640 x 480 are only probed: decoding one of up to
        // 4080 x 4080 pixels takes the fuzzer's time and finds nothing the
        // small ones do not.
        if (vp6ProbeHeader(probe, frame.data(), int32_t(frame.size()), &w, &h) == 0
            && int64_t(w) * h > 640 * 480)
            continue;
        vp6Decode(colour, frame.data(), int32_t(frame.size()));
        vp6Decode(alpha, frame.data(), int32_t(frame.size()));
        if (vp6GetFrame(alpha, nullptr, 16, 16, nullptr, nullptr) == 0)
            vp6AttachAlpha(colour, alpha);
        PixelTarget target;
        target.width = 16;
        target.rows = 16;
        target.rowBytes = 64;
        pixels.assign(256, 0);
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        vp6GetFrame(colour, &target, 16, 16, nullptr, nullptr);
        vp6AttachAlpha(colour, nullptr);
    }
    vp6DestroyDecoder(probe);
    vp6DestroyDecoder(alpha);
    vp6DestroyDecoder(colour);
    return 0;
}
