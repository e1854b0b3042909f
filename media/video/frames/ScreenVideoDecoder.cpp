// media/video/frames/ScreenVideoDecoder.cpp
#include "media/video/frames/ScreenVideoDecoder.h"

#include "media/video/frames/SorensonVideoEncoder.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <zlib.h>

namespace {

// The version a node's timeline stream is coded in: its character's codec
// id, version 1 for anything else.
int32_t timelineVersion(SObject* node)
{
    const CharacterDefinition* character = node ? node->character() : nullptr;
    return character && character->videoCodec == ScreenVideoCodec::kVersion2 ? ScreenVideoCodec::kVersion2
                                                                             : ScreenVideoCodec::kVersion1;
}

} // namespace

ScreenVideoDecoder::ScreenVideoDecoder(CorePlayer* player, SObject* node)
    : VideoFrameSource(player)
{
    // The version is fixed here from the node's character; without a node or a character it is
    // version 1.
    chooseDecoder(node, timelineVersion(node));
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
    // The high nibble of the video byte is the frame type; the length test comes first so that an
    // empty buffer is not read.
    return length > 4 && (data[0] >> 4) == 1;
}

// Decides from the layout alone, without decompressing: it reads the sizes, works out the block
// count and then steps from block to block by their size fields.
bool ScreenVideoDecoder::isTimelineKeyFrame(const uint8_t* data, int32_t length, int32_t version)
{
    // The header as a frame's, after its video byte.
    if (length < 4)
        return false;
    // Each 16-bit field holds a block size in its top nibble, in steps of 16, and a picture size
    // in the 12 bits below. Bytes 0x31 0x40 mean blocks 64 wide and a picture 320 wide.
    const int32_t blockWidth = ((data[0] >> 4) + 1) * 16;
    const int32_t width = (data[0] & 0x0F) << 8 | data[1];
    const int32_t blockHeight = ((data[2] >> 4) + 1) * 16;
    const int32_t height = (data[2] & 0x0F) << 8 | data[3];
    if (width == 0 || height == 0)
        return false;
    int32_t remainder = 0;
    // Partly filled blocks at the edges count as whole ones: 320 x 240 in blocks of 64 x 64 has 5
    // x 4 = 20. The remainders are not used here.
    const int64_t blocks
        = int64_t(ceilDiv(width, blockWidth, &remainder)) * ceilDiv(height, blockHeight, &remainder);
    int64_t at = 4;
    if (version == kVersion2) {
        if (length < 5)
            return false;
        // Version 2 has a flag byte after the sizes. Bit 0 announces a chunk with its own 16-bit
        // size, which has to be stepped over to reach the first block.
        const uint8_t flags = data[at++];
        if (flags & 1) {
            if (at + 2 > length)
                return false;
            const int32_t size = data[at] << 8 | data[at + 1];
            // A size larger than the bytes left counts as 0, so the walk goes on right after the
            // size field.
            at += 2 + (size <= length - at - 2 ? size : 0);
        }
    }
    // A frame that renews every block is a whole picture; an inter frame
    // leaves the unchanged blocks empty.
    for (int64_t i = 0; i < blocks; ++i) {
        if (at + 2 > length)
            return false;
        const int32_t size = data[at] << 8 | data[at + 1];
        if (size == 0)
            return false;
        // A primed block or difference rows build on the block's last
        // pixels.
        if (version == kVersion2 && at + 2 < length && (data[at + 2] & 0x07) != 0)
            return false;
        at += 2 + size;
    }
    // The test at the top of the loop catches a block that starts too late; this one catches a
    // last block whose data runs past the end.
    return at <= length;
}

bool ScreenVideoDecoder::isKeyFrame(SObject* node, const uint8_t* data, int32_t length)
{
    // The gate asks about timeline frames, which carry no video byte to
    // read the frame type from.
    return data && isTimelineKeyFrame(data, length, timelineVersion(node));
}

bool ScreenVideoDecoder::decodeMessage(
    SObject* node, const VideoMessage& message, bool /*allowDirect*/, bool decodeOnly)
{
    const uint8_t* payload = message.payload.data();
    const int32_t length = int32_t(message.payload.size());
    // Without a node there is nothing to paint: the frame updates the stored blocks and the
    // counters.
    if (!node) {
        if (!decode(nullptr, payload, length, decodeOnly))
            return false;
        noteFrameDecoded();
        return true;
    }
    // The blocks first; only a frame that decoded sets the node's bitmap up
    // and is painted into it.
    if (!decode(nullptr, payload, length, true))
        return false;
    noteFrameDecoded();
    // Has to run before nodeCore is asked for the bitmap, as it sets the node's target up at the
    // decoded size.
    prepareTarget(node, imageWidth(), imageHeight(), false, false, SBitmapCore::kFormat32);
    SBitmapCore* core = nodeCore(node);
    // A bitmap that is missing or of another size is left unpainted, yet the call still succeeds
    // because the blocks are decoded and later frames can build on them.
    if (!decodeOnly && core && core->getWidth() == imageWidth() && core->getHeight() == imageHeight()) {
        core->lockBits(true);
        if (uint8_t* pixels = core->getPixelBuffer()) {
            PixelTarget target;
            target.width = uint32_t(core->getWidth());
            target.rows = uint32_t(core->getHeight());
            target.rowBytes = core->rowBytes();
            target.pixels = pixels;
            paintInto(target);
            // The bounds are inclusive, hence the - 1 on both sizes.
            core->updateLevels({ 0, imageWidth() - 1, 0, imageHeight() - 1 });
        }
        core->unlockBits();
    }
    node->invalidate();
    return true;
}

bool ScreenVideoDecoder::decodeData(SObject* node, const uint8_t* data, int32_t length)
{
    // A timeline frame is the picture without its video byte: a key frame
    // of the stream's version is put in front.
    VideoMessage message;
    // The byte becomes 0x13 or 0x16. decode wants a value of at least 16 and takes the version
    // from the low nibble, so the same prefix goes on frames that renew only some blocks.
    message.payload.push_back(uint8_t(0x10 | timelineVersion(node)));
    message.payload.insert(message.payload.end(), data, data + (length > 0 ? length : 0));
    return decodeMessage(node, message, false, false);
}

bool ScreenVideoDecoder::decompress(
    uint8_t* destination, int32_t* destinationLength, const uint8_t* source, int32_t sourceLength)
{
    // Handled before zlib, because uncompress reports an error for a source of no bytes.
    if (sourceLength == 0) {
        *destinationLength = 0;
        return true;
    }
    // The length goes in as the room in destination and comes out as the bytes written. The local
    // is needed because uLongf can be wider than int32_t; on failure the caller's length is left
    // as it was.
    uLongf produced = uLongf(*destinationLength);
    if (uncompress(destination, &produced, source, uLong(sourceLength)) != Z_OK)
        return false;
    *destinationLength = int32_t(produced);
    return true;
}

bool ScreenVideoDecoder::decode(SBitmapCore* core, const uint8_t* payload, int32_t length, bool decodeOnly)
{
    ScreenVideoHeader header;
    // Seven bytes are the video byte, four bytes of sizes and one 16-bit block size. The length is
    // tested before payload[0] is read, and a frame type of 0 is refused.
    if (length < 7 || payload[0] < 16 || !readScreenVideoHeader(payload, length, &header)
        || header.imageWidth == 0 || header.imageHeight == 0)
        return false;
    // A frame may bring new picture or block sizes; if they are refused, the call ends before a
    // block is decoded.
    if (!configure(header.imageWidth, header.imageHeight, header.blockWidth, header.blockHeight))
        return false;
    if (decodeFrame(payload, length, payload[0] & 0x0F) < 0)
        return false;
    if (core) {
        // A bitmap that already has the right format and size is reused. Otherwise it is set up
        // even for decodeOnly, which skips just the painting.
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
    // Reached only when every step above succeeded, so refused and damaged frames are not counted.
    ++m_framesDecoded;
    return true;
}
