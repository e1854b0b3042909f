// render/bitmap/codecs/BitmapDecode.cpp
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/ContentDecodeHooks.h"

#include "player/core/CorePlayer.h"
#include "player/movie/BitmapCoreFactory.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/codecs/CoreBitsCacheItem.h"
#include "render/bitmap/codecs/CoreWriteLock.h"
#include "render/bitmap/codecs/GifDecoder.h"
#include "render/bitmap/codecs/JpegDecoder.h"
#include "render/bitmap/codecs/MovieBitmapDefinition.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/codecs/TagInflater.h"
#include "render/bitmap/core/HalfLevels.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/TelemetrySpan.h"

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kTagDefineBits = 6;
constexpr int32_t kTagDefineBitsLossless = 20;
constexpr int32_t kTagDefineBitsJpeg2 = 21;
constexpr int32_t kTagDefineBitsJpeg3 = 35;
constexpr int32_t kTagDefineBitsLossless2 = 36;
constexpr int32_t kTagDefineBitsJpeg4 = 90;

constexpr uint8_t kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr uint8_t kJpegXrSignature[4] = { 0x49, 0x49, 0xBC, 0x01 };

const ExternalImageDecoder* g_external[2] = { nullptr, nullptr };

const ExternalImageDecoder* externalDecoder(BitmapDecoderKind kind)
{
    if (kind == BitmapDecoderKind::JpegXr)
        return g_external[0];
    if (kind == BitmapDecoderKind::TextureContainer)
        return g_external[1];
    return nullptr;
}

// The image data at the reader's position, imageLength bytes long, or
// null when the buffer does not hold them.
const uint8_t* imageData(const BitmapDecodeContext& c)
{
    SharedDataBuffer* buffer = c.reader.buffer();
    const int64_t start = c.reader.position();
    if (!buffer || !buffer->covers(start, start + int64_t(c.imageLength)))
        return nullptr;
    return buffer->data() + start;
}

// The bytes from the reader's position to end, clamped to the buffer.
uint32_t bytesUntil(const StreamReader& reader, int32_t end)
{
    const int64_t from = reader.position();
    const int64_t to = std::min<int64_t>(end, reader.blockLength());
    return to > from && from >= 0 ? uint32_t(to - from) : 0;
}

void readImageRecordHeader(BitmapDecodeContext& c)
{
    StreamReader& r = c.reader;
    c.tagEnd = r.end();
    int64_t length = int64_t(c.tagEnd) - r.position();
    if (c.tagCode == kTagDefineBitsJpeg3 || c.tagCode == kTagDefineBitsJpeg4) {
        const int32_t declared = int32_t(r.readU32());
        if (declared < 0) {
            c.abortScripts = true;
            c.failed = true;
            return;
        }
        length = r.error() ? 0 : declared;
        if (c.tagCode == kTagDefineBitsJpeg4)
            c.deblocking = r.readU16();
        // The image may not reach past the tag: the alpha stream and the
        // next tag are not image data.
        length = std::min<int64_t>(length, std::max<int64_t>(0, int64_t(c.tagEnd) - r.position()));
    }
    r.setEnd(int32_t(r.position() + length));
    c.imageLength = uint32_t(std::max<int64_t>(0, int64_t(r.end()) - r.position()));
    SharedDataBuffer* buffer = r.buffer();
    const int64_t start = r.position();
    const uint32_t available = buffer && buffer->covers(start, start + c.imageLength) ? c.imageLength : 0;
    c.decoderKind = imageKindOf(available ? buffer->data() + start : nullptr, available);
}

} // namespace

bool applyAlphaStream(SBitmapCore* core, const StreamReader& reader, int32_t end, uint32_t scale)
{
    const int64_t start = reader.position();
    const uint32_t length = bytesUntil(reader, end);
    const uint8_t* data = length ? reader.buffer()->data() + start : nullptr;
    const int32_t width = core->getWidth();
    const int32_t height = core->getHeight();
    const uint64_t rowLength = uint64_t(width) * scale;
    if (width <= 0 || height <= 0 || scale == 0 || rowLength * scale > 0x7FFFFFFF)
        return false;
    TagInflater inflater(data, length);
    std::vector<uint8_t> rows(size_t(rowLength) * scale);
    CoreWriteLock lock(core);
    uint8_t* pixels = core->getPixelBuffer();
    if (!pixels)
        return false;
    for (int32_t y = 0; y < height; ++y) {
        if (inflater.read(rows.data(), rows.size()) == TagInflater::Result::Error)
            return false;
        auto* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * core->rowBytes());
        for (int32_t x = 0; x < width; ++x) {
            // The truncated mean of the pixel's block of alpha bytes.
            uint32_t sum = 0;
            for (uint32_t dy = 0; dy < scale; ++dy)
                for (uint32_t dx = 0; dx < scale; ++dx)
                    sum += rows[dy * rowLength + uint64_t(x) * scale + dx];
            const uint32_t alpha = sum / (scale * scale);
            uint32_t word = row[x];
            uint32_t out = alpha << 24;
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min((word >> shift) & 0xFF, alpha) << shift;
            row[x] = out;
        }
    }
    return true;
}

namespace {

void decodeLossless(BitmapDecodeContext& c)
{
    StreamReader& r = c.reader;
    SBitmapCore* core = c.core;
    // 1. Read the format and size; reject unknown formats.
    const uint32_t format = r.readU8();
    const int32_t width = r.readU16();
    const int32_t height = r.readU16();
    if (format > SBitmapCore::kFormatFrameSource) {
        c.failed = true;
        return;
    }
    const bool alpha = c.tagCode == kTagDefineBitsLossless2;
    // 2. A header-only decode stops at the size.
    if (c.headerOnly) {
        core->setupWithoutPixels(format, width, height);
        core->setTransparent(alpha);
        return;
    }
    // 3. Palette formats give their entry count first.
    uint32_t count = 0;
    if (format <= SBitmapCore::kFormat8)
        count = r.error() ? 0 : uint32_t(r.readU8()) + 1;
    if (r.error())
        count = 0;
    // 4. Inflate the rest, reading the palette entries first.
    const int64_t start = r.position();
    const uint32_t length = bytesUntil(r, r.end());
    TagInflater inflater(length ? r.buffer()->data() + start : nullptr, length);
    uint32_t table[1 + SBitmapCore::kPaletteEntries] = {};
    if (format <= SBitmapCore::kFormat8) {
        table[0] = count;
        const uint32_t entryBytes = alpha ? 4 : 3;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t entry[4] = { 0, 0, 0, 0xFF };
            if (inflater.read(entry, entryBytes) != TagInflater::Result::Full) {
                c.failed = true;
                return;
            }
            table[1 + i]
                = uint32_t(entry[3]) << 24 | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
        }
    } else if (!inflater.ok()) {
        c.failed = true;
        return;
    }
    // 5. Set up the core's bits.
    core->setup(format, width, height, format <= SBitmapCore::kFormat8 ? table : nullptr, false, false);
    core->setTransparent(alpha);
    if (!core->hasBits())
        return;
    // 6. Rows straight into the core; a short stream leaves zero rows.
    CoreWriteLock lock(core);
    uint8_t* pixels = core->getPixelBuffer();
    if (!pixels)
        return;
    const uint64_t rowBytes = rowBytesFor(format, width);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + ptrdiff_t(y) * core->rowBytes();
        if (inflater.read(row, rowBytes) == TagInflater::Result::Error) {
            c.failed = true;
            return;
        }
        swapSampleBytes(row, rowBytes, format);
    }
}

// Whether an image of the size its header declares may be made: the
// player's bitmap limits for the running content (without a player,
// anything the decoders read).
bool decodedSizeAllowed(const BitmapDecodeContext& c, uint32_t width, uint32_t height)
{
    if (!c.player)
        return true;
    return width <= uint32_t(INT32_MAX) && height <= uint32_t(INT32_MAX)
        && CorePlayer::isBitmapSizeAllowed(int32_t(width), int32_t(height), c.player->currentQMVVersion());
}

// The image header of the JPEG stream (read now when it was not yet)
// names a size within the limits.
bool jpegDecodedSizeAllowed(const BitmapDecodeContext& c, JpegDecoder* decoder)
{
    SBitmapCore sized;
    return jpegReadHeaderInto(decoder, &sized)
        && decodedSizeAllowed(c, uint32_t(sized.getWidth()), uint32_t(sized.getHeight()));
}

void decodeWithSharedTables(BitmapDecodeContext& c)
{
    // 1. Without the movie there is nothing to read; without shared tables nothing to do.
    if (!c.movie) {
        c.failed = true;
        return;
    }
    if (!c.movie->jpegTablesSeen() || !c.movie->jpegTables())
        return;
    // 2. The decoder learns the tables, then reads this record.
    c.core->setSharedTablesJpeg(true);
    StreamReader tables;
    tables.init(c.movie->jpegTables(), 0, c.movie->jpegTablesLength());
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    bool badHuffman = false;
    if (jpegOpen(decoder.get(), &tables, &badHuffman)) {
        jpegSetSource(decoder.get(), &c.reader);
        if (!jpegDecodedSizeAllowed(c, decoder.get())
            || !jpegDecodeInto(decoder.get(), c.core, &badHuffman, 0, 1))
            c.failed = true;
    } else {
        c.failed = true;
    }
    jpegClose(decoder.get());
}

void decodeJpeg(BitmapDecodeContext& c)
{
    SBitmapCore* core = c.core;
    const int32_t imageEnd = c.reader.end();
    const bool alphaFollows
        = c.tagCode == kTagDefineBitsJpeg3 || (c.tagCode == kTagDefineBitsJpeg4 && imageEnd < c.tagEnd);
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    // 1. Open the decoder and check the image size is allowed.
    bool badHuffman = false;
    if (!jpegOpen(decoder.get(), &c.reader, &badHuffman)) {
        c.failed = true;
        c.abortScripts = c.abortScripts || badHuffman;
        jpegClose(decoder.get());
        return;
    }
    // Beyond the player's bitmap limits nothing is made for the image.
    if (!jpegDecodedSizeAllowed(c, decoder.get())) {
        c.failed = true;
        jpegClose(decoder.get());
        return;
    }
    // 2. A header-only decode reads just the size.
    if (c.headerOnly) {
        if (jpegReadHeaderInto(decoder.get(), core))
            core->setTransparent(alphaFollows);
        else
            c.failed = true;
        jpegClose(decoder.get());
        return;
    }
    // 3. Decode the pixels into the core.
    const bool decoded = jpegDecodeInto(decoder.get(), core, &badHuffman, c.deblocking, 1);
    jpegClose(decoder.get());
    if (!decoded) {
        c.failed = true;
        return;
    }
    // 4. The alpha stream starts where the record says the image ends.
    c.reader.setEnd(c.tagEnd);
    c.reader.setPosition(imageEnd);
    if (alphaFollows) {
        core->setTransparent(true);
        // A damaged stream leaves the pixels as decoded so far.
        applyAlphaStream(core, c.reader, c.tagEnd, 1);
    }
}

void decodePng(BitmapDecodeContext& c)
{
    const uint8_t* data = imageData(c);
    PngDecoder decoder(data, data ? c.imageLength : 0, c.core, c.player);
    if (!decoder.readHeader())
        return;
    if (c.headerOnly) {
        c.core->setupWithoutPixels(SBitmapCore::kFormat32, decoder.width(), decoder.height());
        c.core->setTransparent(decoder.hasAlpha());
        return;
    }
    if (decoder.decodeAll())
        c.reader.skip(int32_t(c.imageLength));
    else
        c.failed = true;
}

void decodeGif(BitmapDecodeContext& c)
{
    const uint8_t* data = imageData(c);
    GifDecoder decoder(data, data ? c.imageLength : 0, c.core);
    // A logical screen beyond the player's bitmap limits reads as no
    // header, as a PNG's image size does.
    if (!decoder.readHeader() || !decodedSizeAllowed(c, decoder.screenWidth(), decoder.screenHeight()))
        return;
    if (c.headerOnly) {
        // Which index is transparent is known only from the image's own
        // blocks: transparent until the decode settles it.
        c.core->setupWithoutPixels(SBitmapCore::kFormat8, decoder.screenWidth(), decoder.screenHeight());
        c.core->setTransparent(true);
        c.core->setTransparencyNeedsDecode(true);
        return;
    }
    if (decoder.decodeFirstImage())
        c.reader.skip(int32_t(c.imageLength));
    else
        c.failed = true;
}

void decodeExternal(BitmapDecodeContext& c)
{
    const ExternalImageDecoder* external = externalDecoder(c.decoderKind);
    const uint8_t* data = imageData(c);
    if (!external || !external->readHeader || !data || !external->readHeader(data, c.imageLength, c.core))
        return;
    if (c.headerOnly)
        return;
    if (external->decode && external->decode(data, c.imageLength, c.core, c.player))
        c.reader.skip(int32_t(c.imageLength));
    else
        c.failed = true;
}

} // namespace

BitmapDecoderKind imageKindOf(const uint8_t* data, uint32_t length)
{
    if (data && length >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return BitmapDecoderKind::Png;
    if (data && length >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return BitmapDecoderKind::Gif;
    if (data && length >= 4 && std::memcmp(data, kJpegXrSignature, 4) == 0)
        return BitmapDecoderKind::JpegXr;
    if (data && length >= 3 && std::memcmp(data, "KTF", 3) == 0)
        return BitmapDecoderKind::TextureContainer;
    return BitmapDecoderKind::Jpeg;
}

void registerExternalImageDecoder(BitmapDecoderKind kind, const ExternalImageDecoder* decoder)
{
    if (kind == BitmapDecoderKind::JpegXr)
        g_external[0] = decoder;
    else if (kind == BitmapDecoderKind::TextureContainer)
        g_external[1] = decoder;
}

const ExternalImageDecoder* registeredExternalImageDecoder(BitmapDecoderKind kind)
{
    return externalDecoder(kind);
}

void beginDecode(BitmapDecodeContext& c, bool headerOnly)
{
    SBitmapCore* core = c.core;
    // 1. A worker finishing under the mutex is done before we look.
    core->syncWithDecoder();
    // 2. Give the core a cache item, or refresh the one it has.
    c.headerOnly = headerOnly;
    if (!core->cacheItem())
        core->setCacheItem(new CoreBitsCacheItem(c.player, core));
    else if (!headerOnly)
        core->cacheItem()->touch();
    // 3. Pixels already there need no decode.
    if (core->isSurfaceBacked() || core->hasBits())
        return;
    // 4. Find the defining record and read its header.
    auto* definition = dynamic_cast<MovieBitmapDefinition*>(core->definition());
    if (!definition)
        return;
    core->releasePixels(false);
    c.reader.attach(definition->buffer(), definition->tagStart(),
        int32_t(int64_t(definition->tagStart()) + definition->tagLength()));
    const int32_t code = c.reader.readTagHeader(c.reader.blockLength());
    if (code == StreamReader::kTagIncomplete)
        return;
    if (code == StreamReader::kTagCorrupt) {
        c.abortScripts = true;
        c.failed = true;
        return;
    }
    c.tagCode = code;
    c.reader.skip(2);
    switch (code) {
    case kTagDefineBits:
        decodeWithSharedTables(c);
        break;
    case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2:
        c.decoderKind = BitmapDecoderKind::Lossless;
        break;
    case kTagDefineBitsJpeg2:
    case kTagDefineBitsJpeg3:
    case kTagDefineBitsJpeg4:
        readImageRecordHeader(c);
        break;
    default:
        break;
    }
}

void decodeBitmap(BitmapDecodeContext& c)
{
    if (c.failed)
        return;
    switch (c.decoderKind) {
    case BitmapDecoderKind::Gif:
        decodeGif(c);
        break;
    case BitmapDecoderKind::Png:
        decodePng(c);
        break;
    case BitmapDecoderKind::Jpeg:
        decodeJpeg(c);
        break;
    case BitmapDecoderKind::JpegXr:
    case BitmapDecoderKind::TextureContainer:
        decodeExternal(c);
        break;
    case BitmapDecoderKind::Lossless:
        decodeLossless(c);
        break;
    case BitmapDecoderKind::None:
        break;
    }
}

void finishDecode(BitmapDecodeContext& c)
{
    // 1., 3. and 4. are the core's; 2. is the player's.
    if (c.abortScripts && c.player)
        c.player->abortExecution();
    c.core->finishDecode(c.failed);
}

void runBuild(SBitmapCore* core, CorePlayer* player, ScriptPlayer* movie, bool headerOnly)
{
    VHgc::TelemetrySpan span(CorePlayer::telemetryOf(player), ".rend.buildbits");
    BitmapDecodeContext context;
    context.core = core;
    context.player = player;
    context.movie = movie;
    beginDecode(context, headerOnly);
    decodeBitmap(context);
    finishDecode(context);
}

void buildBits(SBitmapCore* core, CorePlayer* player, bool headerOnly)
{
    if (!core)
        return;
    const int32_t locks = core->lockCount();
    const uint32_t uses = core->useCount();
    // A queued background decode delivers the pixels: never decode twice.
    if (!core->waitForQueuedDecode()) {
        auto* definition = dynamic_cast<MovieBitmapDefinition*>(core->definition());
        runBuild(core, player, definition ? definition->movie() : nullptr, headerOnly);
    }
    core->restoreCounts(locks, uses);
}

void installBitmapDefinitions()
{
    setBitmapCoreFactory(&newDefinitionCore);
    installContentDecodeHooks();
}

bool externalImageHeaderSize(BitmapDecoderKind kind, const uint8_t* data, uint32_t length, SBitmapCore* core)
{
    const ExternalImageDecoder* decoder = externalDecoder(kind);
    return decoder && decoder->readHeader && decoder->readHeader(data, length, core);
}

SBitmapCore* newDefinitionCore(
    CorePlayer* player, SharedDataBuffer* buffer, int32_t tagStart, int32_t tagLength, ScriptPlayer* movie)
{
    auto* core = new SBitmapCore();
    core->setDefinition(new MovieBitmapDefinition(player, buffer, tagStart, tagLength, movie));
    core->setCacheItem(new CoreBitsCacheItem(player, core));
    return core;
}
