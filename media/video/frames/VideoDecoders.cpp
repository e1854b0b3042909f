// media/video/frames/VideoDecoders.cpp
#include "media/video/frames/VideoDecoders.h"

#include "media/video/frames/VideoCodecTables.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GCHeap.h"

#include <thread>

// Turns compressed pictures into decoded planes held by a codec handle and, when a bitmap is
// given, into its 32-bit pixels. The node overloads read the node's definition, decode with no
// bitmap and then call showPicture, while the bitmap overloads draw straight into a locked core.
// Both decoders funnel messages and timeline data into one routine, decodePicture or decodeFrame,
// which settles the picture size before decoding. Pictures build on earlier ones through the
// handle, so frames must arrive in order.
bool prepareVideoBitmap(SBitmapCore* core, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > SorensonVideoDecoder::kLargestSide
        || height > SorensonVideoDecoder::kLargestSide)
        return false;
    // A bitmap that already fits is kept as it is, so successive pictures of one size cost no new
    // set-up.
    if (core->format() == SBitmapCore::kFormat32 && core->getWidth() == width && core->getHeight() == height)
        return true;
    return core->setup(SBitmapCore::kFormat32, width, height);
}

VideoDefinition videoDefinitionOf(SObject* node)
{
    // Without a node or character the defaults stand: codec 0, deblocking 0 and an empty size.
    VideoDefinition definition;
    if (const CharacterDefinition* character = node ? node->character() : nullptr) {
        definition.codecId = character->videoCodec;
        // The Video's deblocking setting, bits 1 to 3 of the character's
        // video flags.
        definition.deblocking = (character->videoFlags >> 1) & 7;
        definition.widthTwips = character->bounds.xmax - character->bounds.xmin;
        definition.heightTwips = character->bounds.ymax - character->bounds.ymin;
    }
    return definition;
}

namespace {

// A 32-bit target over a locked core's pixels, top row first.
PixelTarget targetOver(SBitmapCore* core, uint8_t* pixels)
{
    PixelTarget target;
    target.width = uint32_t(core->getWidth());
    target.rows = uint32_t(core->getHeight());
    target.rowBytes = core->rowBytes();
    // The pointer is borrowed from the core, so a target is valid only between lockBits and
    // unlockBits.
    target.pixels = pixels;
    return target;
}

} // namespace

// Sorenson H.263.

SorensonVideoDecoder::SorensonVideoDecoder(CorePlayer* player, SObject* node)
    : VideoFrameSource(player)
{
    chooseDecoder(node, 2);
    if (VHgc::GCHeap* heap = VHgc::GCHeap::instance()) {
        heap->addOOMListener(this);
        // Remembered so that the destructor removes the listener only if it was added.
        m_listening = true;
    }
    // A starting size only. Header probing needs a handle, so one must exist before the first
    // picture; decodePicture replaces it when the real size differs.
    createHandle(320, 240);
}

SorensonVideoDecoder::~SorensonVideoDecoder()
{
    destroyHandle();
    if (m_listening)
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
            heap->removeOOMListener(this);
}

void SorensonVideoDecoder::createHandle(int32_t width, int32_t height)
{
    m_handle = createSorensonDecoderHandle(width, height);
    if (m_handle)
        ++m_handlesMade;
}

void SorensonVideoDecoder::destroyHandle()
{
    destroySorensonDecoderHandle(m_handle);
    m_handle = nullptr;
}

void SorensonVideoDecoder::memoryStatusChange(VHgc::MemoryStatus, VHgc::MemoryStatus newStatus)
{
    // Only an aborting heap matters; other status changes leave the tables alone.
    if (newStatus == VHgc::MemoryStatus::Abort)
        freeSorensonDecodingTables();
}

bool SorensonVideoDecoder::decodeMessage(
    SBitmapCore* core, const VideoDefinition* definition, const VideoMessage& message, bool decodeOnly)
{
    // The high four bits of the video byte are the frame type, so any value below 16 has type 0.
    // For example 0x12 passes with type 1, while 0x02 is refused. At least one codec byte must
    // follow.
    if (message.type != VideoMessage::kTypeVideo || message.payload.size() < 2 || message.payload[0] < 16)
        return false;
    return decodePicture(
        core, definition, message.payload.data() + 1, int32_t(message.payload.size() - 1), decodeOnly);
}

bool SorensonVideoDecoder::decodeData(
    SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data, int32_t length)
{
    return decodePicture(core, definition, data, length, false);
}

bool SorensonVideoDecoder::describe(std::string* text) const
{
    *text = describe();
    return true;
}

bool SorensonVideoDecoder::decodeMessage(
    SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly)
{
    const VideoDefinition definition = videoDefinitionOf(node);
    // With no core the picture stays in the handle, and showPicture then chooses between GPU
    // target, plane and bitmap. Decode-only calls stop here, yet the handle has still advanced, so
    // later pictures that depend on this one can be decoded.
    if (!decodeMessage(nullptr, &definition, message, true))
        return false;
    return decodeOnly ? true : showPicture(node, false, allowDirect);
}

bool SorensonVideoDecoder::decodeData(SObject* node, const uint8_t* data, int32_t length)
{
    const VideoDefinition definition = videoDefinitionOf(node);
    if (!decodePicture(nullptr, &definition, data, length, true))
        return false;
    return showPicture(node, false, true);
}

bool SorensonVideoDecoder::isKeyFrame(SObject* /*node*/, const uint8_t* data, int32_t length)
{
    return isKeyFrame(data, length);
}

bool SorensonVideoDecoder::isKeyFrame(const uint8_t* data, int32_t length)
{
    // Without a handle the header cannot be probed, and the frame counts as a key frame.
    if (!m_handle)
        return true;
    int32_t type = -1, width = 0, height = 0;
    return h263ProbeHeader(m_handle, data, length, &type, &width, &height) == kH263Ok && type == 0;
}

bool SorensonVideoDecoder::decodePicture(SBitmapCore* core, const VideoDefinition* definition,
    const uint8_t* data, int32_t length, bool decodeOnly)
{
    if (!m_handle)
        return false;
    if (definition) {
        // The seven settings fold into three codec values: 0 stays 0, 1 stays 1, and 2 to 7 become
        // 2. Video flags of 0x0A, for instance, give (10 >> 1) & 7 = 5, hence 2. A null definition
        // leaves the handle's setting untouched.
        const H263DecoderOption option { kH263OptionDeblocking,
            definition->deblocking <= 0       ? 0
                : definition->deblocking == 1 ? 1
                                              : 2 };
        if (h263SetDecoderOption(m_handle, &option) != kH263Ok)
            return false;
    }
    // A size change recreates the handle once and decodes again.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        int32_t type = -1, width = 0, height = 0;
        // The header is read first because the bitmap must have the picture's size before the
        // codec writes into it.
        if (h263ProbeHeader(m_handle, data, length, &type, &width, &height) != kH263Ok)
            return false;
        if (core && !decodeOnly && !prepareVideoBitmap(core, width, height))
            return false;
        int32_t result;
        if (!core || decodeOnly) {
            result = h263Decode(m_handle, data, length, nullptr);
        } else {
            core->lockBits(true);
            uint8_t* pixels = core->getPixelBuffer();
            const PixelTarget target = targetOver(core, pixels);
            // A core without pixels becomes an error result instead of an early return, so
            // unlockBits still runs.
            result = pixels ? h263Decode(m_handle, data, length, &target) : kH263BadTarget;
            core->unlockBits();
        }
        // The handle is tied to one size. A 176 x 144 picture meeting the initial 320 x 240 handle
        // ends up here, gets a new handle and is decoded on the second pass; a second mismatch
        // fails below.
        if (result == kH263SizeMismatch && attempt == 0) {
            destroyHandle();
            // Checked here too, since prepareVideoBitmap has not run when there is no core or only
            // decoding is wanted.
            if (width > kLargestSide || height > kLargestSide)
                return false;
            createHandle(width, height);
            if (!m_handle)
                return false;
            // The new handle knows nothing of the option set on the old one, so it is set again.
            if (definition) {
                const H263DecoderOption option { kH263OptionDeblocking,
                    definition->deblocking <= 0       ? 0
                        : definition->deblocking == 1 ? 1
                                                      : 2 };
                h263SetDecoderOption(m_handle, &option);
            }
            continue;
        }
        if (result != kH263Ok)
            return false;
        ++m_framesDecoded;
        return true;
    }
    return false;
}

// VP6.

VP6VideoDecoder::VP6VideoDecoder(CorePlayer* player, SObject* node)
    : VideoFrameSource(player)
{
    chooseDecoder(node, node && node->character() ? node->character()->videoCodec : 4);
}

bool VP6VideoDecoder::describe(std::string* text) const
{
    *text = describe();
    return true;
}

bool VP6VideoDecoder::decodeMessage(
    SObject* node, const VideoMessage& message, bool allowDirect, bool decodeOnly)
{
    const VideoDefinition definition = videoDefinitionOf(node);
    if (!decodeMessage(nullptr, &definition, message, true))
        return false;
    // The decode just done created or dropped the alpha context, so its presence tells whether
    // this picture has alpha.
    return decodeOnly ? true : showPicture(node, m_alpha != nullptr, allowDirect);
}

bool VP6VideoDecoder::decodeData(SObject* node, const uint8_t* data, int32_t length)
{
    const VideoDefinition definition = videoDefinitionOf(node);
    // The null core keeps the picture in the codec contexts, as the decode-only flag does for
    // messages.
    if (!decodeData(nullptr, &definition, data, length))
        return false;
    return showPicture(node, m_alpha != nullptr, true);
}

bool VP6VideoDecoder::isKeyFrame(SObject* /*node*/, const uint8_t* data, int32_t length)
{
    return isKeyFrame(data, length);
}

VP6VideoDecoder::~VP6VideoDecoder()
{
    // The colour context goes first, as it may still have the alpha context attached.
    vp6DestroyDecoder(m_colour);
    vp6DestroyDecoder(m_alpha);
}

bool VP6VideoDecoder::picturePlanes(
    PicturePlanes* planes, int32_t* lumaStride, int32_t* chromaStride, int32_t* alphaStride) const
{
    // The colour context is made by the first decoded frame; until then there are no planes.
    if (!m_colour)
        return false;
    vp6GetPlanes(m_colour, planes, lumaStride, chromaStride, alphaStride);
    return true;
}

bool VP6VideoDecoder::isKeyFrame(const uint8_t* data, int32_t length) const
{
    // With an alpha context the data is taken to start with the three-byte offset, so the colour
    // frame's first byte is at 3. A clear top bit there marks a VP6 key frame.
    const int32_t at = codecContext() && m_alpha ? 3 : 0;
    return length > at && (data[at] & 0x80) == 0;
}

bool VP6VideoDecoder::decodeMessage(
    SBitmapCore* core, const VideoDefinition* definition, const VideoMessage& message, bool decodeOnly)
{
    const std::vector<uint8_t>& payload = message.payload;
    // Masking bit 5 lets type 41 (0x29) through as 9.
    if ((message.type & ~0x20) != VideoMessage::kTypeVideo || payload.size() < 2 || payload[0] < 16)
        return false;
    // The adjustment byte holds what to take off the coded size, width in the high half and height
    // in the low half. With 0x48, a coded 320 x 240 picture is shown as 316 x 232.
    m_horizontalAdjustment = payload[1] >> 4;
    m_verticalAdjustment = payload[1] & 0x0F;
    // Settled once, at the first message. hardware_concurrency may return 0 when the number is
    // unknown, which counts as one processor. Timeline data does not settle it, and an undecided
    // mode decodes without high quality.
    if (m_processorMode == 2)
        m_processorMode = std::thread::hardware_concurrency() >= 2 ? 1 : 0;
    return decodeFrame(core, definition, payload.data() + 2, int32_t(payload.size() - 2),
        (payload[0] & 0x0F) == 5, decodeOnly);
}

bool VP6VideoDecoder::decodeData(
    SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data, int32_t length)
{
    if (definition) {
        // Twenty twips make a pixel, so 6400 twips give 320.
        m_pictureWidth = definition->widthTwips / 20;
        m_pictureHeight = definition->heightTwips / 20;
    }
    // Clears what an earlier message may have left, so decodeFrame keeps the definition's size and
    // skips both probes.
    m_horizontalAdjustment = -1;
    m_verticalAdjustment = -1;
    return decodeFrame(core, definition, data, length, definition && definition->codecId == 5, false);
}

bool VP6VideoDecoder::decodeFrame(SBitmapCore* core, const VideoDefinition* definition, const uint8_t* data,
    int32_t length, bool hasAlpha, bool decodeOnly)
{
    const uint8_t* colour = data;
    int32_t colourLength = length;
    if (hasAlpha) {
        if (length < 3)
            return false;
        // The alpha layout is a 24-bit big-endian length, the colour frame of that length, then
        // the alpha frame. In 1000 bytes starting 00 01 2C, colour takes bytes 3 to 302 and alpha
        // the remaining 697.
        const int32_t offset = data[0] << 16 | data[1] << 8 | data[2];
        if (offset + 3 > length)
            return false;
        if (!m_alpha && !(m_alpha = vp6CreateDecoder()))
            return false;
        if (definition)
            vp6SetPostProcessing(m_alpha, definition->deblocking, false);
        const uint8_t* alpha = data + 3 + offset;
        const int32_t alphaLength = length - 3 - offset;
        colour = data + 3;
        colourLength = offset;
        // Only key frames are probed; other frames keep the last size. The alpha picture is
        // fetched below before the colour header is read, so the size has to be known already
        // here.
        if (adjustmentKnown() && colourLength > 0 && (colour[0] & 0x80) == 0) {
            int32_t codedWidth = 0, codedHeight = 0;
            if (vp6ProbeHeader(m_alpha, alpha, alphaLength, &codedWidth, &codedHeight) != kVp6Ok)
                return false;
            m_pictureWidth = codedWidth - m_horizontalAdjustment;
            m_pictureHeight = codedHeight - m_verticalAdjustment;
        }
        if (vp6Decode(m_alpha, alpha, alphaLength) != kVp6Ok)
            return false;
        if (vp6GetFrame(m_alpha, nullptr, m_pictureWidth, m_pictureHeight, nullptr, nullptr) != kVp6Ok)
            return false;
    } else if (m_alpha) {
        // A frame without alpha ends the alpha context, so isKeyFrame and the node overloads stop
        // treating the stream as one with alpha.
        vp6DestroyDecoder(m_alpha);
        m_alpha = nullptr;
    }

    const bool highQuality = m_processorMode == 1;
    if (!m_colour) {
        if (!(m_colour = vp6CreateDecoder()))
            return false;
        // Gives the new context a setting even when no definition follows to replace it.
        vp6SetPostProcessing(m_colour, -1, highQuality);
    }
    if (definition)
        vp6SetPostProcessing(m_colour, definition->deblocking, highQuality);

    if (adjustmentKnown() && colourLength > 0 && (colour[0] & 0x80) == 0) {
        int32_t codedWidth = 0, codedHeight = 0;
        if (vp6ProbeHeader(m_colour, colour, colourLength, &codedWidth, &codedHeight) != kVp6Ok)
            return false;
        // The colour header has the last word on the size, replacing what the alpha header gave.
        m_pictureWidth = codedWidth - m_horizontalAdjustment;
        m_pictureHeight = codedHeight - m_verticalAdjustment;
    }
    // Done before decoding, so a size the bitmap cannot take leaves the colour context at the
    // previous picture.
    if (core && !decodeOnly && !prepareVideoBitmap(core, m_pictureWidth, m_pictureHeight))
        return false;
    // Attached anew for each frame, and before vp6GetFrame, so the fetched picture matches this
    // frame's layout.
    vp6AttachAlpha(m_colour, hasAlpha ? m_alpha : nullptr);

    if (vp6Decode(m_colour, colour, colourLength) != kVp6Ok)
        return false;
    if (core && !decodeOnly) {
        core->lockBits(true);
        uint8_t* pixels = core->getPixelBuffer();
        const PixelTarget target = targetOver(core, pixels);
        const bool taken = pixels
            && vp6GetFrame(m_colour, &target, m_pictureWidth, m_pictureHeight, nullptr, nullptr) == kVp6Ok;
        // The lock is released before the result is looked at, so a failed fetch does not leave
        // the core locked.
        core->unlockBits();
        if (!taken)
            return false;
    } else if (vp6GetFrame(m_colour, nullptr, m_pictureWidth, m_pictureHeight, nullptr, nullptr) != kVp6Ok) {
        return false;
    }
    ++m_framesDecoded;
    return true;
}
