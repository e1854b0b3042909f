// media/video/frames/ScreenVideoDecoder.cpp
#include "media/video/frames/ScreenVideoDecoder.h"

#include "media/video/frames/SorensonVideoEncoder.h"
#include "player/display/SObject.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <zlib.h>

ScreenVideoDecoder::ScreenVideoDecoder(CorePlayer* player, SObject* node)
    : VideoFrameSource(player)
{
    chooseDecoder(node, kVersion1);
}

int32_t ScreenVideoDecoder::codecId(int32_t variant) const
{
    switch (variant) {
    case 0:
        return kVersion1;
    case 1:
        return kVersion2;
    default:
        return -1;
    }
}

bool ScreenVideoDecoder::isKeyFrame(const uint8_t* data, int32_t length)
{
    return length > 4 && (data[0] >> 4) == 1;
}

bool ScreenVideoDecoder::decodeMessage(
    SObject* node, const VideoMessage& message, bool /*allowDirect*/, bool decodeOnly)
{
    SBitmapCore* core = nodeCore(node);
    if (core && core->frameSource() != this)
        core->attachFrameSource(this);
    if (!decode(core, message.payload.data(), int32_t(message.payload.size()), decodeOnly))
        return false;
    noteFrameDecoded();
    if (node) {
        if (renderStatePending())
            sendRenderState(node);
        node->invalidate();
    }
    return true;
}

bool ScreenVideoDecoder::decodeData(SObject* node, const uint8_t* data, int32_t length)
{
    // A timeline frame is the picture without its video byte: key frame
    // and the codec id are put in front.
    VideoMessage message;
    message.payload.push_back(uint8_t(0x10 | kVersion1));
    message.payload.insert(message.payload.end(), data, data + (length > 0 ? length : 0));
    return decodeMessage(node, message, false, false);
}

bool ScreenVideoDecoder::decompress(
    uint8_t* destination, int32_t* destinationLength, const uint8_t* source, int32_t sourceLength)
{
    if (sourceLength == 0) {
        *destinationLength = 0;
        return true;
    }
    uLongf produced = uLongf(*destinationLength);
    if (uncompress(destination, &produced, source, uLong(sourceLength)) != Z_OK)
        return false;
    *destinationLength = int32_t(produced);
    return true;
}

bool ScreenVideoDecoder::decode(SBitmapCore* core, const uint8_t* payload, int32_t length, bool decodeOnly)
{
    ScreenVideoHeader header;
    if (length < 7 || payload[0] < 16 || !readScreenVideoHeader(payload, length, &header)
        || header.imageWidth == 0 || header.imageHeight == 0)
        return false;
    if (!configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight))
        return false;
    if (decodeFrame(payload, length, payload[0] & 0x0F) < 0)
        return false;
    if (core) {
        if (core->format() != SBitmapCore::kFormat32 || core->getWidth() != header.imageWidth
            || core->getHeight() != header.imageHeight) {
            if (!core->setup(SBitmapCore::kFormat32, header.imageWidth, header.imageHeight))
                return false;
        }
        if (!decodeOnly) {
            core->lockBits(true);
            if (uint8_t* pixels = core->getPixelBuffer()) {
                PixelTarget target;
                target.width = uint32_t(core->getWidth());
                target.rows = uint32_t(core->getHeight());
                target.rowBytes = core->rowBytes();
                target.pixels = pixels;
                paintInto(target);
            }
            core->unlockBits();
        }
    }
    ++m_framesDecoded;
    return true;
}
