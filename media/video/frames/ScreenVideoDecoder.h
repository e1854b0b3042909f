// media/video/frames/ScreenVideoDecoder.h
//
// ScreenVideoDecoder: decodes screen video (codec ids 3 and 6) from
// timeline frames and video messages with the block grid of
// ScreenVideoCodec, decompressing with zlib, and paints the blocks into a
// 32-bit bitmap: its pictures never go to a GPU surface or a texture.
#pragma once

#include "media/video/ScreenVideoCodec.h"
#include "media/video/frames/VideoFrameSource.h"

#include <cstdint>

class SBitmapCore;

class ScreenVideoDecoder final : public VideoFrameSource, public ScreenVideoCodec {
public:
    // With a node the decoder is that node's frame source.
    explicit ScreenVideoDecoder(CorePlayer* player = nullptr, SObject* node = nullptr);
    ~ScreenVideoDecoder() override = default;

    // 3 for variant 0 (version 1), 6 for variant 1 (version 2), else -1.
    int32_t codecId(int32_t variant) const override;
    // As node's frame source: the blocks are painted into the node's
    // 32-bit bitmap; there are no planes to sample.
    bool decodeMessage(
        SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly) override;
    bool decodeData(SObject* node, const uint8_t* data, int32_t length) override;
    // A timeline frame of node's stream (no video byte) is a key frame
    // when it renews every block.
    bool isKeyFrame(SObject* node, const uint8_t* data, int32_t length) override;
    VideoCodecContext* codecContext() const override { return nullptr; }
    // A frame with its video byte: its frame type is 1.
    static bool isKeyFrame(const uint8_t* data, int32_t length);
    // A timeline frame of version (kVersion1 or kVersion2) whose blocks
    // all carry new pixels of their own (none empty, primed or in
    // difference rows).
    static bool isTimelineKeyFrame(const uint8_t* data, int32_t length, int32_t version);

    // zlib's uncompress; an empty source succeeds and writes nothing.
    bool decompress(uint8_t* destination, int32_t* destinationLength, const uint8_t* source,
        int32_t sourceLength) override;

    // One frame (payload byte 0 is the video byte). With a core, the core
    // is set up at the image's size (format 5) and, unless decodeOnly,
    // painted. False for a frame that is refused or damaged: a damaged
    // frame keeps the blocks it decoded and leaves the core as it was.
    bool decode(SBitmapCore* core, const uint8_t* payload, int32_t length, bool decodeOnly);
    int32_t framesDecoded() const { return m_framesDecoded; }

private:
    int32_t m_framesDecoded = 0;
};
