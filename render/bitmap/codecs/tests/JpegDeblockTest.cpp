// render/bitmap/codecs/tests/JpegDeblockTest.cpp: the deblocking filter's
// clip table, strength rules and plane layout, and both passes against a
// slow transcription written from the formulas alone.
#include "render/bitmap/codecs/JpegDeblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the filter's parts on worked numbers first: the clip, the choice and scaling of
// strengths, and the placing of image rows in padded planes. Then whole planes are filtered by
// deblockPlane and by slowPass, which computes each output from its own window of samples.
// slowPass transposes its output, so running it twice filters both directions and returns the
// plane upright.
TEST(JpegDeblock, ClipTablePassesFoldsAndDrops)
{
    // Strength 40: c = 10.
    struct Case {
        int32_t v, expected;
    };
    // Values up to 10 pass, those between 10 and 20 fold back to 20 - v, so 15 gives 5 and 19
    // gives 1, and from 20 on the result is 0. Negative values mirror this.
    const Case cases[]
        = { { 5, 5 }, { 10, 10 }, { 15, 5 }, { -15, -5 }, { 19, 1 }, { 20, 0 }, { -20, 0 }, { 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(deblockClip(c.v, 40), c.expected) << c.v;
    // 4000 / 4 would be 1000; capped at 127 the fold gives 254 - 200 = 54.
    EXPECT_EQ(deblockClip(200, 4000), 54) << "c stops at 127";
}

TEST(JpegDeblock, StrengthFromRecordAndSegment)
{
    struct Case {
        uint32_t record;
        bool segment;
        uint32_t segmentStrength;
        bool wanted;
        uint32_t s;
    };
    // A segment's strength replaces the record's, even when it is 0, which turns the filter off.
    // Without a segment the record decides. The strength of an unwanted choice is not compared.
    const Case cases[] = {
        { 256, true, 512, true, 512 },
        { 0, true, 0, false, 0 },
        { 0, true, 300, true, 300 },
        { 0, false, 0, false, 256 },
        { 128, false, 0, true, 128 },
        { 0xFFFF, true, 0xFFFF, true, 0xFFFF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const DeblockChoice choice = chooseDeblocking(c.record, c.segment, c.segmentStrength);
        EXPECT_EQ(choice.wanted, c.wanted);
        if (c.wanted) {
            EXPECT_EQ(choice.strength, c.s);
        }
    }
    // Chroma sums start from the luma strength.
    std::vector<uint16_t> table0(64, 16), table1(64, 32);
    uint32_t luma, chroma;
    deblockStrengths(table0.data(), table1.data(), 256, &luma, &chroma);
    // The 64 entries of 16 add up to 1024, giving a luma strength of 16. Chroma then has (16 +
    // 2048) * 256 / 16384 = 32 after integer division.
    EXPECT_EQ(luma, 1024u * 256 / 16384);
    EXPECT_EQ(chroma, (luma + 2048u) * 256 / 16384);
    deblockStrengths(table0.data(), nullptr, 256, &luma, &chroma);
    EXPECT_EQ(chroma, luma);
    // Without a first table there is nothing to add up, and the strength is zero.
    deblockStrengths(nullptr, nullptr, 256, &luma, &chroma);
    EXPECT_EQ(luma, 0u);
}

TEST(JpegDeblock, PlaneRowsRepeatTheImageEdges)
{
    // A grey image of width 13: plane stride (13 + 31) & ~7 = 40.
    const uint32_t stride = 40, height = (2 + 31) & ~7u;
    // The fill value makes a sample that was left unwritten stand out in the comparison.
    std::vector<uint8_t> planes(stride * height, 0xAA);
    const uint8_t rows[2][13] = { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 },
        { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33 } };
    for (uint32_t y = 0; y < 2; ++y)
        placeRowInPlanes(rows[y], 13, 1, y, planes.data(), stride, height);
    // Runs after the image rows are placed, since it copies them into the rows above and below.
    padPlaneRows(planes.data(), stride, height, 2);
    for (uint32_t r = 0; r < height; ++r) {
        // Rows 0 to 7 are padding, row 8 is the first image row and row 9 the second, which is
        // repeated to the bottom. Columns work alike: 8 of padding, 13 of image, then the last
        // sample repeated.
        const uint8_t* expected = r < 9 ? rows[0] : rows[1];
        const uint8_t* line = &planes[r * stride];
        for (uint32_t x = 0; x < stride; ++x) {
            const uint8_t want = x < 8 ? expected[0] : x < 21 ? expected[x - 8] : expected[12];
            ASSERT_EQ(line[x], want) << "row " << r << " column " << x;
        }
    }
    // Components are split into their planes.
    const uint8_t rgb[6] = { 1, 2, 3, 4, 5, 6 };
    std::vector<uint8_t> three(3 * 32 * 32);
    // The planes lie one after another, 32 * 32 bytes each. The second pixel sits at column 9 and
    // its blue value is repeated up to column 31.
    placeRowInPlanes(rgb, 2, 3, 0, three.data(), 32, 32);
    EXPECT_EQ(three[8 * 32 + 9], 4);
    EXPECT_EQ(three[32 * 32 + 8 * 32 + 9], 5);
    EXPECT_EQ(three[2 * 32 * 32 + 8 * 32 + 31], 6);
}

// --- A slow transcription: every output from its own window --------------------------------

int32_t slowClip(int32_t v, uint32_t strength)
{
    int32_t c = int32_t(strength / 4);
    if (c > 127)
        c = 127;
    if (v >= -c && v <= c)
        return v;
    if (v > c && v < 2 * c)
        return 2 * c - v;
    if (v < -c && v > -2 * c)
        return -(2 * c + v);
    return 0;
}

// in is W x H (W, H multiples of 8); out is H x W (transposed).
void slowPass(
    const std::vector<uint8_t>& in, uint32_t W, uint32_t H, std::vector<uint8_t>& out, uint32_t strength)
{
    auto at = [&](int32_t row, int32_t col) { return int32_t(in[size_t(row) * W + size_t(col)]); };
    // The last eight rows are left out, as are the outer four columns on both sides. Their places
    // in the output keep what they held before the call.
    for (uint32_t row = 0; row + 8 < H; ++row) {
        for (uint32_t edge = 8; edge < W; edge += 8) {
            int32_t x[14]; // x[k] is the sample at column edge - 7 + k: p6 .. q6
            for (int k = 0; k < 14; ++k)
                x[k] = at(int32_t(row), int32_t(edge) - 7 + k);
            // Seven neighbouring pairs are compared around the edge. Six or more equal ones mark a
            // flat area, which gets the smoothing filter; otherwise just the two samples at the
            // edge move.
            int equal = 0;
            for (int k = 3; k < 10; ++k)
                equal += x[k] == x[k + 1];
            int32_t result[8];
            for (int k = 0; k < 8; ++k)
                result[k] = x[k + 3];
            if (equal < 6) {
                const int32_t p1 = x[5], p0 = x[6], q0 = x[7], q1 = x[8];
                // Dividing as floating point and taking the floor rounds negative values down,
                // where integer division would round towards zero. For 10, 10 | 20, 20 the sum is
                // 24 and delta 3, so at a strength of 12 or more the edge becomes 13 and 17.
                const int32_t delta
                    = slowClip(int32_t(std::floor((p1 + 3 * (q0 - p0) - q1 + 4) / 8.0)), strength);
                result[3] = std::clamp(p0 + delta, 0, 255);
                result[4] = std::clamp(q0 - delta, 0, 255);
            } else {
                // Output k (sample x[k + 3]) averages the seven samples
                // centred on it, plus itself, with rounding.
                for (int k = 0; k < 8; ++k) {
                    // The centre sample counts twice, so eight weights are divided by 8. The
                    // window reads the unfiltered x, not results already computed. For k = 7 it
                    // ends at x[13], the last one loaded.
                    int32_t sum = 4 + x[k + 3];
                    for (int j = k; j < k + 7; ++j)
                        sum += x[j];
                    result[k] = sum >> 3;
                }
            }
            for (int k = 0; k < 8; ++k)
                out[size_t(edge - 4 + uint32_t(k)) * H + row] = uint8_t(result[k]);
        }
    }
}

TEST(JpegDeblock, PlanesEqualTheSlowTranscriptionOnRandomInput)
{
    std::mt19937 random(11);
    for (uint32_t strength : { 0u, 7u, 40u, 200u, 600u }) {
        for (auto [W, H] : { std::pair { 40u, 32u }, std::pair { 64u, 48u }, std::pair { 24u, 56u } }) {
            SCOPED_TRACE(std::to_string(strength) + " " + std::to_string(W) + "x" + std::to_string(H));
            std::vector<uint8_t> plane(size_t(W) * H);
            // Flat runs beside noisy ones, so both filters run.
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = (i / 5) % 3 == 0 ? uint8_t(100 + random() % 2) : uint8_t(random());
            // The starting contents matter: both scratch buffers begin as zeros and expected as a
            // copy of the plane, so samples that the passes skip compare equal too.
            std::vector<uint8_t> expected = plane, scratch(plane.size(), 0), slowScratch(plane.size(), 0);
            slowPass(plane, W, H, slowScratch, strength);
            slowPass(slowScratch, H, W, expected, strength);
            deblockPlane(int32_t(W), W / 8, H / 8, plane.data(), scratch.data(), strength);
            // Comparing the intermediate plane as well tells an error in the first pass from one
            // in the second.
            ASSERT_EQ(scratch, slowScratch);
            EXPECT_EQ(plane, expected);
        }
    }
}

} // namespace
