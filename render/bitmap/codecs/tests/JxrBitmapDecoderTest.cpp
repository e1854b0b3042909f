// render/bitmap/codecs/tests/JxrBitmapDecoderTest.cpp: JPEG XR files into
// bitmaps beside the reference decoder tool, and the window margins cut.
#include "render/bitmap/codecs/JxrBitmapDecoder.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrContainer.h"
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace jxrtest;

namespace {

class JxrBitmapDecoderTest : public ::testing::Test {
protected:
    // 0 header refused, 1 decode failed, 2 decoded.
    int decode(const std::vector<uint8_t>& file, SBitmapCore& core)
    {
        JxrBitmapDecoder decoder(file.data(), uint32_t(file.size()), &core, m_players.player(13));
        if (!decoder.readHeader())
            return 0;
        return decoder.decode() ? 2 : 1;
    }
    uint32_t pixel(SBitmapCore& core, int x, int y)
    {
        return recordtest::wordsOf(core)[size_t(y) * size_t(core.getWidth()) + size_t(x)];
    }
    CodecTestPlayer m_players;
};

TEST_F(JxrBitmapDecoderTest, GreyAndColourFilesMatchTheReferenceTool)
{
    struct Case {
        const char* what;
        uint32_t width, height;
        int channels;
        const char* arguments;
        bool sixteenBits = false; // shown by the high byte
    };
    const Case cases[] = {
        { "grey, 20 wide", 20, 21, 1, "-q 1 -s 3 -l 1 -f" },
        { "colour 4:4:4 with overlap", 40, 30, 3, "-q 1 -s 3 -l 2 -f -d 3" },
        { "colour 4:2:0", 40, 30, 3, "-q 1 -s 3 -l 0 -f -d 1" },
        { "grey of 16 bits", 20, 21, 1, "-q 1 -s 3 -l 1 -f -c 3", true },
        { "colour of 16 bits", 40, 30, 3, "-q 1 -s 3 -l 1 -f -c 10", true },
    };
    for (const Case& c : cases) {
        Raster source = pattern(c.width, c.height, c.channels, 5);
        if (c.sixteenBits)
            for (int32_t& v : source.samples)
                v = std::min(65535, v * 257 + (v & 7) * 13);
        std::vector<uint8_t> file = encodeWithTool(source, c.arguments);
        ASSERT_FALSE(file.empty()) << c.what << ": the encoder tool (libjxr-tools) must be installed";
        Raster expected = decodeWithTool(file, c.channels);
        ASSERT_EQ(expected.samples.size(), size_t(c.width) * c.height * size_t(c.channels));
        SBitmapCore core;
        ASSERT_EQ(decode(file, core), 2) << c.what;
        EXPECT_EQ(core.format(), SBitmapCore::kFormat32);
        EXPECT_EQ(core.getWidth(), int32_t(c.width)) << c.what;
        EXPECT_EQ(core.getHeight(), int32_t(c.height)) << c.what;
        EXPECT_FALSE(core.isTransparent()) << c.what;
        int mismatches = 0;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const int32_t* e = &expected.samples[(y * c.width + x) * uint32_t(c.channels)];
                uint32_t s[3];
                for (int k = 0; k < c.channels; ++k)
                    s[k] = uint32_t(c.sixteenBits ? e[k] >> 8 : e[k]);
                uint32_t want = c.channels == 1 ? 0xFF000000u | s[0] * 0x010101u
                                                : 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
                if (pixel(core, int(x), int(y)) != want && mismatches++ < 3)
                    ADD_FAILURE() << c.what << ": pixel (" << x << ", " << y << ") " << std::hex
                                  << pixel(core, int(x), int(y)) << " want " << want;
            }
    }
}

TEST_F(JxrBitmapDecoderTest, SixteenBitAndSharedExponentFilesMatchTheReferenceTool)
{
    // 5-6-5 words (the first component in the low bits, shown as blue) and
    // shared-exponent colour (mantissas times 2^(e - 136), through the sRGB
    // curve), each beside the decoder tool's decoding in the file's form.
    auto srgb = [](float v) {
        v = v <= 0.003130805f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
        return v <= 0 ? 0u : v >= 1 ? 255u : uint32_t(std::lround(v * 255.0f));
    };
    for (bool sharedExponent : { false, true }) {
        SCOPED_TRACE(sharedExponent ? "shared exponent" : "5-6-5");
        const uint32_t width = 40, height = 30;
        std::vector<uint8_t> file;
        if (sharedExponent) {
            Raster source = pattern(width, height, 4, 7);
            for (size_t i = 3; i < source.samples.size(); i += 4)
                source.samples[i] = 126 + source.samples[i] % 5;
            file = encodeRgbeWithTool(source, "-q 1 -s 3 -l 1 -f");
        } else {
            file = encodeWithTool(pattern(width, height, 3, 7), "-q 1 -s 3 -l 1 -f -c 30");
        }
        ASSERT_FALSE(file.empty());
        Raster expected = decodeWithToolInOwnForm(file, sharedExponent);
        ASSERT_EQ(expected.samples.size(), size_t(width) * height * (sharedExponent ? 4 : 3));
        SBitmapCore core;
        ASSERT_EQ(decode(file, core), 2);
        int mismatches = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const int32_t* s = &expected.samples[(y * width + x) * (sharedExponent ? 4 : 3)];
                uint32_t r, g, b;
                if (sharedExponent) {
                    r = srgb(std::ldexp(float(s[0]), s[3] - 136));
                    g = srgb(std::ldexp(float(s[1]), s[3] - 136));
                    b = srgb(std::ldexp(float(s[2]), s[3] - 136));
                } else {
                    r = uint32_t(s[2] << 3 | s[2] >> 2);
                    g = uint32_t(s[1] << 2 | s[1] >> 4);
                    b = uint32_t(s[0] << 3 | s[0] >> 2);
                }
                uint32_t want = 0xFF000000u | r << 16 | g << 8 | b;
                if (pixel(core, int(x), int(y)) != want && mismatches++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex
                                  << pixel(core, int(x), int(y)) << " want " << want;
            }
    }
}

// The tool writes the whole file's length as the separate alpha plane's
// byte count, which reaches past the file: the count the plane really has,
// written over it.
void fixAlphaByteCount(std::vector<uint8_t>& file)
{
    auto le32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16
            | uint32_t(file[at + 3]) << 24;
    };
    uint32_t directory = le32(4);
    uint32_t entries = uint32_t(file[directory] | file[directory + 1] << 8);
    uint32_t alphaOffset = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        size_t entry = directory + 2 + 12 * i;
        uint32_t tag = uint32_t(file[entry] | file[entry + 1] << 8);
        if (tag == 0xBCC2)
            alphaOffset = le32(entry + 8);
        if (tag == 0xBCC3 && alphaOffset) {
            uint32_t count = uint32_t(file.size()) - alphaOffset;
            for (int k = 0; k < 4; ++k)
                file[entry + 8 + size_t(k)] = uint8_t(count >> (8 * k));
        }
    }
}

TEST_F(JxrBitmapDecoderTest, AlphaInTheCodestreamOrBesideItPremultiplies)
{
    // The encoder tool's planar alpha is a separate plane in the file, its
    // interleaved alpha a plane of the image's codestream.
    for (const char* arguments : { "-q 1 -s 3 -l 1 -f -a 2", "-q 1 -s 3 -l 1 -f -a 3" }) {
        SCOPED_TRACE(arguments);
        Raster source = pattern(24, 20, 4, 8);
        std::vector<uint8_t> file = encodeWithTool(source, arguments);
        ASSERT_FALSE(file.empty());
        Raster expected = decodeWithTool(file, 4);
        bool separate = std::string(arguments).find("-a 2") != std::string::npos;
        ASSERT_EQ(expected.samples.size(), 24u * 20u * 4u);
        // The tool's own file (its alpha byte count cut to the file's end)
        // and the file with the count the plane really has.
        std::vector<uint8_t> fixed = file;
        if (separate)
            fixAlphaByteCount(fixed);
        for (const std::vector<uint8_t>* variant : { &file, &fixed }) {
            SBitmapCore core;
            ASSERT_EQ(decode(*variant, core), 2);
            EXPECT_TRUE(core.isTransparent());
            int mismatches = 0;
            for (uint32_t i = 0; i < 24 * 20; ++i) {
                const int32_t* s = &expected.samples[i * 4];
                uint32_t a = uint32_t(s[3]);
                uint32_t want = a << 24;
                for (int k = 0; k < 3; ++k) {
                    uint32_t ca = uint32_t(s[k]) * a;
                    want |= (separate ? (ca + (ca >> 8) + 1) >> 8 : ca / 256) << (16 - 8 * k);
                }
                uint32_t got = pixel(core, int(i % 24), int(i / 24));
                if (got != want && mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << i << ": " << std::hex << got << " want " << want;
            }
        }
    }
}

// A grey 24 x 24 image coded 32 x 32 with margins of 4 on every side, DC
// only: the top-left macroblock bright, the others at mid grey.
std::vector<uint8_t> windowedFile()
{
    jpegxr::JxrOutputStream code;
    for (char ch : std::string("WMPHOTO"))
        code.putBitsN(uint8_t(ch), 8);
    code.putBitsN(0, 8);
    code.putBitsN(0x10, 8); // header byte: no hard tiling
    code.putBitsN(0x00, 8); // spatial, no tiles, no overlap
    code.putBitsN(0x80 | 0x20, 8); // short header, windowing
    code.putBitsN(0x01, 8); // grey, 8 bits
    code.putBitsN(23, 16);
    code.putBitsN(23, 16);
    for (int margin = 0; margin < 4; ++margin)
        code.putBitsN(4, 6);
    code.flushBits();
    code.putBitsN(0x13, 8); // grey, scaled, DC only
    code.putBit(1); // the DC quantiser, uniform
    code.putBitsN(0, 8);
    code.flushBits();
    code.putVlwEsc(0); // no profile records
    code.flushBits();
    code.putBitsN(0x00000100, 32); // the tile's start
    // Macroblock (0, 0): 255 in the model's 8 refinement bits.
    code.putBit(0);
    code.putBitsN(0xFF, 8);
    code.putBit(0);
    // (1, 0): -255 from its left neighbour, with 7 bits: level 2 ("01").
    code.putBit(1);
    code.putBitsN(1, 2);
    code.putBitsN(0x7F, 7);
    code.putBit(1);
    // (0, 1): -255 from the one above, the model back at 8 bits.
    code.putBit(0);
    code.putBitsN(0xFF, 8);
    code.putBit(1);
    // (1, 1): the mean of its neighbours, 0, with 7 bits.
    code.putBit(0);
    code.putBitsN(0, 7);
    code.flushBits();

    jpegxr::JxrContainer* container = jpegxr::JxrContainer::create();
    container->beginWrite();
    container->addDirectory();
    container->setPixelFormat(48);
    container->setImageSize(24, 24);
    container->writeDirectory();
    container->output().write(code.bytes(), code.size());
    container->finishImagePlane();
    std::vector<uint8_t> file(
        container->output().bytes(), container->output().bytes() + container->output().size());
    jpegxr::JxrContainer::destroy(container);
    return file;
}

TEST_F(JxrBitmapDecoderTest, TheWindowMarginsAreCutFromTheTopAndLeft)
{
    std::vector<uint8_t> file = windowedFile();
    SBitmapCore core;
    ASSERT_EQ(decode(file, core), 2);
    ASSERT_EQ(core.getWidth(), 24);
    ASSERT_EQ(core.getHeight(), 24);
    // The bright macroblock covers the image's first 12 rows and columns.
    uint32_t bright = pixel(core, 0, 0), grey = pixel(core, 23, 23);
    EXPECT_NE(bright, grey);
    EXPECT_EQ(pixel(core, 11, 11), bright);
    EXPECT_EQ(pixel(core, 12, 5), grey);
    EXPECT_EQ(pixel(core, 5, 12), grey);
}

TEST_F(JxrBitmapDecoderTest, FilesItCannotDrawFailTheLoad)
{
    SBitmapCore core;
    std::vector<uint8_t> notJxr = { 'I', 'I', 0x2A, 0x00, 8, 0, 0, 0 };
    EXPECT_EQ(decode(notJxr, core), 0);
    // Highpass layers are not decoded yet: nothing is drawn, the load fails.
    std::vector<uint8_t> full = encodeWithTool(pattern(32, 32, 3, 6), "-q 1 -l 1 -f");
    ASSERT_FALSE(full.empty());
    SBitmapCore fullCore;
    EXPECT_EQ(decode(full, fullCore), 1);
    // An image plane reaching past the file.
    std::vector<uint8_t> dc = encodeWithTool(pattern(32, 32, 3, 6), "-q 1 -s 3 -l 1 -f");
    dc.resize(dc.size() - 8);
    SBitmapCore cut;
    EXPECT_EQ(decode(dc, cut), 1);
}

class JxrBitmapRecords : public recordtest::Records {
protected:
    void SetUp() override { installJxrBitmapDecoder(); }
};

TEST_F(JxrBitmapRecords, AMovieBitmapOfCode90HoldingJpegXrDataDecodes)
{
    std::vector<uint8_t> file = encodeWithTool(pattern(24, 20, 3, 7), "-q 1 -s 3 -l 1 -f -d 3");
    ASSERT_FALSE(file.empty());
    Raster expected = decodeWithTool(file, 3);
    SBitmapCore* core = coreOver(recordtest::jpeg4Tag(file, {}, 0));
    const std::vector<uint32_t> words = recordtest::wordsOf(*core);
    ASSERT_EQ(words.size(), 24u * 20u);
    EXPECT_FALSE(core->isTransparent());
    for (size_t i = 0; i < words.size(); ++i) {
        const int32_t* s = &expected.samples[i * 3];
        ASSERT_EQ(words[i], 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2])) << i;
    }
}

} // namespace
