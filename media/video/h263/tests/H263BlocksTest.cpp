// media/video/h263/tests/H263BlocksTest.cpp
//
// Block reconstruction: dequantisation, intra DC, the escapes of both
// versions, chroma vectors, clipping of prediction plus residual, the
// transform's DC paths and the border extension.
#include "media/video/h263/H263Blocks.h"
#include "media/video/h263/H263CodeTables.h"
#include "media/video/h263/H263Errors.h"
#include "media/video/h263/H263QuantTables.h"
#include "media/video/h263/H263Transform.h"
#include "media/video/h263/tests/H263TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using h263test::Bytes;

// The magnitude is q x (2 x |level| + 1), less 1 when q is even; then the sign is applied and the
// result held in -2048..2047. Level 0 stays 0. For q 4 and level -3: 4 x 7 - 1 = 27, so -27. For q
// 31 and level 100: 6231, held at 2047.
TEST(H263Blocks, Dequantisation)
{
    h263test::HeldTables tables;
    const int16_t* table = h263DequantTable();
    ASSERT_NE(table, nullptr);
    const struct {
        int q, level, expected;
    } cases[] = { { 1, 1, 3 }, { 2, 1, 5 }, { 31, -1, -93 }, { 31, 100, 2047 }, { 2, -1024, -2048 },
        { 7, 0, 0 }, { 4, -3, -27 } };
    for (const auto& c : cases)
        EXPECT_EQ(h263Dequantise(table, c.q, c.level), c.expected) << c.q << " " << c.level;
}

TEST(H263Blocks, IntraDcAlone)
{
    h263test::HeldTables tables;
    h263test::HeldTrees trees;
    // The DC byte becomes the sample value of the whole block, except that 255 stands for 128.
    for (const auto& [dc, expected] :
        { std::pair { 255, 128 }, std::pair { 1, 1 }, std::pair { 100, 100 } }) {
        h263test::PictureWriter writer;
        writer.bits(uint32_t(dc), 8);
        Bytes bytes = writer.finish();
        H263BitStream stream {};
        h263AttachBitStream(&stream, bytes.data(), int32_t(bytes.size()), uint32_t(bytes.size()) * 8, 0);
        // Rows are 12 apart while the block is 8 wide, so the four bytes after each row keep their
        // 7 unless a write runs too far.
        std::vector<uint8_t> block(8 * 12, 7);
        h263DecodeIntraBlock(false, &stream, 1, 5, block.data(), 12);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c)
                ASSERT_EQ(block[r * 12 + c], expected);
            EXPECT_EQ(block[r * 12 + 8], 7) << "outside the block";
        }
    }
}

TEST(H263Blocks, DcOnlyTransform)
{
    // Only the first row is used, so the transform takes its short path: 800 x 4 = 3200, then
    // (3200 + 16) >> 5 = 100 for each sample.
    int32_t coefficients[64] = { 800 };
    int16_t samples[64];
    h263InverseTransform(coefficients, samples, 8);
    for (int16_t sample : samples)
        ASSERT_EQ(sample, 100);
    // The forward transform gives the DC back (orthonormal scale).
    int32_t flat[64];
    for (int32_t& value : flat)
        value = 100;
    int32_t forward[64];
    h263ForwardTransform(flat, forward);
    // The row pass gives 8 x 100 x 4 = 3200, and the column pass (8 x 3200 + 16) >> 5 = 800. The
    // other outputs hold just their rounding term, which shifts down to 0.
    EXPECT_EQ(forward[0], 800);
    for (int k = 1; k < 64; ++k)
        EXPECT_EQ(forward[k], 0);
}

// The transform's arithmetic written once, plainly: 64 bits, no shortcut
// for flat columns or rows, no lanes. Values past 16 bits (only hostile
// coefficients give them) are held at its ends.
void plainInverseTransform(const int32_t* in, int16_t* out)
{
    // The constants are written out again instead of shared with the transform, so a mistaken
    // change to one there makes the comparison fail.
    const auto butterfly = [](const int64_t* i, int64_t* o) {
        const int64_t z1e = (i[2] + i[6]) * 4433, t2 = z1e - i[6] * 15137, t3 = z1e + i[2] * 6270;
        const int64_t t0 = (i[0] + i[4]) * 8192, t1 = (i[0] - i[4]) * 8192;
        const int64_t a = t0 + t3, d = t0 - t3, b = t1 + t2, c = t1 - t2;
        const int64_t z5 = (i[7] + i[5] + i[3] + i[1]) * 9633, z1 = -(i[7] + i[1]) * 7373;
        const int64_t z2 = -(i[5] + i[3]) * 20995, z3 = -(i[7] + i[3]) * 16069 + z5;
        const int64_t z4 = -(i[5] + i[1]) * 3196 + z5;
        const int64_t o0 = i[7] * 2446 + z1 + z3, o1 = i[5] * 16819 + z2 + z4;
        const int64_t o2 = i[3] * 25172 + z2 + z3, o3 = i[1] * 12299 + z1 + z4;
        const int64_t result[8] = { a + o3, b + o2, c + o1, d + o0, d - o0, c - o1, b - o2, a - o3 };
        std::copy(result, result + 8, o);
    };
    int64_t columns[64];
    // Columns go first, as in the transform; the rounding between the passes makes the order
    // matter for an exact match. The shift of 11 takes off 11 of the 13 fractional bits, so a flat
    // column comes out as 4 times its DC.
    for (int c = 0; c < 8; ++c) {
        int64_t i[8], o[8];
        for (int r = 0; r < 8; ++r)
            i[r] = in[r * 8 + c];
        butterfly(i, o);
        for (int r = 0; r < 8; ++r)
            columns[r * 8 + c] = (o[r] + 1024) >> 11;
    }
    // The shift of 18 removes this pass's 13 fractional bits, the 2 kept by the column pass and
    // the factor 8 of the two-dimensional scale. An entry e alone in its row gives (e + 16) >> 5.
    for (int r = 0; r < 8; ++r) {
        int64_t o[8];
        butterfly(columns + r * 8, o);
        for (int c = 0; c < 8; ++c)
            out[r * 8 + c] = int16_t(std::clamp<int64_t>((o[c] + 131072) >> 18, -32768, 32767));
    }
}

// Every fast path (first row only, flat columns, four lanes, the wide rows of
// hostile blocks) gives exactly the plain arithmetic.
TEST(H263Blocks, TransformEqualsItsPlainForm)
{
    // A fixed seed makes every run test the same blocks, so a reported round can be repeated.
    uint32_t seed = 12345;
    // Gives a value from -range to range. The seed is captured by reference and advances with each
    // call, wrapping at 32 bits; the low 8 bits are dropped because they repeat soonest in such a
    // generator.
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(2 * range + 1)) - range;
    };
    // How a block is filled: the number of leading rows used, the density (about one coefficient
    // in 2 x density + 1 is set) and the largest magnitude.
    struct Shape {
        const char* name;
        int rows, density, range;
    };
    // The shapes steer the transform into its branches. "first row" takes the one-row path.
    // "sparse" and "small" keep column results within kNarrowRow (a column gains at most about 30,
    // so 300 gives about 9000), hence four lanes. "dense" can pass that limit, and "left column"
    // leaves rows with nothing but their first entry.
    const Shape shapes[] = { { "first row", 1, 2, 2048 }, { "sparse", 8, 8, 300 }, { "dense", 8, 1, 2048 },
        { "small", 8, 1, 20 }, { "left column", 8, 1, 2048 } };
    // The filter below tells "left column" by the first letter of its name, so renaming a shape
    // can change what it tests.
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 200; ++round) {
            int32_t coefficients[64] = {};
            for (int k = 0; k < shape.rows * 8; ++k)
                if (next(shape.density) == 0 && (shape.name[0] != 'l' || k % 8 == 0))
                    coefficients[k] = next(shape.range);
            int16_t fast[64], plain[64];
            h263InverseTransform(coefficients, fast, 8);
            plainInverseTransform(coefficients, plain);
            for (int k = 0; k < 64; ++k)
                ASSERT_EQ(fast[k], plain[k]) << shape.name << " round " << round << " sample " << k;
        }
    }
    // Hostile: every coefficient at an end, signs along the basis so the sums
    // are as large as they get.
    int32_t hostile[64];
    for (int k = 0; k < 64; ++k)
        hostile[k] = ((k / 8 + k % 8) % 2 ? -2048 : 2047);
    int16_t fast[64], plain[64];
    // Near the last row the column pass reaches about 61,000, far beyond kNarrowRow (12000). A row
    // of such entries would overflow 32 bits, so it must go through the 64-bit butterfly.
    h263InverseTransform(hostile, fast, 8);
    plainInverseTransform(hostile, plain);
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(fast[k], plain[k]) << "hostile sample " << k;
}

TEST(H263Blocks, TransformRoundTripIsClose)
{
    int32_t samples[64], coefficients[64];
    // The samples run from -60 to 139: the transform also serves differences, so negative input
    // belongs in the test.
    for (int i = 0; i < 64; ++i)
        samples[i] = (i * 37 + (i / 8) * 11) % 200 - 60;
    h263ForwardTransform(samples, coefficients);
    int16_t back[64];
    h263InverseTransform(coefficients, back, 8);
    // Both directions round to integers, so a sample may come back off by one.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(back[i], samples[i], 1) << i;
}

TEST(H263Blocks, Escapes)
{
    // The escape prefix and the plain code are both matched in the Tcoef tree, so the trees must
    // be held.
    h263test::HeldTrees trees;
    struct Case {
        // Selects the escape layout. After the 7-bit escape code, version 0 has LAST, 6 bits of
        // RUN and 8 of LEVEL. Version 1 puts a length bit first: 0 for a 7-bit LEVEL, 1 for 11
        // bits.
        int version;
        const char* bits;
        // LEVEL is two's complement in an escape, so 1000000 in 7 bits is -64. A plain code is
        // followed by a sign bit instead: 110 is run 1, level 1, and the 1 after it makes the
        // level -1.
        int last, run, level;
    };
    // Escape code, then (version 1) the length bit, LAST, RUN, LEVEL.
    const Case cases[] = {
        { 1,
            "0000011"
            "0"
            "0"
            "000011"
            "1000000",
            0, 3, -64 },
        { 1,
            "0000011"
            "1"
            "1"
            "000000"
            "01111111111",
            1, 0, 1023 },
        { 1,
            "0000011"
            "1"
            "0"
            "000001"
            "10000000000",
            0, 1, -1024 },
        { 0,
            "0000011"
            "1"
            "111111"
            "10000000",
            1, 63, -128 },
        { 0,
            "0000011"
            "0"
            "000010"
            "01111111",
            0, 2, 127 },
        { 1,
            "110"
            "1",
            0, 1, -1 },
    };
    for (const Case& c : cases) {
        h263test::PictureWriter writer;
        for (const char* bit = c.bits; *bit; ++bit)
            writer.bits(*bit == '1', 1);
        const size_t length = std::string(c.bits).size();
        Bytes bytes = writer.finish();
        H263BitStream stream {};
        // The count is the text's length and not that of the padded bytes, so reading even one bit
        // too many fails.
        h263AttachBitStream(&stream, bytes.data(), int32_t(bytes.size()), uint32_t(length), 0);
        int last = -1, run = -1, level = 0;
        EXPECT_TRUE(h263ReadCoefficient(&stream, c.version, &last, &run, &level)) << c.bits;
        EXPECT_EQ(last, c.last) << c.bits;
        EXPECT_EQ(run, c.run) << c.bits;
        EXPECT_EQ(level, c.level) << c.bits;
        // Checks that each field had its right width: the long form of version 1 takes 7 + 1 + 1 +
        // 6 + 11 = 26 bits.
        EXPECT_EQ(stream.position, length);
    }
}

TEST(H263Blocks, ChromaVectors)
{
    // Vectors count half samples. Chroma has half the resolution, so an odd luma vector lands on a
    // quarter sample and is moved to the half sample: 3 is 0.75 of a chroma sample and becomes 1
    // (0.5), -5 is -1.25 and becomes -3 (-1.5).
    const std::pair<int, int> one[]
        = { { 0, 0 }, { 3, 1 }, { -5, -3 }, { 2, 1 }, { 4, 2 }, { 6, 3 }, { -1, -1 } };
    for (const auto& [luma, chroma] : one)
        EXPECT_EQ(h263ChromaFromOne(luma), chroma) << luma;
    // The sum of four vectors counts sixteenths of a chroma sample. The remainder goes to the
    // nearest allowed position: 2 drops to 0, 3 and 7 become a half, 15 goes up to a whole sample
    // (2). Signs mirror: -30 is -1 and 14 sixteenths, so -4.
    const std::pair<int, int> four[]
        = { { 7, 1 }, { 15, 2 }, { 16, 2 }, { -17, -2 }, { 0, 0 }, { 2, 0 }, { 3, 1 }, { -30, -4 } };
    for (const auto& [sum, chroma] : four)
        EXPECT_EQ(h263ChromaFromFour(sum), chroma) << sum;
}

// A 48 x 48 plane set with a 16-sample border round a 16 x 16 picture.
struct SmallPlanes {
    // 48 is 16 + 16 + 16 and 40 is 16 + 8 + 16: chroma is half as wide but has the same border.
    static constexpr int kLumaStride = 48, kChromaStride = 40;
    std::vector<uint8_t> y = std::vector<uint8_t>(48 * 48), u = std::vector<uint8_t>(40 * 40),
                         v = std::vector<uint8_t>(40 * 40);
    H263Planes planes()
    {
        // The pointers name the picture's first sample, so negative offsets reach into the border.
        // They point into this object's vectors and are good only while it lives.
        return { y.data() + 16 * 48 + 16, u.data() + 16 * 40 + 16, v.data() + 16 * 40 + 16 };
    }
};

TEST(H263Blocks, PredictionPlusResidualClips)
{
    SmallPlanes reference, current;
    // Flat planes make the prediction independent of the half-sample vectors: (4 x 200 + 2) >> 2
    // is still 200.
    std::fill(reference.y.begin(), reference.y.end(), 200);
    std::fill(reference.u.begin(), reference.u.end(), 10);
    std::fill(reference.v.begin(), reference.v.end(), 10);
    std::vector<int16_t> residual(kH263ResidualSize, 0);
    // 200 + 100 passes 255 and 200 - 240 falls below 0, so both ends of the clipping are reached.
    for (int i = 0; i < 256; ++i)
        residual[size_t(i)] = int16_t(i < 128 ? 100 : -240);
    for (int i = kH263ResidualCb; i < kH263ResidualCr; ++i)
        residual[size_t(i)] = 5000;
    const H263Vector vectors[4] = { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 } };
    EXPECT_EQ(h263PredictMacroblock(0, 0, 0, vectors, reference.planes(), current.planes(), residual.data(),
                  SmallPlanes::kLumaStride, SmallPlanes::kChromaStride, 0x3F),
        0);
    const H263Planes out = current.planes();
    EXPECT_EQ(out.y[0], 255);
    EXPECT_EQ(out.y[15 * 48 + 15], 0);
    EXPECT_EQ(out.u[0], 255);
    // Cr has no residual, so the prediction comes through unchanged; a mixed-up chroma offset
    // would show here.
    EXPECT_EQ(out.v[0], 10);
    // A first argument of 3 is refused with an error code instead of being predicted.
    EXPECT_EQ(h263PredictMacroblock(3, 0, 0, vectors, reference.planes(), current.planes(), residual.data(),
                  SmallPlanes::kLumaStride, SmallPlanes::kChromaStride, 0),
        kH263BadMacroblock);
}

TEST(H263Blocks, HalfSampleInterpolation)
{
    SmallPlanes reference;
    H263Planes planes = reference.planes();
    // The slopes differ across and down, so swapped axes give another result, and the largest
    // value, 47 x 2 + 47 x 3 = 235, still fits a byte.
    for (int r = -16; r < 32; ++r)
        for (int c = -16; c < 32; ++c)
            planes.y[r * 48 + c] = uint8_t((c + 16) * 2 + (r + 16) * 3);
    uint8_t out[8 * 48];
    const int a = planes.y[0], b = planes.y[1], down = planes.y[48], diagonal = planes.y[49];
    // With a = 80, b = 82, down = 83 and diagonal = 85, the means are 81, 82 and 83. The last two
    // would come out one lower without the rounding term. Vector 2,2 is one whole sample each way,
    // so it copies 85.
    const struct {
        H263Vector v;
        int expected;
    } cases[] = { { { 0, 0 }, a }, { { 1, 0 }, (a + b + 1) >> 1 }, { { 0, 1 }, (a + down + 1) >> 1 },
        { { 1, 1 }, (a + b + down + diagonal + 2) >> 2 }, { { 2, 2 }, planes.y[49] } };
    for (const auto& c : cases) {
        h263PredictBlock(planes.y, 48, 0, 0, c.v, out);
        EXPECT_EQ(out[0], c.expected) << c.v.x << "," << c.v.y;
    }
    // A negative odd vector reads left of the block: (-1 >> 1) = -1.
    h263PredictBlock(planes.y, 48, 0, 0, { -1, 0 }, out);
    // (78 + 80 + 1) >> 1 = 79. Dividing by 2 would truncate -1 to 0 and average the sample with
    // its right neighbour, giving 81.
    EXPECT_EQ(out[0], (planes.y[-1] + planes.y[0] + 1) >> 1);
}

TEST(H263Blocks, BorderExtension)
{
    SmallPlanes plane;
    H263Planes planes = plane.planes();
    // All 256 samples differ, so a border filled from the wrong place cannot match by chance.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            planes.y[r * 48 + c] = uint8_t(r * 16 + c);
    h263ExtendBorders(planes.y, 16, 16, 48);
    // The border's outermost corners repeat the picture's nearest corner: 0, 15, 240 and 255 in
    // the order checked. The last check is a side border, where row 5 repeats its own last sample,
    // 95.
    EXPECT_EQ(planes.y[-16 * 48 - 16], planes.y[0]);
    EXPECT_EQ(planes.y[-16 * 48 + 31], planes.y[15]);
    EXPECT_EQ(planes.y[31 * 48 - 16], planes.y[15 * 48]);
    EXPECT_EQ(planes.y[31 * 48 + 31], planes.y[15 * 48 + 15]);
    EXPECT_EQ(planes.y[5 * 48 + 20], planes.y[5 * 48 + 15]);
}

} // namespace
