// media/stream/decode/SoftwareVideoDecoders.cpp
#include "media/stream/decode/SoftwareVideoDecoders.h"

#include "media/stream/decode/VideoOutputHost.h"
#include "media/stream/decode/YUVPlanes.h"
#include "media/video/VideoCodecContext.h"
#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Decoder.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "runtime/gc/GCHeap.h"

#include <zlib.h>

// The common base.

bool SoftwareVideoDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities& caps)
{
    caps.flags = DecoderCapabilities::kThreadedWrapper;
    return true;
}

bool SoftwareVideoDecoder::configure(CodecRecord& codecs, AudioFormatRecord&)
{
    // Cleared before the checks, so after a refused configuration getFrame has nothing to hand
    // out.
    m_ready = false;
    // Software decoding of video alone.
    if (codecs.decodingMode != kModeSoftware || codecs.audioCodec != kNoCodec)
        return false;
    // The record has to be stored before acceptsCodec runs, because the codec classes read their
    // settings from m_codecs.
    m_codecs = codecs;
    m_decodeFlags = uint32_t(codecs.decoderFlags);
    return acceptsCodec();
}

bool SoftwareVideoDecoder::push(MediaSample* sample, bool)
{
    // A codec change carries nothing to decode here, so it is consumed even while a frame is
    // waiting.
    if (sample->type == kSampleVideoCodecChange) {
        sample->release();
        return true;
    }
    // There is room for one decoded frame. False means the sample was not taken: it still belongs
    // to the caller, who can offer it again after getFrame has emptied the slot. True means it was
    // released here, even if decoding failed.
    if (m_ready)
        return false;
    m_pending = DecodedFrame {};
    // A decoder may fail after it has put an image into the frame, and that image has to go back.
    if (!decodeFrame(*sample, m_pending) && !m_pending.empty())
        releaseFrame(m_pending);
    sample->release();
    // Readiness follows the frame and not decodeFrame's result: a picture before the seek target
    // decodes successfully but leaves the frame empty.
    m_ready = !m_pending.empty();
    return true;
}

void SoftwareVideoDecoder::endOfData()
{
    // Samples are decoded inside push, so there is no backlog to finish before the client is told.
    if (m_codecs.client)
        m_codecs.client->drained(kSampleVideo);
}

bool SoftwareVideoDecoder::setRenderFlags(uint8_t flags)
{
    // Replaces the whole flag word. The Sorenson and VP6 decoders read a level from bits 1 to 3 at
    // each picture, so a change takes effect with the next sample; flags of 6 give level 3.
    m_decodeFlags = flags;
    return true;
}

SoftwareVideoDecoder::~SoftwareVideoDecoder()
{
    // The derived part is already destroyed at this point, so the call names the base version
    // outright.
    if (!m_pending.empty())
        SoftwareVideoDecoder::releaseFrame(m_pending);
}

void SoftwareVideoDecoder::seek(int32_t ms)
{
    if (m_ready)
        releaseFrame(m_pending);
    m_pending = DecodedFrame {};
    m_ready = false;
    // Pictures before this time are still decoded, because later ones build on them, but they are
    // not put out.
    m_minOutputTime = ms;
}

bool SoftwareVideoDecoder::getFrame(int32_t, DecodedFrame& frame, bool)
{
    if (!m_ready)
        return false;
    frame = m_pending;
    // The image now belongs to the caller. Clearing the slot without a release keeps seek and the
    // destructor from releasing it a second time.
    m_pending = DecodedFrame {};
    m_ready = false;
    return true;
}

void SoftwareVideoDecoder::releaseFrame(DecodedFrame& frame)
{
    if (m_codecs.videoHost)
        m_codecs.videoHost->releaseFrame(frame);
    else
        frame = DecodedFrame {};
}

void SoftwareVideoDecoder::getVideoSize(int32_t& width, int32_t& height)
{
    width = m_width;
    height = m_height;
}

void SoftwareVideoDecoder::noteSize(int32_t width, int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    // The new size is stored before the client is called, so a getVideoSize made from the callback
    // already sees it.
    m_width = width;
    m_height = height;
    if (m_codecs.client)
        m_codecs.client->videoSizeChanged(width, height);
}

bool SoftwareVideoDecoder::emitPicture(
    DecodedFrame& frame, const CodecPicture& picture, int32_t width, int32_t height)
{
    VideoOutputHost* host = m_codecs.videoHost;
    if (!host || !picture.y)
        return false;
    YUVPlanes* planes = host->acquirePlanarImage();
    if (!planes)
        return false;
    planes->setColorSpace(frame.colourSpace, frame.fullRange);
    planes->copyFrom(picture, width, height);
    // Still empty after the copy means no picture was taken over, so the image returns to the host
    // and the frame stays without one.
    if (planes->planeKind() == YUVPlanes::kEmpty) {
        host->recyclePlanarImage(planes);
        return false;
    }
    frame.planarImage = planes;
    return true;
}

// Screen video.

bool StreamScreenVideoDecoder::decompress(
    uint8_t* destination, int32_t* destinationLength, const uint8_t* source, int32_t sourceLength)
{
    // No output is expected, so success is reported without calling zlib.
    if (*destinationLength == 0)
        return true;
    // zlib reads the room from this variable and writes back the bytes produced. Data that needs
    // more room than that fails, and the caller's length is then left unchanged.
    uLongf produced = uLongf(*destinationLength);
    if (uncompress(destination, &produced, source, uLong(sourceLength)) != Z_OK)
        return false;
    *destinationLength = int32_t(produced);
    return true;
}

bool StreamScreenVideoDecoder::decodeFrame(MediaSample& sample, DecodedFrame& frame)
{
    const uint8_t* payload = sample.data;
    // A first byte of 15 or less has an empty upper half, and such a sample is refused.
    if (!payload || sample.size <= 6 || payload[0] <= 15)
        return false;
    // Each pair of bytes holds a block size in its top four bits and a 12-bit image size in the
    // rest: 0x31 0x40 gives blocks of (3 + 1) * 16 = 64 and a width of 0x140 = 320.
    const int32_t blockWidth = ((payload[1] >> 4) + 1) * 16;
    const int32_t imageWidth = (payload[1] & 0x0F) << 8 | payload[2];
    const int32_t blockHeight = ((payload[3] >> 4) + 1) * 16;
    const int32_t imageHeight = (payload[3] & 0x0F) << 8 | payload[4];
    if (!imageWidth || !imageHeight
        || !ScreenVideoCodec::configure(imageWidth, imageHeight, blockWidth, blockHeight))
        return false;
    const int32_t version = (payload[0] & 0x0F) == 6 ? kVersion2 : kVersion1;
    if (ScreenVideoCodec::decodeFrame(payload, sample.size, version) < 0)
        return false;
    noteSize(imageWidth, imageHeight);
    // The picture is already in the codec's state by now. Before the seek target, or without a
    // host or a surface from it, the call still succeeds and the frame stays empty.
    if (sample.time >= m_minOutputTime && m_codecs.videoHost) {
        if (VideoCarrier* carrier = m_codecs.videoHost->createPixelSurface(imageWidth, imageHeight, 1, 256)) {
            // A carrier of another type gives a null surface, which leaves pixels null and is
            // refused below.
            auto* surface = dynamic_cast<StreamPixelSurface*>(carrier);
            int32_t stride = 0;
            uint8_t* pixels = surface ? surface->lock(stride) : nullptr;
            if (!pixels || surface->width() < imageWidth || surface->height() < imageHeight) {
                carrier->release();
                return false;
            }
            PixelTarget target;
            target.width = uint32_t(imageWidth);
            target.rows = uint32_t(imageHeight);
            target.bottomUp = surface->bottomUp();
            target.rowBytes = stride;
            target.pixels = pixels;
            paintInto(target);
            surface->unlock();
            // The frame takes over the carrier only once painting is finished, so no half-painted
            // surface is handed on.
            frame.pixelSurface = carrier;
            frame.width = imageWidth;
            frame.height = imageHeight;
            frame.time = sample.time;
        }
    }
    ++m_frameCount;
    return true;
}

// Sorenson H.263.

SorensonDecoder::SorensonDecoder(void* source)
    : SoftwareVideoDecoder(source)
{
    if (VHgc::GCHeap* heap = VHgc::GCHeap::instance()) {
        heap->addOOMListener(this);
        // Remembered so that the destructor unregisters only a listener that was really added.
        m_listening = true;
    }
    std::lock_guard<std::mutex> hold(h263LibraryLock());
    // Zero means success. Without the table acceptsCodec refuses every stream, and the destructor
    // has nothing to release.
    m_holdsTable = h263AcquireDequantTable() == 0;
}

SorensonDecoder::~SorensonDecoder()
{
    if (m_listening)
        if (VHgc::GCHeap* heap = VHgc::GCHeap::instance())
            heap->removeOOMListener(this);
    // destroyHandle takes the library lock itself and std::mutex is not recursive, so this has to
    // come before the lock below. It also lets the decoder go before the table.
    destroyHandle();
    std::lock_guard<std::mutex> hold(h263LibraryLock());
    if (m_holdsTable)
        h263ReleaseDequantTable();
}

void SorensonDecoder::destroyHandle()
{
    if (!m_handle)
        return;
    std::lock_guard<std::mutex> hold(h263LibraryLock());
    h263DestroyDecoder(m_handle);
    m_handle = nullptr;
}

bool SorensonDecoder::acceptsCodec()
{
    if (codecId() != 2 || !m_holdsTable)
        return false;
    // Called before the lock is taken, since destroyHandle locks the same mutex.
    destroyHandle();
    // Both sides must be known; a width of 640 with a height of 0 falls back to 320 by 240. A
    // wrong start size is corrected by decodeFrame when the first picture reports a mismatch.
    const bool sized = m_codecs.videoWidth && m_codecs.videoHeight;
    std::lock_guard<std::mutex> hold(h263LibraryLock());
    m_handle = h263CreateDecoder(sized ? m_codecs.videoWidth : 320, sized ? m_codecs.videoHeight : 240);
    return m_handle != nullptr;
}

bool SorensonDecoder::getCodecName(std::string& text)
{
    text = "Software,Sorenson,Sorenson,,";
    return true;
}

void SorensonDecoder::memoryStatusChange(VHgc::MemoryStatus, VHgc::MemoryStatus newStatus)
{
    if (newStatus != VHgc::MemoryStatus::Abort)
        return;
    std::lock_guard<std::mutex> hold(h263LibraryLock());
    // Repeats until no positive count comes back, since a single call may leave tables held.
    while (h263ReleaseTables() > 0) { }
}

bool SorensonDecoder::decodeFrame(MediaSample& sample, DecodedFrame& frame)
{
    // The handle is null after a failed re-creation, and samples are then refused until
    // acceptsCodec makes a new one.
    if (!sample.data || sample.size < 2 || sample.data[0] <= 15 || !m_handle)
        return false;
    const int32_t strength = int32_t(m_decodeFlags >> 1) & 7;
    // Level 0 maps to 0, level 2 to 1 and the other levels to 2.
    const H263DecoderOption option { kH263OptionDeblocking, strength == 0 ? 0 : strength == 2 ? 1 : 2 };
    if (h263SetDecoderOption(m_handle, &option) != kH263Ok)
        return false;
    // Without a stated header length, one byte is skipped ahead of the picture data.
    const int32_t offset = sample.headerLength > 0 ? sample.headerLength : 1;
    if (sample.size <= offset)
        return false;
    const uint8_t* data = sample.data + offset;
    const int32_t length = sample.size - offset;
    int32_t type = -1, width = 0, height = 0;
    // Probing first supplies the picture's own size, which is needed below if the decoder was made
    // for a different one.
    if (h263ProbeHeader(m_handle, data, length, &type, &width, &height) != kH263Ok)
        return false;
    int32_t result = h263Decode(m_handle, data, length, nullptr);
    if (result == kH263SizeMismatch) {
        // A size refused keeps the instance, so the stream's next picture
        // of the old size still decodes.
        if (width > kLargestSide || height > kLargestSide || width <= 0 || height <= 0)
            return false;
        destroyHandle();
        {
            std::lock_guard<std::mutex> hold(h263LibraryLock());
            m_handle = h263CreateDecoder(width, height);
        }
        // The new instance knows nothing of the option set above, so it is set again before the
        // same data is decoded a second time.
        if (!m_handle || h263SetDecoderOption(m_handle, &option) != kH263Ok)
            return false;
        result = h263Decode(m_handle, data, length, nullptr);
    }
    if (result != kH263Ok)
        return false;
    // The size comes from the decoder and not from the configuration, which may have been missing
    // or different.
    noteSize(m_handle->width, m_handle->height);
    if (sample.time >= m_minOutputTime) {
        frame.width = m_handle->width;
        frame.height = m_handle->height;
        frame.time = sample.time;
        emitPicture(frame, CodecPicture::of(m_handle), m_handle->width, m_handle->height);
    }
    ++m_frameCount;
    return true;
}

// VP6.

VP6Decoder::~VP6Decoder()
{
    // The colour decoder may have the alpha decoder attached, so it is destroyed first.
    vp6DestroyDecoder(m_colour);
    vp6DestroyDecoder(m_alphaCodec);
}

bool VP6Decoder::acceptsCodec()
{
    if (codecId() != 4 && codecId() != 5)
        return false;
    m_alpha = codecId() == 5;
    return true;
}

bool VP6Decoder::getCodecName(std::string& text)
{
    text = "Software,VP6,On2,,";
    return true;
}

bool VP6Decoder::decodeFrame(MediaSample& sample, DecodedFrame& frame)
{
    const uint8_t* payload = sample.data;
    if (!payload || sample.size < 3)
        return false;
    // The second byte holds what to cut from the coded size, width in the upper half and height in
    // the lower: 0x08 turns 640 by 368 into 640 by 360.
    m_horizontalCrop = payload[1] >> 4;
    m_verticalCrop = payload[1] & 0x0F;
    const int32_t n = sample.size - 2;
    const int32_t level = int32_t(m_decodeFlags >> 1) & 7;
    const uint8_t* colour = payload + 2;
    int32_t colourLength = n;
    const uint8_t* alpha = nullptr;
    int32_t alphaLength = 0;
    if (m_alpha) {
        if (n < 3)
            return false;
        // With alpha, a three-byte length of the colour data comes first, then the colour data,
        // then the alpha data. For a sample of 1000 bytes and b = 700, n is 998, colour starts at
        // 5 and alpha at 705 with 998 - 700 - 3 = 295 bytes.
        const int32_t b = payload[2] << 16 | payload[3] << 8 | payload[4];
        if (n < b + 3)
            return false;
        if (!m_alphaCodec && !(m_alphaCodec = vp6CreateDecoder()))
            return false;
        vp6SetPostProcessing(m_alphaCodec, level, false);
        alpha = payload + 5 + b;
        alphaLength = n - b - 3;
        colour = payload + 5;
        colourLength = b;
        // A clear top bit marks a key picture, which carries the size. The alpha picture is
        // decoded first and vp6GetFrame needs the size, so it is read here already; pictures in
        // between reuse the stored values.
        const bool key = colourLength > 0 && (colour[0] & 0x80) == 0;
        if (key) {
            int32_t width = 0, height = 0;
            if (vp6ProbeHeader(m_alphaCodec, alpha, alphaLength, &width, &height) != kVp6Ok)
                return false;
            m_decodedWidth = width - m_horizontalCrop;
            m_decodedHeight = height - m_verticalCrop;
        }
        if (vp6Decode(m_alphaCodec, alpha, alphaLength) != kVp6Ok
            || vp6GetFrame(m_alphaCodec, nullptr, m_decodedWidth, m_decodedHeight, nullptr, nullptr)
                != kVp6Ok)
            return false;
    }
    if (!m_colour) {
        if (!(m_colour = vp6CreateDecoder()))
            return false;
        vp6SetPostProcessing(m_colour, -1, false);
    }
    vp6SetPostProcessing(m_colour, level, false);
    if (colourLength > 0 && (colour[0] & 0x80) == 0) {
        int32_t width = 0, height = 0;
        // With alpha, the size is taken from the alpha picture. The colour header is then probed
        // without outputs, only to have it accepted before decoding.
        const bool probed = alpha
            ? vp6ProbeHeader(m_alphaCodec, alpha, alphaLength, &width, &height) == kVp6Ok
            : vp6ProbeHeader(m_colour, colour, colourLength, &width, &height) == kVp6Ok;
        if (!probed)
            return false;
        if (alpha && vp6ProbeHeader(m_colour, colour, colourLength, nullptr, nullptr) != kVp6Ok)
            return false;
        m_decodedWidth = width - m_horizontalCrop;
        m_decodedHeight = height - m_verticalCrop;
    }
    // Set for each picture. The decoders outlive a new configuration, so passing null detaches an
    // alpha decoder left from a stream that had one.
    vp6AttachAlpha(m_colour, m_alpha ? m_alphaCodec : nullptr);
    if (vp6Decode(m_colour, colour, colourLength) != kVp6Ok
        || vp6GetFrame(m_colour, nullptr, m_decodedWidth, m_decodedHeight, nullptr, nullptr) != kVp6Ok)
        return false;
    // Checked after decoding, so the codec's state keeps up even for pictures that are not shown.
    // A crop as large as the picture also ends here.
    if (m_decodedWidth <= 0 || m_decodedHeight <= 0 || sample.time < m_minOutputTime)
        return false;
    noteSize(m_decodedWidth, m_decodedHeight);
    CodecPicture picture;
    PicturePlanes planes;
    int32_t lumaStride = 0, chromaStride = 0, alphaStride = 0;
    if (vp6GetPlanes(m_colour, &planes, &lumaStride, &chromaStride, &alphaStride) != kVp6Ok)
        return false;
    picture.y = planes.y;
    picture.u = planes.u;
    picture.v = planes.v;
    picture.alpha = planes.alpha;
    picture.lumaStride = lumaStride;
    picture.chromaStride = chromaStride;
    // The stride is only meaningful together with an alpha plane, so it is 0 without one.
    picture.alphaStride = planes.alpha ? alphaStride : 0;
    picture.width = m_decodedWidth;
    picture.height = m_decodedHeight;
    frame.time = sample.time;
    frame.width = m_decodedWidth;
    frame.height = m_decodedHeight;
    emitPicture(frame, picture, m_decodedWidth, m_decodedHeight);
    ++m_frameCount;
    return true;
}
