// render/bitmap/codecs/JxrBitmapDecoder.cpp
#include "render/bitmap/codecs/JxrBitmapDecoder.h"

#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/JxrPixelFormats.h"
#include "player/core/CorePlayer.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/JxrBitmapPixels.h"
#include "render/bitmap/core/SBitmapCore.h"

using namespace jpegxr;

namespace {

// Leaves core with size, format and transparency but no pixels. The null player means the player's
// size limit is not applied on this path.
bool readHeaderOf(const uint8_t* data, uint32_t length, SBitmapCore* core)
{
    JxrBitmapDecoder decoder(data, length, core, nullptr);
    if (!decoder.readHeader())
        return false;
    core->setupWithoutPixels(SBitmapCore::kFormat32, int32_t(decoder.width()), int32_t(decoder.height()));
    core->setTransparent(decoder.transparent());
    return true;
}

// The decoder unlocks the core in its destructor, so the core is released on each way out. decode
// needs the container and size that a successful readHeader leaves behind.
bool decodeInto(const uint8_t* data, uint32_t length, SBitmapCore* core, CorePlayer* player)
{
    JxrBitmapDecoder decoder(data, length, core, player);
    return decoder.readHeader() && decoder.decode();
}

const ExternalImageDecoder kDecoder = { &readHeaderOf, &decodeInto };

} // namespace

// The bytes are kept by pointer, not copied, so they must outlive the decoder. So must core, which
// the destructor may still unlock.
JxrBitmapDecoder::JxrBitmapDecoder(
    const uint8_t* bytes, uint32_t count, SBitmapCore* core, CorePlayer* player)
    : m_bytes(bytes)
    , m_count(count)
    , m_core(core)
    , m_player(player)
{
}

JxrBitmapDecoder::~JxrBitmapDecoder()
{
    unlock();
    JxrContainer::destroy(m_container);
}

// Returns null unless the whole range lies in the file. The sum is taken in 64 bits so it cannot
// wrap, and both values stay below 2^31 because the codec takes the count as int32_t. In a file of
// 1000 bytes, offset 900 with count 100 passes and count 101 gives null.
const uint8_t* JxrBitmapDecoder::planeAt(uint32_t offset, uint32_t count) const
{
    if (count == 0 || offset >= (1u << 31) || count >= (1u << 31) || uint64_t(offset) + count > m_count)
        return nullptr;
    return m_bytes + offset;
}

uint32_t JxrBitmapDecoder::alphaPlaneByteCount(uint32_t offset) const
{
    // Some encoders record the whole file's length here; the plane
    // cannot reach past the file, so a longer count is cut to its end.
    uint32_t count = m_container->alphaByteCountOf(0);
    // With 1000 bytes, offset 900 and a recorded count of 1000, the count becomes 100. An offset
    // at or past the end leaves the count alone, and planeAt then refuses the range.
    if (offset < m_count && count > m_count - offset)
        count = m_count - offset;
    return count;
}

bool JxrBitmapDecoder::readHeader(bool* complete)
{
    if (!m_bytes || m_count > uint32_t(INT32_MAX))
        return false;
    // A repeated call starts over with a new container. After a failed read m_container may still
    // be set, so callers must go by the result and not by the pointer.
    JxrContainer::destroy(m_container);
    m_container = JxrContainer::create();
    if (!m_container || m_container->readFromMemory(m_bytes, int32_t(m_count)) != 0
        || m_container->directoryCount() < 1)
        return false;
    m_pixelFormat = m_container->pixelFormatOf(0);
    m_width = m_container->widthOf(0);
    m_height = m_container->heightOf(0);
    // Sizes above INT32_MAX would turn negative in the int32_t casts that size the core.
    if (m_container->error() || m_width == 0 || m_height == 0 || m_width > uint32_t(INT32_MAX)
        || m_height > uint32_t(INT32_MAX))
        return false;
    if (m_player
        && !CorePlayer::isBitmapSizeAllowed(
            int32_t(m_width), int32_t(m_height), m_player->currentQMVVersion()))
        return false;
    uint32_t alphaOffset = m_container->alphaOffsetOf(0);
    // With an alpha band presence recorded, the alpha offset alone decides transparency. Otherwise
    // the image plane's own header is parsed, without decoding pixels, to see whether it carries
    // alpha. A failure there leaves m_transparent unchanged and does not fail the header read.
    if (m_container->alphaBandPresenceOf(0) != 0) {
        m_transparent = alphaOffset != 0;
    } else {
        JxrCodecContext* context = JxrCodecContext::create();
        const uint8_t* plane = planeAt(m_container->imageOffsetOf(0), m_container->imageByteCountOf(0));
        if (context && plane) {
            context->setContainerInfo(m_pixelFormat, m_width, m_height, alphaOffset,
                m_container->imageBandPresenceOf(0), m_container->alphaBandPresenceOf(0), 0);
            if (jxrDecodeImage(context, plane, int32_t(m_container->imageByteCountOf(0)), 1) == 0)
                m_transparent = context->hasAlphaPlane();
        }
        JxrCodecContext::destroy(context);
    }
    if (complete)
        *complete = true;
    return m_container->error() == 0;
}

// Runs for each image macroblock, but allocates and locks once. Waiting for the first macroblock
// means a plane that delivers nothing leaves the core untouched, and decode reads m_locked to
// detect that.
bool JxrBitmapDecoder::setUpPixels(JxrCodecContext* context)
{
    if (!m_core)
        return false;
    if (!m_core->hasBits()) {
        if (!m_core->setup(
                SBitmapCore::kFormat32, int32_t(m_width), int32_t(m_height), nullptr, false, false))
            return false;
        m_core->setTransparent(context->hasAlphaPlane() || m_transparent);
    }
    if (!m_locked) {
        m_core->lockBits(true);
        m_locked = true;
    }
    return m_core->getPixelBuffer() != nullptr;
}

// May be called repeatedly: m_locked pairs one unlockBits with the one lockBits in setUpPixels.
void JxrBitmapDecoder::unlock()
{
    if (m_locked) {
        m_core->unlockBits();
        m_locked = false;
    }
}

// Calls write(pixel, sample index) for each of the macroblock's pixels that
// lie in the image: the delivered macroblocks include the window margins.
template <typename Write> void JxrBitmapDecoder::forEachVisible(int32_t column, int32_t row, Write write)
{
    uint8_t* pixels = m_core->getPixelBuffer();
    int32_t rowBytes = m_core->rowBytes();
    // The macroblock's columns inside the image, worked out once.
    int64_t left = int64_t(column) * 16 - m_marginLeft;
    // With a left margin of 5, column 0 has left = -5 and x0 = 5, so sample 5 lands on pixel 0.
    // With no margin and a width of 20, column 1 has left = 16 and x1 = 4, filling pixels 16 to
    // 19.
    int x0 = left < 0 ? int(-left < 16 ? -left : 16) : 0;
    int x1
        = left + 16 > int64_t(m_width) ? int(int64_t(m_width) - left > 0 ? int64_t(m_width) - left : 0) : 16;
    for (int y = 0; y < 16; ++y) {
        int64_t iy = int64_t(row) * 16 + y - m_marginTop;
        // Skips the row and goes on, since rows in the top margin come before visible ones.
        if (iy < 0 || iy >= int64_t(m_height))
            continue;
        uint32_t* line = reinterpret_cast<uint32_t*>(pixels + iy * rowBytes);
        for (int x = x0; x < x1; ++x)
            write(line[left + x], y * 16 + x);
    }
}

// The image plane's macroblock: grey, colour or colour with alpha, the
// values of each pixel gathered from the interleaved or planar delivery.
void JxrBitmapDecoder::onImageMacroblock(
    JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    auto* self = static_cast<JxrBitmapDecoder*>(context->userData());
    if (!self->setUpPixels(context))
        return;
    const JxrPixelFormat& format = jxrPixelFormat(self->m_pixelFormat);
    int channels = context->channelCount();
    bool alpha = context->hasAlphaPlane();
    // The limit of 8 channels plus one alpha is what fits the nine entries of values below.
    if (channels == 2 || channels < 1 || channels > 8)
        return;
    int delivered = context->outputFormat >> 4; // the layout the codec delivers
    if (delivered == kRgbe)
        channels = 4; // three mantissas and their exponent
    int stride = channels + (alpha ? 1 : 0);
    // Taken when the stored layout matches the delivered one, so no conversion is needed. A grey
    // sample of 0x80 becomes 0xFF808080.
    if (format.bitDepth == kBd8 && format.colorFormat == delivered && !alpha
        && (delivered == kYOnly || delivered == kRgb)) {
        // Eight-bit samples arrive clamped to 0..255: only the packing.
        self->forEachVisible(column, row, [&](uint32_t& pixel, int at) {
            const int32_t* s = samples + at * stride;
            uint32_t r = uint32_t(s[0]), g = channels == 1 ? r : uint32_t(s[1]),
                     b = channels == 1 ? r : uint32_t(s[2]);
            pixel = 0xFF000000u | r << 16 | g << 8 | b;
        });
        return;
    }
    JxrBitmapPixels convert(self->m_pixelFormat);
    bool planar
        = delivered == kYuv420 || delivered == kYuv422 || delivered == kYuv444 || delivered == kCmykDirect;
    self->forEachVisible(column, row, [&](uint32_t& pixel, int at) {
        int32_t values[9];
        if (planar) {
            // Each component's 256 values in turn, the subsampled chroma
            // eight a row; the sample covering the pixel.
            int x = at & 15, y = at >> 4;
            // For at = 53, x is 5 and y is 3: 4:2:0 chroma reads place 1 * 8 + 2 = 10, and 4:2:2
            // reads 3 * 8 + 2 = 26. Subsampled components still occupy a full 256-value slot, so
            // the first chroma starts at 256 in both.
            for (int k = 0; k < channels; ++k) {
                int place = at;
                if (k > 0 && delivered == kYuv420)
                    place = (y >> 1) * 8 + (x >> 1);
                else if (k > 0 && delivered == kYuv422)
                    place = y * 8 + (x >> 1);
                values[k] = samples[256 * k + place];
            }
            // Alpha is never subsampled: it has one value per pixel, in the slot after the last
            // channel.
            if (alpha)
                values[channels] = samples[256 * channels + at];
        } else {
            for (int k = 0; k < stride; ++k)
                values[k] = samples[at * stride + k];
        }
        pixel = convert.pixel(values, channels, alpha);
    });
}

// The separate alpha plane's macroblock over the colours already written.
void JxrBitmapDecoder::onAlphaMacroblock(
    JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples)
{
    auto* self = static_cast<JxrBitmapDecoder*>(context->userData());
    // Does not set up pixels itself: the image plane must have been decoded and the core must
    // still be locked.
    if (!self->m_core || !self->m_locked || !self->m_core->getPixelBuffer())
        return;
    JxrBitmapPixels convert(self->m_pixelFormat);
    self->forEachVisible(column, row,
        [&](uint32_t& pixel, int at) { pixel = convert.withAlpha(pixel, convert.alphaByte(samples[at])); });
}

// Returns -4 when the plane is not inside the file, -6 when no context can be made, and otherwise
// the codec's result or, if that is 0, the context's error.
int32_t JxrBitmapDecoder::decodePlane(uint32_t offset, uint32_t count, bool alphaPlane)
{
    const uint8_t* plane = planeAt(offset, count);
    if (!plane)
        return -4;
    JxrCodecContext* context = JxrCodecContext::create();
    if (!context)
        return -6;
    auto containerInfo = [&](JxrCodecContext* c) {
        c->setContainerInfo(m_pixelFormat, m_width, m_height, m_container->alphaOffsetOf(0),
            m_container->imageBandPresenceOf(0), m_container->alphaBandPresenceOf(0), alphaPlane ? 1 : 0);
    };
    // The margins are in the header: a header-only pass first.
    JxrCodecContext* header = JxrCodecContext::create();
    // forEachVisible needs the margins from the first macroblock on, and each plane brings its
    // own. This pass's result is ignored because the full decode below reports errors.
    if (header) {
        containerInfo(header);
        jxrDecodeImage(header, plane, int32_t(count), 1);
        m_marginTop = header->marginTopOf();
        m_marginLeft = header->marginLeftOf();
        JxrCodecContext::destroy(header);
    }
    // The static callbacks find this decoder through the user data, so it must be set before
    // decoding starts.
    context->setUserData(this);
    context->setOutputCallback(alphaPlane ? &onAlphaMacroblock : &onImageMacroblock);
    containerInfo(context);
    int32_t result = jxrDecodeImage(context, plane, int32_t(count), 0);
    if (result == 0)
        result = context->error();
    // setUpPixels sets transparency just when it creates the bits, so a core that already had them
    // gets it here.
    if (!alphaPlane && context->hasAlphaPlane() && m_core)
        m_core->setTransparent(true);
    JxrCodecContext::destroy(context);
    return result;
}

bool JxrBitmapDecoder::decode()
{
    if (!m_container) {
        readHeader();
        unlock();
        return false;
    }
    if (!m_core) {
        unlock();
        return false;
    }
    int32_t result = decodePlane(m_container->imageOffsetOf(0), m_container->imageByteCountOf(0), false);
    if (result == -4 || result == -6 || !m_locked) {
        // Out of the file, out of memory, or nothing decoded at all.
        unlock();
        return false;
    }
    // A damaged image plane keeps what was decoded.
    uint32_t alphaOffset = m_container->alphaOffsetOf(0);
    if (alphaOffset != 0) {
        // The core stays locked between the planes because alpha is merged into the colours in
        // place. Unlike image plane damage, any alpha error fails the decode, though the pixels
        // written so far remain.
        result = decodePlane(alphaOffset, alphaPlaneByteCount(alphaOffset), true);
        unlock();
        if (result != 0)
            return false;
        m_core->setTransparent(true);
        return true;
    }
    unlock();
    return true;
}

void installJxrBitmapDecoder()
{
    // kDecoder has static storage, so its address stays valid after this call returns.
    registerExternalImageDecoder(BitmapDecoderKind::JpegXr, &kDecoder);
}
