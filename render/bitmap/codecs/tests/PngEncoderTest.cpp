// render/bitmap/codecs/tests/PngEncoderTest.cpp: the PNG encoder's colour
// type, un-premultiplication and filter choice, and its files read back by
// libpng with the chunk layout checked byte by byte.
#include "render/bitmap/codecs/PngEncoder.h"

#include "render/bitmap/codecs/tests/oracle/MemoryPngSink.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

namespace {

uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Fills a surface with words; the surface is unlocked afterwards.
void fill(PixelSurface& surface, const std::vector<uint32_t>& words)
{
    // A failed lock returns from this helper alone. The words are packed without gaps, so they are
    // copied row by row to follow the surface's own stride; there must be width * height of them.
    ASSERT_TRUE(surface.lock(nullptr));
    for (int y = 0; y < surface.height(); ++y)
        std::memcpy(surface.getPixels() + int64_t(y) * surface.getRowBytes(),
            &words[size_t(y) * surface.width()], size_t(surface.width()) * 4);
    surface.unlock();
}

std::vector<uint8_t> encode(PixelSurface& surface, const SurfaceRect& rect, bool fast)
{
    MemoryPngSink sink;
    EXPECT_TRUE(encodePng(&surface, rect, &sink, fast));
    // The encoder has to give back any lock it takes. A failed encoding is only recorded here, and
    // whatever reached the sink is still returned.
    EXPECT_EQ(surface.lockCount(), 0);
    return sink.bytes;
}

SurfaceRect whole(const PixelSurface& surface)
{
    // The order is left, right, top, bottom, with right and bottom exclusive, not the usual left,
    // top, right, bottom.
    return { 0, surface.width(), 0, surface.height() };
}

TEST(PngEncoder, ColourTypeFollowsFormatAlphaAndFastMode)
{
    struct Case {
        uint32_t format;
        uint32_t pixel;
        bool fast;
        int colourType;
    };
    // Colour type 2 is RGB and 6 is RGBA. An all-opaque premultiplied surface drops to RGB only
    // outside fast mode. In the opaque format the alpha byte is ignored, so its 0x00 pixels still
    // give RGB.
    const Case cases[] = {
        { kSurface32Premultiplied, 0xFF102030, false, 2 },
        { kSurface32Premultiplied, 0xFF102030, true, 6 },
        { kSurface32Premultiplied, 0x80102030, false, 6 },
        { kSurface32Opaque, 0x00102030, false, 2 },
        { kSurface32Opaque, 0x00102030, true, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.fast ? " fast" : ""));
        MemoryPixelSurface surface(nullptr, nullptr, 3, 2, c.format);
        fill(surface, std::vector<uint32_t>(6, c.pixel));
        const auto file = encode(surface, whole(surface), c.fast);
        // 33 bytes are the signature and the whole IHDR chunk. The colour type is at offset 25: 8
        // of signature, 8 of length and type, 8 of width and height, 1 of depth.
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(file[25], c.colourType);
        const OracleImage back = readPngWithOracle(file);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.colourType, c.colourType);
    }
    MemoryPixelSurface sixteen(nullptr, nullptr, 2, 2, kSurface16Opaque);
    MemoryPngSink sink;
    EXPECT_FALSE(encodePng(&sixteen, whole(sixteen), &sink, false)) << "16-bit surfaces are not encoded";
    // A refusal must leave the surface unlocked as well.
    EXPECT_EQ(sixteen.lockCount(), 0);
}

TEST(PngEncoder, UnpremultipliesWithTheClampedQuotient)
{
    struct Case {
        uint32_t pixel;
        uint8_t rgba[4];
    };
    // The quotient is c * 256 / a. For 0x80400000 that is 64 * 256 / 128 = 128; for 0x01010000 it
    // is 256, clamped to 255. With alpha 0 there is nothing to divide by and the colour bytes pass
    // unchanged.
    const Case cases[] = {
        { 0x80400000, { 128, 0, 0, 128 } },
        { 0x01010000, { 255, 0, 0, 1 } },
        { 0x00102030, { 0x10, 0x20, 0x30, 0 } },
        { 0xFF102030, { 0x10, 0x20, 0x30, 255 } },
    };
    MemoryPixelSurface surface(nullptr, nullptr, 4, 1, kSurface32Premultiplied);
    std::vector<uint32_t> words;
    for (const Case& c : cases)
        words.push_back(c.pixel);
    fill(surface, words);
    const OracleImage back = readPngWithOracle(encode(surface, whole(surface), false));
    ASSERT_TRUE(back.ok);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, std::memcmp(&back.rgba[4 * i], cases[i].rgba, 4));
    }
}

TEST(PngEncoder, FilterChoiceTakesTheLeastCostWithTiesToTheLowerType)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        std::vector<uint8_t> above;
        uint8_t expected;
    };
    // For twelve bytes of 200 at three bytes a pixel, None leaves twelve bytes of 200 but Sub only
    // three. A row of three bytes is a single pixel with no left neighbour, so Sub changes nothing
    // and the tie goes to None.
    const Case cases[] = {
        { "equal bytes: Sub zeroes all after the first pixel", std::vector<uint8_t>(12, 200), {}, 1 },
        { "equal small bytes: None costs the same as Sub", std::vector<uint8_t>(3, 1), {}, 0 },
        { "zero row: None costs nothing", std::vector<uint8_t>(12, 0), {}, 0 },
        { "a row equal to the one above: Up", { 9, 200, 3, 77, 150, 1 }, { 9, 200, 3, 77, 150, 1 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One candidate row for each of the five PNG filter types, laid end to end, with out[f]
        // pointing at the row for type f. A null row above stands for the first row of an image.
        std::vector<uint8_t> storage(5 * c.row.size());
        uint8_t* out[5];
        for (int f = 0; f < 5; ++f)
            out[f] = storage.data() + f * c.row.size();
        EXPECT_EQ(choosePngFilter(c.row.data(), c.above.empty() ? nullptr : c.above.data(),
                      uint32_t(c.row.size()), 3, out),
            c.expected);
    }
}

TEST(PngEncoder, OutputReadsBackWithValidChunksAndThePatchedIdatLength)
{
    std::mt19937 random(5);
    for (uint32_t format : { kSurface32Premultiplied, kSurface32Opaque }) {
        for (bool fast : { false, true }) {
            SCOPED_TRACE(std::to_string(format) + (fast ? " fast" : ""));
            MemoryPixelSurface surface(nullptr, nullptr, 61, 40, format);
            std::vector<uint32_t> words(61 * 40);
            for (size_t i = 0; i < words.size(); ++i) {
                // Smooth rows with noise, so every filter gets chosen.
                const uint32_t a
                    = format == kSurface32Premultiplied ? (i % 7 == 0 ? 255 : random() & 0xFF) : 255;
                const uint32_t r = ((i % 61) * 4 + (random() & 3)) * a / 255;
                const uint32_t g = ((i / 61) * 6) * a / 255;
                const uint32_t b = (random() & 0xFF) * a / 255;
                words[i] = a << 24 | r << 16 | g << 8 | b;
            }
            fill(surface, words);
            // Columns 3 to 57 and rows 2 to 38, so 55 x 37. Starting away from the corner shows up
            // an encoder that ignores the offsets, which is why the source words are looked up at
            // x + 3 and y + 2.
            const SurfaceRect rect { 3, 58, 2, 39 };
            const auto file = encode(surface, rect, fast);
            const OracleImage back = readPngWithOracle(file);
            ASSERT_TRUE(back.ok) << "libpng checks every CRC";
            ASSERT_EQ(back.width, 55);
            ASSERT_EQ(back.height, 37);
            // Every pixel survives: opaque ones exactly, others as the
            // clamped quotient.
            int mismatches = 0;
            for (int y = 0; y < 37; ++y) {
                for (int x = 0; x < 55; ++x) {
                    const uint32_t p = words[size_t(y + 2) * 61 + size_t(x + 3)];
                    const uint32_t a = format == kSurface32Opaque ? 255 : p >> 24;
                    const uint8_t* got = &back.rgba[(size_t(y) * 55 + x) * 4];
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t c = (p >> (16 - 8 * k)) & 0xFF;
                        // For c = 100 and a = 200 the file should hold 100 * 256 / 200 = 128.
                        const uint32_t want = a == 0 || a == 255 ? c : std::min<uint32_t>(255, c * 256 / a);
                        mismatches += got[k] != want;
                    }
                    mismatches += got[3] != a;
                }
            }
            EXPECT_EQ(mismatches, 0);
            // Signature, IHDR, one IDAT whose length reaches its CRC, IEND.
            size_t position = 8 + 25;
            ASSERT_EQ(std::memcmp(&file[position + 4], "IDAT", 4), 0);
            const uint32_t length = readBE32(&file[position]);
            const uint32_t crc = uint32_t(crc32(0, &file[position + 4], 4 + length));
            EXPECT_EQ(readBE32(&file[position + 8 + length]), crc);
            position += 12 + length;
            // Just 12 bytes may remain after the IDAT, the size of an empty chunk, so there is no
            // room for a second IDAT. The next line compares that chunk's zero length and its
            // type.
            ASSERT_EQ(file.size(), position + 12);
            EXPECT_EQ(std::memcmp(&file[position], "\0\0\0\0IEND", 8), 0);
        }
    }
}

} // namespace
