// render/bitmap/codecs/MovieBitmapDefinition.cpp
#include "render/bitmap/codecs/MovieBitmapDefinition.h"

#include "player/movie/SharedDataBuffer.h"
#include "player/movie/StreamReader.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/CoreWriteLock.h"
#include "render/bitmap/codecs/JpegDecoder.h"
#include "render/bitmap/codecs/TagInflater.h"
#include "render/bitmap/core/HalfLevels.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Expects 2, 4 or 8. Anything else would also give 3, so decodeReducedFromDefinition checks the
// reduction first.
uint32_t log2Of(uint32_t reduction)
{
    return reduction == 2 ? 1 : reduction == 4 ? 2 : 3;
}

// Lossless records (20 and 36) of formats 3 to 5: each level row from
// reduction rows of the record, inflated, put in native order and halved.
bool decodeReducedLossless(SBitmapCore* level, StreamReader& r, int32_t code, uint32_t reduction)
{
    const uint32_t format = r.readU8();
    const int32_t width = r.readU16();
    const int32_t height = r.readU16();
    if (format < SBitmapCore::kFormat8 || format > SBitmapCore::kFormat32 || r.error())
        return false;
    const bool alpha = code == 36;
    uint32_t table[1 + SBitmapCore::kPaletteEntries] = {};
    uint32_t count = 0;
    if (format == SBitmapCore::kFormat8) {
        // The record stores the count less one, so a byte of 255 means 256 colours.
        count = uint32_t(r.readU8()) + 1;
        if (r.error())
            return false;
    }
    const int64_t start = r.position();
    const int64_t end = std::min<int64_t>(r.end(), r.blockLength());
    if (start > end)
        return false;
    TagInflater inflater(r.buffer()->data() + start, uint32_t(end - start));
    if (!inflater.ok())
        return false;
    // Slot 0 holds the number of colours and the colours start at slot 1, the layout handed to
    // halveBlock.
    table[0] = count;
    for (uint32_t i = 0; i < count; ++i) {
        // The preset fourth byte makes three-byte entries opaque: 0x10, 0x20, 0x30 becomes
        // 0xFF102030.
        uint8_t entry[4] = { 0, 0, 0, 0xFF };
        if (inflater.read(entry, alpha ? 4 : 3) != TagInflater::Result::Full)
            return false;
        table[1 + i]
            = uint32_t(entry[3]) << 24 | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
    }
    // The division drops leftover rows and columns: a width of 101 at reduction 4 gives 25 and
    // ignores the last column.
    const int32_t levelWidth = width / int32_t(reduction);
    const int32_t levelHeight = height / int32_t(reduction);
    const uint64_t rowBytes = rowBytesFor(format, width);
    const uint64_t bandBytes = rowBytes * reduction;
    // The largest intermediate result is the first halving, reduction / 2 rows of width / 2 pixels
    // at 4 bytes, which takes half of this. For width 100 at reduction 8 that is 800 of 1600
    // bytes.
    const uint64_t scratchBytes = uint64_t(reduction) * uint64_t(width) * 2;
    if (levelWidth <= 0 || levelHeight <= 0 || bandBytes > 0x7FFFFFFF || scratchBytes > 0x7FFFFFFF)
        return false;
    if (!level->setup(SBitmapCore::kFormat32, levelWidth, levelHeight))
        return false;
    level->setTransparent(alpha);
    std::vector<uint8_t> band(static_cast<size_t>(bandBytes));
    std::vector<uint8_t> scratch(static_cast<size_t>(scratchBytes));
    CoreWriteLock lock(level);
    uint8_t* pixels = level->getPixelBuffer();
    if (!pixels)
        return false;
    const uint32_t halvings = log2Of(reduction);
    for (int32_t y = 0; y < levelHeight; ++y) {
        // Only an outright error stops the decoding; a band that comes up short is still used,
        // unlike a palette entry, which must be full.
        if (inflater.read(band.data(), bandBytes) == TagInflater::Result::Error) {
            level->releasePixels(false);
            return false;
        }
        // Has to come before the halving, which works on samples in native order.
        swapSampleBytes(band.data(), bandBytes, format);
        uint8_t* row = pixels + ptrdiff_t(y) * level->rowBytes();
        // Halving k of the band: rows and columns of the previous result
        // halve; the last goes into the level row.
        const uint8_t* from = band.data();
        int32_t fromStride = int32_t(rowBytes);
        uint32_t fromFormat = format;
        int32_t side = int32_t(reduction);
        int32_t columns = width;
        // At reduction 8 and width 100, the band of 8 rows by 100 becomes 4 by 50, 2 by 25 and
        // then 1 by 12 in the level row. At reduction 2 the only halving writes straight to the
        // row and the scratch is unused.
        for (uint32_t k = 1; k <= halvings; ++k) {
            side /= 2;
            columns /= 2;
            const bool last = k == halvings;
            uint8_t* to = last ? row : scratch.data();
            const int32_t toStride = last ? level->rowBytes() : columns * 4;
            halveBlock(from, fromStride, fromFormat, to, toStride, last ? levelWidth : columns,
                last ? 1 : side, table);
            // After the first halving the pixels are 32-bit whatever the record's format. At
            // reduction 8 the second halving both reads and writes the scratch, so halveBlock is
            // relied on to work in place.
            from = scratch.data();
            fromStride = toStride;
            fromFormat = SBitmapCore::kFormat32;
        }
    }
    return true;
}

bool decodeReducedJpeg(SBitmapCore* level, StreamReader& r, int32_t code, uint32_t reduction)
{
    const int32_t tagEnd = r.end();
    uint16_t deblocking = 0;
    int64_t imageEnd = tagEnd;
    if (code == 35 || code == 90) {
        // Here the image is followed by its alpha data, and the offset is the image's length.
        // Values from 0x80000000 up turn negative and are refused.
        const int32_t offset = int32_t(r.readU32());
        if (offset < 0 || r.error())
            return false;
        if (code == 90)
            deblocking = r.readU16();
        // Counted from the position after the deblocking field, so that field must be read first.
        // With the position at 100, an offset of 500 and a tag ending at 1000, the image is 100 to
        // 600 and the alpha 600 to 1000.
        imageEnd = std::min<int64_t>(tagEnd, int64_t(r.position()) + offset);
    }
    const int64_t start = r.position();
    // A range the buffer does not cover counts as zero bytes, so no pointer is formed from it.
    const uint32_t available = r.buffer()->covers(start, imageEnd) ? uint32_t(imageEnd - start) : 0;
    const BitmapDecoderKind kind = imageKindOf(available ? r.buffer()->data() + start : nullptr, available);
    if (kind != BitmapDecoderKind::Jpeg)
        return false;
    // Pulls the reader's end in to the image, so that the JPEG decoder does not run on into the
    // alpha data.
    r.setEnd(int32_t(imageEnd));
    auto decoder = std::make_unique<JpegDecoder>();
    JpegDecoder::clear(decoder.get());
    bool badHuffman = false;
    bool ok = jpegOpen(decoder.get(), &r, &badHuffman)
        && jpegDecodeInto(decoder.get(), level, &badHuffman, deblocking, reduction);
    // Runs whether opening or decoding failed or not, which is why the result is held in ok and
    // tested afterwards.
    jpegClose(decoder.get());
    if (!ok)
        return false;
    // Code 35 goes through the alpha step every time; code 90 only when bytes follow the image.
    // The end is widened again and the position set outright, so it does not matter where the JPEG
    // decoder stopped reading.
    if (code == 35 || (code == 90 && imageEnd < tagEnd)) {
        r.setEnd(tagEnd);
        r.setPosition(int32_t(imageEnd));
        level->setTransparent(true);
        if (!applyAlphaStream(level, r, tagEnd, reduction)) {
            level->releasePixels(false);
            return false;
        }
    }
    return true;
}

} // namespace

MovieBitmapDefinition::MovieBitmapDefinition(
    CorePlayer* player, SharedDataBuffer* buffer, int32_t tagStart, int32_t tagLength, ScriptPlayer* movie)
    : m_player(player)
    , m_buffer(buffer)
    , m_tagStart(tagStart)
    , m_tagLength(tagLength)
    , m_movie(movie)
{
    // Pairs with the release in the destructor, which keeps the record's bytes available for as
    // long as this definition exists.
    if (m_buffer)
        m_buffer->retain();
}

MovieBitmapDefinition::~MovieBitmapDefinition()
{
    SharedDataBuffer::release(m_buffer);
}

bool MovieBitmapDefinition::decodeReduced(SBitmapCore* level, SBitmapCore* root, uint32_t reduction)
{
    return decodeReducedFromDefinition(level, root, *this, reduction);
}

// The root core is not used; everything comes from the definition's record. The level may hold
// partial state after a false return, but its lock and use counts are put back.
bool decodeReducedFromDefinition(
    SBitmapCore* level, SBitmapCore*, const MovieBitmapDefinition& definition, uint32_t reduction)
{
    if ((reduction != 2 && reduction != 4 && reduction != 8) || !definition.buffer())
        return false;
    // 1. Read the record's header and decode at the reduced size its kind allows.
    StreamReader r;
    r.attach(definition.buffer(), definition.tagStart(),
        int32_t(int64_t(definition.tagStart()) + definition.tagLength()));
    const int32_t code = r.readTagHeader(r.blockLength());
    if (code < 0)
        return false;
    // Steps over the character id that opens the body of each of these tags.
    r.skip(2);
    // The level's lock (a lock that asked for its bits) outlives the set-up.
    const int32_t locks = level->lockCount();
    const uint32_t uses = level->useCount();
    bool ok = false;
    // Other codes, such as the code 6 record that needs the movie's shared tables, leave ok false.
    if (code == 20 || code == 36)
        ok = decodeReducedLossless(level, r, code, reduction);
    else if (code == 21 || code == 35 || code == 90)
        ok = decodeReducedJpeg(level, r, code, reduction);
    level->restoreCounts(locks, uses);
    // Success also requires that the level really ended up with pixels.
    return ok && level->hasBits();
}
