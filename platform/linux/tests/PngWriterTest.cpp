// PNG screenshots: what is written reads back pixel for pixel; surfaces
// and paths it cannot write leave no file.
#include "platform/linux/PngWriter.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace {

std::string tempPath(const char* name)
{
    return "/tmp/vh-png-" + std::to_string(getpid()) + "-" + name;
}

void paint(PixelSurface& surface, uint32_t (*colourAt)(int32_t, int32_t))
{
    ASSERT_TRUE(surface.lock(nullptr));
    for (int32_t y = 0; y < surface.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes());
        for (int32_t x = 0; x < surface.width(); ++x)
            row[x] = colourAt(x, y);
    }
    surface.unlock();
}

TEST(PngWriterTest, AnOpaqueSurfaceReadsBackPixelForPixel)
{
    MemoryPixelSurface surface(nullptr, nullptr, 7, 5, kSurface32Opaque);
    // The top byte of an opaque surface means nothing and is not written.
    paint(surface, [](int32_t x, int32_t y) {
        return 0x12000000u | uint32_t(x * 30) << 16 | uint32_t(y * 50) << 8 | 0x7Fu;
    });
    const std::string path = tempPath("opaque.png");
    ASSERT_TRUE(writeSurfacePng(surface, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    ASSERT_EQ(image.channels, 3);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const uint8_t* p = &image.pixels[size_t(y * 7 + x) * 3];
            EXPECT_EQ(p[0], x * 30);
            EXPECT_EQ(p[1], y * 50);
            EXPECT_EQ(p[2], 0x7F);
        }
    std::filesystem::remove(path);
}

TEST(PngWriterTest, APremultipliedSurfaceIsWrittenWithStraightAlpha)
{
    MemoryPixelSurface surface(nullptr, nullptr, 2, 1, kSurface32Premultiplied);
    paint(surface, [](int32_t x, int32_t) { return x == 0 ? 0x80400000u : 0x00000000u; });
    const std::string path = tempPath("alpha.png");
    ASSERT_TRUE(writeSurfacePng(surface, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    ASSERT_EQ(image.channels, 4);
    EXPECT_EQ(image.pixels[0], 0x80); // 0x40 of 0x80 is half: 0x80 of 0xFF
    EXPECT_EQ(image.pixels[3], 0x80);
    EXPECT_EQ(image.pixels[7], 0);
    std::filesystem::remove(path);
}

// A frame of 0xAARRGGBB words whose top byte should not matter.
struct FrameCase {
    const char* name;
    int32_t width;
    int32_t height;
    std::function<uint32_t(int32_t, int32_t)> colourAt;
};

uint32_t noise(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 13);
}

// Flat spans of every length from 1 to 300 pixels (span k of row y is
// 1 + (14k + y) % 300 long), each differing from the one before in one or
// two channels, so the runs of equal filtered bytes take every length
// around the longest match and its neighbours.
uint32_t spans(int32_t x, int32_t y)
{
    int32_t span = 0;
    for (int32_t start = 0, length = 1 + y; start + length <= x; length = 1 + (14 * ++span + y) % 300)
        start += length;
    const uint32_t shift = uint32_t(8 * ((span + y) % 3));
    return 0xFF000000u | uint32_t(span * 37 & 0xFF) << shift;
}

// Rows that differ from their neighbours: flat, gradient and noise in
// turn, so a strip's bytes out of place or one joined wrongly show.
uint32_t stripes(int32_t x, int32_t y)
{
    switch (y % 3) {
    case 0:
        return 0xFF000000u | uint32_t(y) * 0x010307u;
    case 1:
        return 0xFF000000u | uint32_t(x + y) << 8;
    default:
        return noise(x, y);
    }
}

std::vector<uint32_t> frameOf(const FrameCase& frame)
{
    std::vector<uint32_t> image(size_t(frame.width) * size_t(frame.height));
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            image[size_t(y) * size_t(frame.width) + size_t(x)] = frame.colourAt(x, y);
    return image;
}

TEST(PngWriterTest, FramesReadBackPixelForPixel)
{
    const FrameCase frames[] = {
        { "one pixel", 1, 1, [](int32_t, int32_t) { return 0xFF102030u; } },
        { "a vertical gradient", 64, 48,
            [](int32_t, int32_t y) { return 0xFF000000u | uint32_t(y * 5) << 8; } },
        { "all rows equal, junk in the top byte", 37, 9, [](int32_t, int32_t) { return 0x01FEFEFEu; } },
        { "odd width, every byte value", 257, 5,
            [](int32_t x, int32_t y) { return uint32_t(x + y) * 0x00010101u ^ 0x00800000u; } },
        { "spans of every length", 6001, 14, spans },
        { "noise over several IDAT chunks", 400, 300, noise },
        { "more strips than threads, the last one short", 600, 901, stripes },
        { "rows longer than a strip", 400000, 2,
            [](int32_t x, int32_t y) { return x % 1000 < 500 ? 0xFF00FF00u : noise(x, y); } },
    };
    const std::string path = tempPath("frame.png");
    for (const FrameCase& frame : frames) {
        SCOPED_TRACE(frame.name);
        const std::vector<uint32_t> image = frameOf(frame);
        ASSERT_TRUE(writeImagePng(image, frame.width, frame.height, path));
        PngImage png;
        ASSERT_TRUE(readPng(path, png));
        ASSERT_EQ(png.width, frame.width);
        ASSERT_EQ(png.height, frame.height);
        ASSERT_EQ(png.channels, 3);
        std::vector<uint8_t> expected;
        for (uint32_t p : image)
            expected.insert(expected.end(), { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p) });
        EXPECT_TRUE(png.pixels == expected);
    }
    std::filesystem::remove(path);
}

uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(PngWriterTest, TheJoinedStripsAreOneZlibStreamWithItsChecksum)
{
    // Read without the PNG reader, which may stop before the checksum:
    // every chunk's CRC holds, and the IDAT bytes inflate to the end of
    // the stream (so the Adler-32 of all rows holds) with none left over.
    const FrameCase frame { "stripes", 600, 901, stripes };
    const std::vector<uint32_t> image = frameOf(frame);
    const std::string path = tempPath("stream.png");
    ASSERT_TRUE(writeImagePng(image, frame.width, frame.height, path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file { std::istreambuf_iterator<char>(in), {} };
    std::vector<uint8_t> compressed;
    int chunks = 0;
    size_t at = 8;
    for (bool ended = false; !ended;) {
        ASSERT_LE(at + 12, file.size());
        const uint32_t length = bigEndian(&file[at]);
        ASSERT_LE(at + 12 + length, file.size());
        const uint8_t* type = &file[at + 4];
        EXPECT_EQ(crc32(0, type, length + 4), bigEndian(type + 4 + length));
        if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), type + 4, type + 4 + length);
            ++chunks;
        }
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_GE(chunks, 1);
    const size_t lineBytes = size_t(frame.width) * 3 + 1;
    std::vector<uint8_t> rows(lineBytes * size_t(frame.height) + 1);
    z_stream stream {};
    ASSERT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = compressed.data();
    stream.avail_in = uInt(compressed.size());
    stream.next_out = rows.data();
    stream.avail_out = uInt(rows.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << (stream.msg ? stream.msg : "");
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the stream's end";
    EXPECT_EQ(stream.total_out, rows.size() - 1);
    inflateEnd(&stream);
    std::filesystem::remove(path);
}

TEST(PngWriterTest, EveryAlphaAndColourIsUnpremultipliedRoundingToNearest)
{
    // Column c, row a: colour c at alpha a in all three channels (a colour
    // above its alpha is clamped), and noise's channels beside it.
    MemoryPixelSurface surface(nullptr, nullptr, 512, 256, kSurface32Premultiplied);
    paint(surface, [](int32_t x, int32_t y) {
        const uint32_t c = x < 256 ? uint32_t(x) : noise(x, y) & 0xFF;
        return uint32_t(y) << 24 | c << 16 | (x < 256 ? c : (c * 7) & 0xFF) << 8 | (x < 256 ? c : 255 - c);
    });
    const std::string path = tempPath("alphas.png");
    ASSERT_TRUE(writeSurfacePng(surface, path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    ASSERT_EQ(image.channels, 4);
    ASSERT_TRUE(surface.lock(nullptr));
    int mismatches = 0;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            const uint32_t p
                = reinterpret_cast<const uint32_t*>(surface.getPixels() + y * surface.getRowBytes())[x];
            const uint32_t a = p >> 24;
            const uint8_t* got = &image.pixels[size_t(y * 512 + x) * 4];
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t c = (p >> (16 - 8 * channel)) & 0xFF;
                const uint32_t want = a == 0 || a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
                if (got[channel] != want && ++mismatches <= 5)
                    ADD_FAILURE() << "alpha " << a << " colour " << c << ": " << int(got[channel]) << " for "
                                  << want;
            }
            EXPECT_EQ(got[3], a);
        }
    surface.unlock();
    EXPECT_EQ(mismatches, 0);
    std::filesystem::remove(path);
}

// Files may grow to limit bytes while it lives (a full disk as a write
// sees it), and the signal such a write raises is ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

TEST(PngWriterTest, AFailedWriteIsReportedAndLeavesTheEarlierFile)
{
    const std::string path = tempPath("full.png");
    const std::vector<uint32_t> earlier(16 * 8, 0xFF20C040u);
    ASSERT_TRUE(writeImagePng(earlier, 16, 8, path));
    // Noise compresses to some 360 KB: the limits cut it at its header,
    // inside the first IDAT chunk and inside a later one.
    const FrameCase big { "noise", 400, 300, noise };
    const std::vector<uint32_t> image = frameOf(big);
    for (const rlim_t limit : { rlim_t(20), rlim_t(4096), rlim_t(300000) }) {
        SCOPED_TRACE(limit);
        {
            FileSizeLimit full(limit);
            EXPECT_FALSE(writeImagePng(image, big.width, big.height, path));
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        PngImage png;
        ASSERT_TRUE(readPng(path, png)) << "the earlier file is still whole";
        EXPECT_EQ(png.width, 16);
        EXPECT_EQ(png.pixels[1], 0xC0);
    }
    EXPECT_FALSE(writeImagePng(image, big.width, big.height, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(writeImagePng(image, big.width, big.height + 1, path)) << "fewer pixels than the size";
    std::filesystem::remove(path);
}

TEST(PngWriterTest, WhatCannotBeWrittenLeavesNoFile)
{
    MemoryPixelSurface sixteen(nullptr, nullptr, 4, 4, kSurface16Opaque);
    MemoryPixelSurface empty(nullptr, nullptr, 0, 4, kSurface32Opaque);
    MemoryPixelSurface fine(nullptr, nullptr, 4, 4, kSurface32Opaque);
    const std::string path = tempPath("refused.png");
    EXPECT_FALSE(writeSurfacePng(sixteen, path));
    EXPECT_FALSE(writeSurfacePng(empty, path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(writeSurfacePng(fine, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/x.png.part"));

    PngImage image;
    EXPECT_FALSE(readPng("/nonexistent-dir/x.png", image));
    const std::string junk = tempPath("junk.png");
    FILE* file = std::fopen(junk.c_str(), "wb");
    std::fputs("\x89PNG\r\n\x1a\n not really", file);
    std::fclose(file);
    EXPECT_FALSE(readPng(junk, image)) << "a broken file is an error, not a crash";
    std::filesystem::remove(junk);
}

} // namespace
