// player/movie/ContentMovieBuilder.cpp
#include "player/movie/ContentMovieBuilder.h"

#include "media/sound/Mp3FrameHeader.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/TagCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace content {

namespace {

// Writes complete one-frame movies around an image or an MP3 sound, tag by tag, into the caller's
// writer. Both builders check their input first, then write the header with a zero length, the
// definition tags, and last the real length over that zero. An image needs the registered size
// reader, because its pixel size sets the frame, the shape and the placement. Write failures
// collect in the writer and are asked for once, at the end.
ImageSizeReader g_sizeReader = nullptr;

constexpr uint16_t kFrameRate12 = 0x0C00;
constexpr uint8_t kJpegPrefix[4] = { 0xFF, 0xD9, 0xFF, 0xD8 };
constexpr int32_t kTypeJpeg = 1;

void writeHeader(ContentMovieWriter& out, int version, int32_t width, int32_t height)
{
    out.clear();
    const uint8_t signature[3] = { 'V', 'M', 'Q' };
    out.writeBytes(signature, 3);
    out.write8(uint8_t(version));
    out.write32(0); // patched when the movie is complete
    out.writeRect(0, width, 0, height);
    out.write16(kFrameRate12);
    out.write16(1);
}

// Call it after the last tag: the length counts the whole movie, header included, and replaces the
// zero at byte 4.
void finishLength(ContentMovieWriter& out)
{
    out.patch32(4, uint32_t(out.length()));
}

int32_t nearestInt(double value)
{
    if (!(value == value))
        return 0;
    // The range tests follow the rounding and precede the cast, because casting a double outside
    // the int32_t range is undefined.
    value = std::nearbyint(value);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

void setImageSizeReader(ImageSizeReader reader)
{
    g_sizeReader = reader;
}

ImageSizeReader imageSizeReader()
{
    return g_sizeReader;
}

int contentMovieVersion(int movieVersion)
{
    // Version 4 becomes 6, while 7 and above stay as they are.
    return movieVersion < 7 ? 6 : movieVersion;
}

bool buildImageMovie(ContentMovieWriter& out, int32_t type, const uint8_t* data, uint32_t length,
    const ImageMovieOptions& options)
{
    out.clear();
    int32_t width = 0;
    int32_t height = 0;
    std::string why;
    auto refuse = [&](std::string reason) {
        // The size reader's own reason wins over the general one passed in.
        if (options.why)
            *options.why = why.empty() ? std::move(reason) : why;
        return false;
    };
    if (!g_sizeReader || !data || !g_sizeReader(options.player, type, data, length, &width, &height, &why)
        || width < 0 || height < 0)
        return refuse("the image's header cannot be read");
    if (type == kTypeJpeg) {
        // This limits only the frame and shape size; the JPEG bytes are written unchanged.
        width = std::min(width, options.maxJpegDimension);
        height = std::min(height, options.maxJpegDimension);
    }
    // Twips in 64 bits: a size past the rectangle's reach builds nothing.
    const int64_t twipsWide = int64_t(width) * 20;
    const int64_t twipsHigh = int64_t(height) * 20;
    // The limit is 1073741823 twips, so 53687091 pixels is the largest side that passes. It also
    // keeps a side within 30 bits, which the move's bit count below depends on.
    if (twipsWide > INT32_MAX / 2 || twipsHigh > INT32_MAX / 2)
        return refuse("the image is larger than a movie's rectangle holds");
    const int32_t w = int32_t(twipsWide);
    const int32_t h = int32_t(twipsHigh);
    const bool jpeg = type == kTypeJpeg;
    const int version
        = options.forLoader ? std::max(options.movieVersion, 9) : contentMovieVersion(options.movieVersion);
    writeHeader(out, version, w, h);

    if (options.forLoader) {
        out.beginTag(kTagFileAttributes, true);
        out.write32(8); // TX3
        out.endTag();
        out.beginTag(kTagDefineBitsJPEG4, true);
        out.write16(1);
        out.write32(uint32_t(uint64_t(length) + (jpeg ? 4 : 0) + 2));
        // Fixed point with 8 fraction bits: a filter of 0.5 is written as 128.
        out.write16(uint16_t(nearestInt(options.deblockingFilter * 256)));
        if (jpeg)
            out.writeBytes(kJpegPrefix, 4);
        out.writeBytes(data, length);
        out.endTag();
        out.beginTag(kTagPlaceImagePrivate, false);
        out.write16(1);
        out.write16(1);
        out.writeRect(0, w, 0, h);
        out.endTag();
    } else {
        out.beginTag(kTagDefineBitsJPEG2, true);
        out.write16(1);
        if (jpeg)
            out.writeBytes(kJpegPrefix, 4);
        out.writeBytes(data, length);
        out.endTag();

        out.beginTag(kTagDefineShape, true);
        out.write16(2);
        out.writeRect(0, w, 0, h);
        out.write8(2); // fill styles
        // Chosen by the loading movie's own version, not by the header's, which is never below 6
        // here.
        const uint8_t fillType = options.movieVersion < 8 ? 0x41 : 0x43;
        // The bitmap defined above is the second fill, so the path has to select index 2.
        for (uint16_t bitmap : { uint16_t(0xFFFF), uint16_t(1) }) {
            out.write8(fillType);
            out.write16(bitmap);
            out.writeBytes(kContentBitmapFillMatrix, sizeof kContentBitmapFillMatrix);
        }
        out.write8(0); // line styles
        out.write8(0x20); // 2 fill bits, 0 line bits
        // Style change: fill style 1 and a move to (width, height).
        out.writeBits(0, 1);
        out.writeBits(0x05, 5);
        // One bit more than the value needs, for the sign: 100 pixels are 2000 twips, 11 bits, so
        // 12 are used. The largest accepted side gives 31, the most the 5-bit count can hold.
        const int moveBits = 1 + ContentMovieWriter::bitLength(uint32_t(std::max(w, h)));
        out.writeBits(uint32_t(moveBits), 5);
        out.writeBits(uint32_t(w), moveBits);
        out.writeBits(uint32_t(h), moveBits);
        out.writeBits(2, 2); // fill style 1 = 2
        // From (w, h) the pen goes to (0, h), (0, 0), (w, 0) and back to (w, h), which closes the
        // rectangle.
        out.writeStraightEdge(-w, false);
        out.writeStraightEdge(-h, true);
        out.writeStraightEdge(w, false);
        out.writeStraightEdge(h, true);
        out.writeBits(0, 6); // end of shape
        out.flushBits();
        out.endTag();

        out.beginTag(kTagPlaceObject2, false);
        out.write8(0x02);
        out.write16(1);
        out.write16(2);
        // Matrix: no scale, no rotation, a translation of 16 bits, or more
        // for an image whose half size does not fit them (16 bits would
        // wrap it to the other side).
        out.writeBits(0, 1);
        out.writeBits(0, 1);
        // A side of 4000 pixels has a half size of 40000 twips, which takes 16 bits and a sign, so
        // 17 are used.
        const int translateBits
            = std::max(16, 1 + ContentMovieWriter::bitLength(uint32_t(std::max(w, h) / 2)));
        out.writeBits(uint32_t(translateBits), 5);
        // Moving by minus half of each side puts the image's centre on the movie's origin.
        out.writeBits(uint32_t(-w / 2), translateBits);
        out.writeBits(uint32_t(-h / 2), translateBits);
        out.flushBits();
        out.endTag();
    }
    out.beginTag(kTagShowFrame, false);
    out.endTag();
    finishLength(out);
    return !out.failed();
}

bool buildEventSoundMovie(ContentMovieWriter& out, const uint8_t* data, uint32_t length, int movieVersion)
{
    out.clear();
    const int64_t start = findMp3Start(data, length);
    if (start < 0)
        return false;
    Mp3FrameHeader first;
    parseMp3FrameHeader(data + start, &first);
    // The samples of the consecutive valid frames from the first on.
    int64_t samples = 0;
    // Stops at the first four bytes that are no valid header, so data after the last frame adds no
    // samples. A last frame that is cut short still counts in full.
    for (int64_t at = start; int64_t(length) - at >= 4;) {
        Mp3FrameHeader header;
        if (!parseMp3FrameHeader(data + at, &header))
            break;
        samples += header.samplesPerFrame;
        at += header.lengthBytes();
    }
    writeHeader(out, contentMovieVersion(movieVersion), 20, 20);
    out.beginTag(kTagRawAudio, true);
    out.write16(1);
    // These four fields fill exactly one byte, 0x2F, whatever rate and channels the MP3 itself
    // has.
    out.writeBits(2, 4); // MP3
    out.writeBits(3, 2); // 44 kHz
    out.writeBits(1, 1); // 16-bit
    out.writeBits(1, 1); // stereo
    // The count is restated at the 44 kHz declared above: 57600 samples at 22050 Hz become 115200.
    const double count = 44100.0 / double(first.sampleRate) * double(samples);
    out.write32(uint32_t(nearestInt(std::min(count, double(INT32_MAX)))));
    out.write16(0);
    // Bytes before the first frame are left out, but everything after it is copied, also what the
    // count above did not reach.
    out.writeBytes(data + start, size_t(int64_t(length) - start));
    out.endTag();
    finishLength(out);
    return !out.failed();
}

} // namespace content
