// media/video/frames/VideoDecoders.h
//
// The software front-ends of the Sorenson H.263 (codec id 2) and VP6
// (codec ids 4 and 5) decoders for timeline video and video messages. Each
// unpacks the payload, keeps its codec handle sized to the pictures, passes
// the Video's deblocking setting to the codec, and decodes each picture
// into a 32-bit bitmap (set up at the picture's size), or into the handle
// alone when there is no bitmap or only decoding is asked for. As frame
// sources of a Video node they decode into the handle and let the frame
// source's targets decide where the picture goes.
#pragma once

#include "media/video/frames/SorensonVideoEncoder.h"
#include "media/video/frames/VideoFrameSource.h"
#include "runtime/gc/OOMListener.h"

#include <cstdint>

class SBitmapCore;
struct VideoCodecContext;

// What a Video node's definition gives its decoder.
struct VideoDefinition {
    int32_t codecId = 0;
    // 0 the decoder's choice, 1 off, 2 to 7 on.
    int32_t deblocking = 0;
    int32_t widthTwips = 0;
    int32_t heightTwips = 0;
};

class SorensonVideoDecoder final : public VideoFrameSource, public VHgc::OOMListener {
public:
    // With a node the decoder is that node's frame source.
    explicit SorensonVideoDecoder(CorePlayer* player = nullptr, SObject* node = nullptr);
    ~SorensonVideoDecoder() override;

    int32_t codecId(int32_t variant) const override { return variant == 0 ? 2 : -1; }
    static const char* describe() { return "Software,Sorenson,Sorenson,,"; }
    bool describe(std::string* text) const override;

    // As node's frame source.
    bool decodeMessage(
        SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly) override;
    bool decodeData(SObject* node, const uint8_t* data, int32_t length) override;
    bool isKeyFrame(SObject* node, const uint8_t* data, int32_t length) override;

    // A video message: the payload after its video byte; a frame type of
    // 0 is refused.
    bool decodeMessage(
        SBitmapCore* core, const VideoDefinition* definition, const VideoMessage& message, bool decodeOnly);
    // A timeline frame's codec data.
    bool decodeData(
        SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data, int32_t length);
    bool decodePicture(SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data,
        int32_t length, bool decodeOnly);
    bool isKeyFrame(const uint8_t* data, int32_t length);
    VideoCodecContext* codecContext() const override { return m_handle; }
    int32_t framesDecoded() const { return m_framesDecoded; }
    // Handles made since construction (the first included).
    int32_t handlesMade() const { return m_handlesMade; }

    void memoryStatusChange(VHgc::MemoryStatus oldStatus, VHgc::MemoryStatus newStatus) override;

private:
    void createHandle(int32_t width, int32_t height);
    void destroyHandle();

    VideoCodecContext* m_handle = nullptr;
    int32_t m_framesDecoded = 0;
    int32_t m_handlesMade = 0;
    bool m_listening = false;
};

class VP6VideoDecoder final : public VideoFrameSource {
public:
    // With a node the decoder is that node's frame source.
    explicit VP6VideoDecoder(CorePlayer* player = nullptr, SObject* node = nullptr);
    ~VP6VideoDecoder() override;

    int32_t codecId(int32_t variant) const override { return variant == 0 ? 4 : variant == 1 ? 5 : -1; }
    static const char* describe() { return "Software,VP6,On2,,"; }
    bool describe(std::string* text) const override;

    // As node's frame source.
    bool decodeMessage(
        SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly) override;
    bool decodeData(SObject* node, const uint8_t* data, int32_t length) override;
    bool isKeyFrame(SObject* node, const uint8_t* data, int32_t length) override;

    // Type 9 (or 41, 9 with bit 5 set); payload byte 1 is the adjustment
    // byte, the frame (or the alpha layout) follows.
    bool decodeMessage(
        SBitmapCore* core, const VideoDefinition* definition, const VideoMessage& message, bool decodeOnly);
    // A timeline frame, shown at the definition's size without probing.
    bool decodeData(
        SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data, int32_t length);
    bool decodeFrame(SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data,
        int32_t length, bool hasAlpha, bool decodeOnly);
    bool isKeyFrame(const uint8_t* data, int32_t length) const;
    VideoCodecContext* codecContext() const override { return m_colour; }
    VideoCodecContext* alphaContext() const { return m_alpha; }
    int32_t pictureWidth() const { return m_pictureWidth; }
    int32_t pictureHeight() const { return m_pictureHeight; }
    int32_t framesDecoded() const { return m_framesDecoded; }

private:
    // The colour picture's planes, with the alpha picture's luma when one
    // is attached.
    bool picturePlanes(PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride,
        int32_t* alphaStride) const override;
    bool adjustmentKnown() const { return m_horizontalAdjustment >= 0 || m_verticalAdjustment >= 0; }

    VideoCodecContext* m_colour = nullptr;
    VideoCodecContext* m_alpha = nullptr;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    int32_t m_horizontalAdjustment = -1;
    int32_t m_verticalAdjustment = -1;
    // 2 undecided, 1 two or more processors, 0 one.
    int32_t m_processorMode = 2;
    int32_t m_framesDecoded = 0;
};

// What node's character gives its decoder: codec id, deblocking setting
// and size.
VideoDefinition videoDefinitionOf(SObject* node);

// The node's bitmap set up as 32-bit pixels of width x height (kept when
// it already is); false when it cannot hold them.
bool prepareVideoBitmap(SBitmapCore* core, int32_t width, int32_t height);
