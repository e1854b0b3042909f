// media/video/tests/YuvToRgbConverterTest.cpp: known colours, the input
// clamps of both ranges, premultiplied alpha, and every input of every
// matrix and range against a double-precision model of the equations.
#include "media/video/YuvToRgbConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Checks the YUV to ARGB converter against known colours and against the conversion equations
// worked out in double precision. The deleter hands converters back to YuvToRgbConverter::destroy,
// so each one made by a test is released even when an assertion leaves the test early. Model holds
// the exact coefficients, term applies the fixed-point rounding and clip8 the final clamp;
// together they predict each byte of toArgb. The row-pair test then takes toArgb itself as the
// reference for the table-driven path.
struct ConverterDeleter {
    void operator()(YuvToRgbConverter* c) const { YuvToRgbConverter::destroy(c); }
};
using ConverterPtr = std::unique_ptr<YuvToRgbConverter, ConverterDeleter>;

ConverterPtr make(int32_t matrix, bool fullRange)
{
    return ConverterPtr(YuvToRgbConverter::create(matrix, fullRange));
}

uint32_t rgb(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

TEST(YuvToRgbConverterTest, KnownColoursOfTheStandardMatrix)
{
    const ConverterPtr c = make(0, false);
    struct Case {
        uint8_t y, cb, cr;
        uint32_t expected;
    };
    // Traced for 81, 90, 240: luma gives 255 / 219 * 65, rounded to 76, and Cr adds 179 to red for
    // 255. Green is 76 - 91 + 15 = 0, and blue is 76 - 77 = -1, clamped to 0.
    const Case cases[] = {
        { 128, 128, 128, rgb(130, 130, 130) },
        { 16, 128, 128, rgb(0, 0, 0) },
        { 235, 128, 128, rgb(255, 255, 255) },
        { 81, 90, 240, rgb(255, 0, 0) },
        { 41, 240, 110, rgb(0, 0, 255) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.y) << "," << int(k.cb) << "," << int(k.cr));
        EXPECT_EQ(c->toArgb(k.y, k.cb, k.cr), k.expected);
    }
}

TEST(YuvToRgbConverterTest, LumaOutsideTheVideoRangeIsClampedInBothRanges)
{
    // Full range changes the scale and the offset but not the clamp, so with neutral chroma luma
    // 255 gives grey 235 there, not 255.
    for (bool fullRange : { false, true }) {
        const ConverterPtr c = make(0, fullRange);
        for (int chroma : { 60, 128, 200 }) {
            EXPECT_EQ(c->toArgb(0, chroma, 255 - chroma), c->toArgb(16, chroma, 255 - chroma));
            EXPECT_EQ(c->toArgb(255, chroma, 255 - chroma), c->toArgb(235, chroma, 255 - chroma));
        }
    }
}

TEST(YuvToRgbConverterTest, AlphaPremultiplies)
{
    const ConverterPtr c = make(0, false);
    // White at alpha 128 has each channel scaled to 255 * 128 / 255 = 128, so all four bytes are
    // 0x80.
    EXPECT_EQ(c->toArgb(235, 128, 128, 128), 0x80808080u);
    EXPECT_EQ(c->toArgb(235, 128, 128, 0), 0u);
    EXPECT_EQ(c->toArgb(81, 90, 240, 255), rgb(255, 0, 0));
}

TEST(YuvToRgbConverterTest, SetMatrixRefillsOnlyOnChange)
{
    const ConverterPtr c = make(0, false);
    const uint32_t video = c->toArgb(16, 128, 128);
    // Setting the values already in force must leave the results as they were.
    YuvToRgbConverter::setMatrix(c.get(), 0, false);
    EXPECT_EQ(c->toArgb(16, 128, 128), video);
    YuvToRgbConverter::setMatrix(c.get(), 0, true);
    EXPECT_TRUE(c->fullRange());
    EXPECT_EQ(c->lumaOffset(), 0);
    EXPECT_EQ(c->toArgb(16, 128, 128), rgb(16, 16, 16)) << "full range keeps luma 16 as 16";
    YuvToRgbConverter::setMatrix(c.get(), 1, true);
    EXPECT_EQ(c->matrix(), 1);
}

// The equations in double precision, clipped but not rounded, and the
// tables' own rounding of each term, channel by channel.
struct Model {
    // The green factors are stored as positive numbers, and the test subtracts them.
    double ky, rCr, bCb, gCr, gCb;
    int y0;
    // matrix indexes the weight table unchecked and must be 0 to 3. Each row holds the red and
    // blue luma weights; green's is what remains to 1.
    Model(int32_t matrix, bool fullRange)
    {
        const double weights[4][2]
            = { { 0.299, 0.114 }, { 0.2126, 0.0722 }, { 0.212, 0.087 }, { 0.3, 0.11 } };
        const double kr = weights[matrix][0], kb = weights[matrix][1], kg = 1 - kr - kb;
        // Video range spreads chroma over 224 steps and luma over 219, so each is stretched to 255
        // by its own factor.
        const double kc = fullRange ? 1.0 : 255.0 / 224.0;
        ky = fullRange ? 1.0 : 255.0 / 219.0;
        y0 = fullRange ? 0 : 16;
        // For matrix 0 in full range this is 2 - 2 * 0.299 = 1.402. The green factors follow from
        // solving the luma equation for green.
        rCr = kc * (2 - 2 * kr);
        bCb = kc * (2 - 2 * kb);
        gCr = kc * kr * (2 - 2 * kr) / kg;
        gCb = kc * kb * (2 - 2 * kb) / kg;
    }
};

// Rounds to nearest through 8 fraction bits. For 75.68 the sum is 19502, and shifted down by 8 it
// gives 76; for -76.65 it is -19494, which the shift floors to -77.
int term(double v)
{
    return static_cast<int>(256.0 * v + 128.0) >> 8;
}

int clip8(int v)
{
    return std::clamp(v, 0, 255);
}

// Every result equals the per-channel sum of rounded terms. Red and blue
// add two rounded terms, so they stay within 1 of the exact value; green
// adds three and stays within 1.5.
TEST(YuvToRgbConverterTest, EveryInputMatchesThePerChannelFormulaAndTheModel)
{
    for (int32_t matrix = 0; matrix < 4; ++matrix) {
        for (bool fullRange : { false, true }) {
            SCOPED_TRACE(testing::Message() << "matrix " << matrix << (fullRange ? " full" : " video"));
            const ConverterPtr c = make(matrix, fullRange);
            const Model m(matrix, fullRange);
            int64_t misses = 0;
            for (int cr = 0; cr < 256; ++cr) {
                // Chroma is held to 16..240 around its centre, so Cr 0 gives -112, the same as Cr
                // 16.
                const int vc = std::clamp(cr - 128, -112, 112);
                const int r1 = term(m.rCr * vc), g1 = term(-m.gCr * vc);
                for (int cb = 0; cb < 256; ++cb) {
                    const int uc = std::clamp(cb - 128, -112, 112);
                    const int b1 = term(m.bCb * uc), g2 = term(-m.gCb * uc);
                    for (int y = 0; y < 256; ++y) {
                        const double luma = m.ky * (std::clamp(y, 16, 235) - m.y0);
                        const int yt = term(luma);
                        const uint32_t p = c->toArgb(uint8_t(y), uint8_t(cb), uint8_t(cr));
                        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                        // The terms are rounded one by one and clipped only after they are summed.
                        // Rounding the sum once, or clipping a term early, would give other bytes
                        // for some inputs.
                        const bool exact = (p >> 24) == 0xFF && r == clip8(yt + r1)
                            && g == clip8(yt + g1 + g2) && b == clip8(yt + b1);
                        const bool near = std::fabs(r - std::clamp(luma + m.rCr * vc, 0.0, 255.0)) <= 1.0
                            && std::fabs(g - std::clamp(luma - m.gCr * vc - m.gCb * uc, 0.0, 255.0)) <= 1.5
                            && std::fabs(b - std::clamp(luma + m.bCb * uc, 0.0, 255.0)) <= 1.0;
                        // The counter moves only on a mismatch, so all misses are counted but only
                        // the first five are printed. Each setting runs 256 * 256 * 256 = 16777216
                        // inputs, too many to report one by one.
                        if (!(exact && near) && misses++ < 5)
                            ADD_FAILURE()
                                << "Y " << y << " Cb " << cb << " Cr " << cr << " gave " << std::hex << p;
                    }
                }
            }
            EXPECT_EQ(misses, 0);
        }
    }
}

// Row pairs through the tables in lanes (a product fitted to each table,
// or the entries gathered where none fits) give each pixel toArgb's bytes:
// every matrix and range, random bytes over the whole range, widths that
// leave a rest for the caller, and a lone last row.
TEST(YuvToRgbConverterTest, RowPairsGiveEachPixelsBytes)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(20270102);
    for (int32_t matrix = 0; matrix < 4; ++matrix) {
        for (bool fullRange : { false, true }) {
            const ConverterPtr c = make(matrix, fullRange);
            // 37 and 100 are not multiples of 8, so at least 5 and 4 pixels stay unconverted
            // there.
            for (int32_t width : { 8, 16, 37, 100 }) {
                const size_t n = static_cast<size_t>(width);
                std::vector<uint8_t> top(n), bottom(n), cb(n), cr(n);
                for (std::vector<uint8_t>* bytes : { &top, &bottom, &cb, &cr })
                    for (uint8_t& b : *bytes)
                        b = uint8_t(random());
                for (bool lone : { false, true }) {
                    std::vector<uint32_t> out0(size_t(width), 0), out1(size_t(width), 0);
                    // The return value is how many pixels from the left were converted; the caller
                    // has to finish the rest.
                    const int32_t done = c->convertRowPairByTables(top.data(), lone ? nullptr : bottom.data(),
                        cb.data(), cr.data(), width, out0.data(), lone ? nullptr : out1.data());
                    ASSERT_EQ(done % 8, 0);
                    ASSERT_LE(done, width);
                    for (int32_t x = 0; x < done; ++x) {
                        ASSERT_EQ(
                            out0[size_t(x)], c->toArgb(top[size_t(x)], cb[size_t(x / 2)], cr[size_t(x / 2)]))
                            << matrix << " " << fullRange << " " << width << " " << x;
                        // In the lone case out1 is not passed in and must keep its zeros.
                        ASSERT_EQ(out1[size_t(x)],
                            lone ? 0u : c->toArgb(bottom[size_t(x)], cb[size_t(x / 2)], cr[size_t(x / 2)]))
                            << matrix << " " << fullRange << " " << width << " " << x;
                    }
                }
            }
        }
    }
}

} // namespace
