// render/bitmap/codecs/tests/RecordFixture.cpp
#include "render/bitmap/codecs/tests/RecordFixture.h"

#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/codecs/tests/oracle/GifOracle.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "tools/movie/Container.h"
#include "tools/movie/TagStream.h"
#include "tools/movie/Tags.h"

namespace recordtest {

// Builds bitmap definition tags and small image files in memory and puts bitmap cores over them
// for decoder tests. The record builders assemble a body and wrap it through a TagStream, while
// the image builders hand computed pixels to the JPEG, PNG and GIF reference encoders.
// Records::coreOver keeps a copy of the tag and the core made from it until the fixture ends, and
// wordsOf reads a core's pixels back for comparison.
std::vector<uint8_t> rawTag(uint16_t code, const std::vector<uint8_t>& body)
{
    qmvwriter::TagStream out;
    out.appendRaw(code, body, qmvwriter::HeaderRule::Long);
    return out.bytes();
}

// Keeps only the low 16 bits, low byte first: 0x12345 is appended as 45 23.
void putU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes)
{
    return qmvwriter::deflateBytes(bytes);
}

std::vector<uint8_t> losslessTag(uint16_t code, uint32_t format, uint32_t width, uint32_t height,
    const std::vector<uint8_t>& table, uint32_t countByte, const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> body;
    putU16(body, 1);
    body.push_back(uint8_t(format));
    putU16(body, width);
    putU16(body, height);
    // The count byte is written as passed and not derived from the table, so a test can make the
    // two disagree.
    if (format <= 3)
        body.push_back(uint8_t(countByte));
    // The table and the rows share one deflate stream, table first, so both come out of a single
    // inflate.
    std::vector<uint8_t> data = table;
    data.insert(data.end(), rows.begin(), rows.end());
    const std::vector<uint8_t> stream = deflated(data);
    body.insert(body.end(), stream.begin(), stream.end());
    return rawTag(code, body);
}

std::vector<uint8_t> jpegFile(int width, int height, uint32_t seed)
{
    JpegImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seed = seed;
    spec.quality = 90;
    return writeJpegWithOracle(spec);
}

std::vector<uint8_t> pngFile(int width, int height, bool alpha)
{
    PngImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = alpha ? 6 : 2;
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Values wrap at 256: red repeats every 16 columns and green every 16 rows. Alpha
            // falls by 8 a column, from 255 at column 0 to 7 at column 31.
            spec.rows.insert(spec.rows.end(), { uint8_t(x * 16), uint8_t(y * 16), uint8_t(x + y) });
            if (channels == 4)
                spec.rows.push_back(uint8_t(255 - 8 * x));
        }
    return writePngWithOracle(spec);
}

std::vector<uint8_t> gifFile(int width, int height, int transparentIndex)
{
    std::vector<uint8_t> file;
    int error = 0;
    // The vector's address becomes the UserData that appendGifBytes writes through, so file must
    // stay in place until EGifCloseFile.
    GifFileType* out = EGifOpen(&file, appendGifBytes, &error);
    GifColorType colours[4] = { { 0, 0, 0 }, { 80, 80, 80 }, { 160, 160, 160 }, { 255, 255, 255 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The version goes out with the screen descriptor, so it has to be chosen before that call.
    EGifSetGifVersion(out, true);
    EGifPutScreenDesc(out, width, height, 8, 0, map);
    if (transparentIndex >= 0) {
        // The leading 1 is the transparency flag, the two zeros are the delay, and the last byte
        // is the index. The block must precede the image it applies to.
        const GifByteType control[4] = { 1, 0, 0, GifByteType(transparentIndex) };
        EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(out, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            line[size_t(x)] = GifPixelType((x + y) % 4);
        EGifPutLine(out, line.data(), width);
    }
    EGifCloseFile(out, &error);
    GifFreeMapObject(map);
    return file;
}

std::vector<uint8_t> jpeg2Tag(const std::vector<uint8_t>& image)
{
    qmvwriter::TagStream out;
    qmvwriter::appendDefineBitsJpeg2(out, { .id = 1, .image = image });
    return out.bytes();
}

std::vector<uint8_t> jpeg3Tag(const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha)
{
    qmvwriter::TagStream out;
    qmvwriter::appendDefineBitsJpeg3(out, { .id = 1, .image = image, .alpha = alpha });
    return out.bytes();
}

std::vector<uint8_t> jpeg4Tag(
    const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha, uint16_t deblock)
{
    qmvwriter::TagStream out;
    qmvwriter::appendDefineBitsJpeg4(out, { .id = 1, .image = image, .alpha = alpha, .deblocking = deblock });
    return out.bytes();
}

std::vector<uint32_t> wordsOf(SBitmapCore& core)
{
    std::vector<uint32_t> words;
    core.lockBits(false);
    const uint8_t* pixels = core.getPixelBuffer();
    // A core without pixels gives an empty vector, and the unlock below still runs.
    if (pixels) {
        for (int32_t y = 0; y < core.getHeight(); ++y) {
            const uint8_t* row = pixels + ptrdiff_t(y) * core.rowBytes();
            for (int32_t x = 0; x < core.getWidth(); ++x) {
                // Palette colours start at slot 1, so index 0 reads word 1 and index 255 reads
                // word 256.
                if (core.format() == SBitmapCore::kFormat8)
                    words.push_back(core.palette()[1 + row[x]]);
                else if (core.format() == SBitmapCore::kFormat16)
                    words.push_back(reinterpret_cast<const uint16_t*>(row)[x]);
                else
                    words.push_back(reinterpret_cast<const uint32_t*>(row)[x]);
            }
        }
    }
    core.unlockBits();
    return words;
}

SBitmapCore* Records::coreOver(const std::vector<uint8_t>& tag, ScriptPlayer* movie)
{
    // The copy sits in its own heap object, so later calls that grow m_tags do not move the vector
    // behind this reference.
    m_tags.push_back(std::make_unique<std::vector<uint8_t>>(tag));
    const std::vector<uint8_t>& bytes = *m_tags.back();
    SharedDataBuffer* buffer = SharedDataBuffer::create(bytes.data(), int32_t(bytes.size()), false, nullptr);
    SBitmapCore* core = newDefinitionCore(player(), buffer, 0, int32_t(bytes.size()), movie);
    SharedDataBuffer::release(buffer);
    m_cores.push_back(core);
    return core;
}

// The body runs before any member is destroyed, so the cores go while the tag bytes and the player
// still exist.
Records::~Records()
{
    for (SBitmapCore* core : m_cores)
        delete core;
}

} // namespace recordtest
