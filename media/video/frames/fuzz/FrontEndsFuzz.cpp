// media/video/frames/fuzz/FrontEndsFuzz.cpp
//
// Fuzz target of the Sorenson and VP6 front-ends: the input is split into
// frames at a length prefix of two bytes each; the first byte of a frame
// picks the message type and the path (message or timeline data, with or
// without a bitmap), the rest is the payload. Pictures probed past
// 640 x 480 are skipped: their size is all they would add.
#include "media/video/frames/VideoDecoders.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool tooLarge(VideoCodecContext* h263, VideoCodecContext* vp6, const std::vector<uint8_t>& payload)
{
    int32_t type = 0, w = 0, h = 0;
    for (size_t skip = 0; skip < 6 && skip < payload.size(); ++skip) {
        const uint8_t* p = payload.data() + skip;
        const int32_t n = int32_t(payload.size() - skip);
        if (h263ProbeHeader(h263, p, n, &type, &w, &h) == 0 && int64_t(w) * h > 640 * 480)
            return true;
        if (vp6ProbeHeader(vp6, p, n, &w, &h) == 0 && int64_t(w) * h > 640 * 480)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VideoCodecContext* h263Probe = h263CreateDecoder(16, 16);
    VideoCodecContext* vp6Probe = vp6CreateDecoder();
    if (!h263Probe || !vp6Probe)
        std::abort();
    SorensonVideoDecoder sorenson;
    VP6VideoDecoder vp6;
    SBitmapCore core;
    VideoDefinition definition;
    definition.widthTwips = 320 * 20;
    definition.heightTwips = 240 * 20;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size - at - 2, size_t(data[at]) << 8 | data[at + 1]);
        if (length == 0)
            break;
        const uint8_t choice = data[at + 2];
        VideoMessage message;
        message.type = (choice & 1) ? 41 : 9;
        message.payload.assign(data + at + 3, data + at + 2 + length);
        at += 2 + length;
        if (tooLarge(h263Probe, vp6Probe, message.payload))
            continue;
        SBitmapCore* target = (choice & 2) ? &core : nullptr;
        definition.deblocking = (choice >> 4) & 7;
        definition.codecId = (choice & 8) ? 5 : 4;
        const int32_t n = int32_t(message.payload.size());
        if (choice & 4) {
            sorenson.decodeMessage(target, &definition, message, (choice & 0x80) != 0);
            sorenson.decodeData(target, &definition, message.payload.data(), n);
        } else {
            vp6.decodeMessage(target, &definition, message, (choice & 0x80) != 0);
            vp6.decodeData(target, &definition, message.payload.data(), n);
        }
    }
    h263DestroyDecoder(h263Probe);
    vp6DestroyDecoder(vp6Probe);
    return 0;
}
