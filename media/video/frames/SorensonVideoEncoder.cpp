// media/video/frames/SorensonVideoEncoder.cpp
#include "media/video/frames/SorensonVideoEncoder.h"

#include "media/video/frames/VideoCodecTables.h"
#include "media/video/h263/H263Encoder.h"
#include "media/video/h263/H263Errors.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/ElapsedMillis.h"

namespace {

// Adding 15 and clearing the low four bits gives the next multiple of 16: 180 becomes 192, and 176
// stays 176.
int32_t roundUp16(int32_t v)
{
    return (v + 15) & ~15;
}

} // namespace

SorensonVideoEncoder::~SorensonVideoEncoder()
{
    // The encoder goes before the shared tables are given back.
    h263DestroyEncoder(m_handle);
    if (m_holdsTables)
        releaseH263EncoderTables();
}

bool SorensonVideoEncoder::setUp(const VideoFrameRecord& frame)
{
    // Recorded before anything can fail, so a size whose encoder could not be created is not tried
    // again for every frame; encodeFrame calls here only when the size or pixel depth changes.
    m_lastWidth = frame.width;
    m_lastHeight = frame.height;
    m_lastBytesPerPixel = frame.bytesPerPixel;
    if (m_handle) {
        h263DestroyEncoder(m_handle);
        m_handle = nullptr;
        m_output.clear();
    } else if (!m_holdsTables) {
        m_holdsTables = acquireH263EncoderTables();
    }
    m_handle = h263CreateEncoder(frame.width, frame.height);
    // A new encoder has no earlier picture to predict from, so the counter restarts and the next
    // picture is a key picture.
    m_frameCounter = 0;
    if (!m_handle)
        return false;
    H263EncoderParams params;
    h263GetEncoderParams(m_handle, &params);
    params.noMotionSearch = 1;
    params.deblocking = 0;
    params.disposableRun = 1;
    params.frameDropping = 0;
    params.quality = 0;
    params.keyQuantiser = 1;
    h263SetEncoderParams(m_handle, &params);
    // Four bytes for each pixel of the picture rounded up to multiples of 16, plus 1024: 320 x 240
    // gives 307200 + 1024 = 308224. encodeFrame passes this size on as the room for output.
    m_output.assign(size_t(roundUp16(frame.width)) * size_t(roundUp16(frame.height)) * 4 + 1024, 0);
    const bool wide = frame.bytesPerPixel == 4;
    m_source.format = wide ? PixelTarget::kFormat32 : PixelTarget::kFormat24;
    m_source.width = uint32_t(frame.width);
    m_source.rows = uint32_t(frame.height);
    // Source rows are packed with no padding between them.
    m_source.rowBytes = (wide ? 4 : 3) * frame.width;
    return true;
}

std::unique_ptr<MediaMessageBuffer> SorensonVideoEncoder::encodeFrame(
    const VideoFrameRecord& frame, int32_t* stillness)
{
    if (!frame.pixels || !frame.settings || frame.width <= 0 || frame.height <= 0)
        return nullptr;
    if (frame.width != m_lastWidth || frame.height != m_lastHeight
        || frame.bytesPerPixel != m_lastBytesPerPixel)
        setUp(frame);
    // Catches a failed setUp, whose result is not looked at above, and also later frames of the
    // same size.
    if (m_output.empty() || !m_handle) {
        if (stillness)
            *stillness = 0;
        return nullptr;
    }

    const VideoEncoderSettings& settings = *frame.settings;
    // Exactly one of the two controls is active. A positive quality fixes the quality and clears
    // the byte budget; otherwise the bandwidth is divided over the frames, so 15000 at 15 frames a
    // second allows 1000 for each picture.
    if (settings.bandwidth != m_lastBandwidth || settings.quality != m_lastQuality) {
        m_lastBandwidth = settings.bandwidth;
        m_lastQuality = settings.quality;
        if (settings.quality <= 0) {
            m_bytesPerPicture
                = frame.frameRate > 0 ? int32_t(float(settings.bandwidth) / frame.frameRate) : 0;
            m_quality = 0;
        } else {
            m_bytesPerPicture = 0;
            m_quality = settings.quality;
        }
    }

    // Read before the counter moves on: with an interval of 3 it runs 0, 1, 2, 0, and pictures 1,
    // 4 and 7 are key pictures.
    const bool key = m_frameCounter == 0;
    // An interval of 0 never wraps (only the first picture is key); -1
    // wraps at every picture.
    m_frameCounter = settings.keyFrameInterval == 0 ? m_frameCounter + 1
                                                    : (m_frameCounter + 1)
            % uint64_t(int64_t(settings.keyFrameInterval < 0 ? 1 : settings.keyFrameInterval));

    // A copy, so that m_source does not keep a pointer to pixels that belong to the caller's
    // frame.
    PixelTarget source = m_source;
    source.pixels = const_cast<uint8_t*>(frame.pixels);
    source.bottomUp = frame.bottomUp;
    // Goes in as the room in m_output and comes back as the length of the coded picture.
    uint32_t size = uint32_t(m_output.size());
    uint32_t still = 0;
    int32_t pictureType = -1;
    const int32_t result = h263EncodeFrame(m_handle, &source, key, uint32_t(std::max(0, m_bytesPerPicture)),
        m_quality, m_output.data(), &size, &still, frame.frameRate, &pictureType);
    if (result != kH263Ok)
        size = 0;
    // A picture that produced no bytes leaves the last known stillness in place, and that is what
    // the caller gets.
    if (size != 0)
        m_lastStillness = int32_t(still);
    if (stillness)
        *stillness = m_lastStillness;

    // With both a bandwidth and a quality set, the quality drives the encoder and the bandwidth
    // acts as a ceiling on the measured rate.
    if (settings.bandwidth >= 1 && settings.quality >= 1) {
        double frameRate = 0, dataRate = 0;
        m_history.rates(&frameRate, &dataRate);
        if (dataRate > double(settings.bandwidth)) {
            // The picture is thrown away after encoding and enters the history as 0 bytes, which
            // lets the measured rate fall. Later pictures could depend on the dropped one, so the
            // counter is reset to make the next a key picture.
            m_history.record(0, frame.frameRate);
            m_frameCounter = 0;
            return nullptr;
        }
        m_history.record(size, frame.frameRate);
    } else {
        m_history.clear();
    }

    // The video byte: the picture's frame type in the high nibble, the
    // codec's id in the low one.
    uint8_t videoByte = 0x02;
    switch (pictureType) {
    case 0:
        videoByte = 0x12;
        break;
    case 1:
        videoByte = 0x22;
        break;
    case 2:
        videoByte = 0x32;
        break;
    default:
        break;
    }
    // The size field holds 24 bits: a picture it cannot describe is
    // dropped rather than sent cut short.
    if (size >= 0xFFFFFFu)
        return nullptr;
    // One byte more than the picture, for the video byte. The size is at most 0xFFFFFE here, so
    // the sum still fits 24 bits; a size of 0 gives a message holding the video byte alone.
    auto message = std::make_unique<MediaMessageBuffer>(size + 1);
    message->setType(VideoMessage::kTypeVideo);
    message->setTimestamp(uint32_t(getElapsedMillis()));
    message->setDataSize(size + 1);
    message->payload()[0] = videoByte;
    std::copy(m_output.begin(), m_output.begin() + size, message->payload() + 1);
    return message;
}
