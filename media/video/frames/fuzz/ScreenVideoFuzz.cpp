// media/video/frames/fuzz/ScreenVideoFuzz.cpp
//
// Fuzz target of screen video: the input is split into frames at a length
// prefix of two bytes each, and every frame goes to one decoder of each
// version (its first byte's codec id forced to 3, then 6) and is painted
// into a bitmap of the frame's image size; the same bytes after the first
// are asked whether they are a timeline key frame of each version.
#include "media/video/frames/ScreenVideoDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScreenVideoDecoder version1, version2;
    std::vector<uint32_t> pixels;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size - at - 2, size_t(data[at]) << 8 | data[at + 1]);
        // A copy of exactly the frame's length, so that any read past it
        // is caught.
        std::vector<uint8_t> frame(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        if (!frame.empty()) {
            const std::vector<uint8_t> timeline(frame.begin() + 1, frame.end());
            ScreenVideoDecoder::isTimelineKeyFrame(timeline.data(), int32_t(timeline.size()), 3);
            ScreenVideoDecoder::isTimelineKeyFrame(timeline.data(), int32_t(timeline.size()), 6);
        }
        for (ScreenVideoDecoder* decoder : { &version1, &version2 }) {
            if (!frame.empty())
                frame[0] = uint8_t((frame[0] & 0xF0) | (decoder == &version1 ? 3 : 6));
            if (!decoder->decode(nullptr, frame.data(), int32_t(frame.size()), false))
                continue;
            pixels.assign(size_t(decoder->imageWidth()) * size_t(decoder->imageHeight()), 0);
            PixelTarget target;
            target.width = uint32_t(decoder->imageWidth());
            target.rows = uint32_t(decoder->imageHeight());
            target.rowBytes = decoder->imageWidth() * 4;
            target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
            decoder->paintInto(target);
        }
    }
    return 0;
}
