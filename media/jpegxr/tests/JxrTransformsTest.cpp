// media/jpegxr/tests/JxrTransformsTest.cpp: each decoder form undoes the
// encoder form of the same name exactly, over a spread of magnitudes.
#include "media/jpegxr/JxrTransforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace jpegxr;

namespace {

int32_t value(std::mt19937& rng, int32_t magnitude)
{
    return std::uniform_int_distribution<int32_t>(-magnitude, magnitude)(rng);
}

TEST(JxrTransformsTest, PostFiltersUndoPreFilters)
{
    std::mt19937 rng(7);
    for (int32_t magnitude : { 3, 255, 1 << 12, 1 << 20 }) {
        for (int trial = 0; trial < 2000; ++trial) {
            int32_t in[4] = { value(rng, magnitude), value(rng, magnitude), value(rng, magnitude),
                value(rng, magnitude) };
            int32_t v[4] = { in[0], in[1], in[2], in[3] };
            jxrScaleStepForward(v[0], v[1]);
            jxrScaleStep(v[0], v[1]);
            jxrTwoPointPreFilter(v[2], v[3]);
            jxrTwoPointPostFilter(v[2], v[3]);
            ASSERT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(in, in + 4))
                << "scale and two-point";
            jxr2x2PreFilter(v[0], v[1], v[2], v[3]);
            jxr2x2PostFilter(v[0], v[1], v[2], v[3]);
            ASSERT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(in, in + 4)) << "2x2";
            jxrFourPointPreFilter(v[0], v[1], v[2], v[3]);
            jxrFourPointPostFilter(v[0], v[1], v[2], v[3]);
            ASSERT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(in, in + 4)) << "four-point";
            jxrLiftingPairForward(v[0], v[1]);
            jxrLiftingPairInverse(v[0], v[1]);
            ASSERT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(in, in + 4)) << "lifting pair";
            jxrHadamard2x2(v);
            jxrHadamard2x2(v);
            ASSERT_EQ(std::vector<int32_t>(v, v + 4), std::vector<int32_t>(in, in + 4)) << "Hadamard";
        }
        for (int trial = 0; trial < 2000; ++trial) {
            int32_t in[16], w[16];
            int32_t* at[16];
            for (int i = 0; i < 16; ++i) {
                in[i] = w[i] = value(rng, magnitude);
                at[i] = &w[i];
            }
            jxr4x4PreFilter(at);
            jxr4x4PostFilter(at);
            ASSERT_EQ(std::vector<int32_t>(w, w + 16), std::vector<int32_t>(in, in + 16)) << "4x4";
        }
    }
}

TEST(JxrTransformsTest, InverseCoreTransformUndoesTheForward)
{
    std::mt19937 rng(11);
    for (int32_t magnitude : { 1, 255, 1 << 16 }) {
        for (int trial = 0; trial < 5000; ++trial) {
            int32_t in[16], v[16];
            for (int i = 0; i < 16; ++i)
                in[i] = v[i] = value(rng, magnitude);
            jxrForwardCoreTransform(v);
            jxrInverseCoreTransform(v);
            ASSERT_EQ(std::vector<int32_t>(v, v + 16), std::vector<int32_t>(in, in + 16)) << magnitude;
        }
    }
    int32_t dcOnly[16] = { 16 };
    jxrInverseCoreTransform(dcOnly);
    for (int32_t sample : dcOnly)
        EXPECT_EQ(sample, 4);
}

// A macroblock's second stage runs the transform where the coefficients
// lie: block b's samples overwrite its own first coefficients and the block
// before's. Each block must come out as it does from a separate copy.
TEST(JxrTransformsTest, TheCoreTransformWorksOverItsOwnCoefficients)
{
    std::mt19937 rng(13);
    int32_t mb[256], dc[16];
    for (int32_t& v : mb)
        v = value(rng, 1 << 12);
    for (int32_t& v : dc)
        v = value(rng, 1 << 12);
    int32_t want[256];
    for (int b = 0; b < 16; ++b) {
        int32_t ac[15], out[16];
        std::copy(mb + 16 + 15 * b, mb + 31 + 15 * b, ac);
        jxrInverseCoreTransform(dc[b], ac, out);
        std::copy(out, out + 16, want + 16 * b);
    }
    for (int b = 0; b < 16; ++b)
        jxrInverseCoreTransform(dc[b], mb + 16 + 15 * b, mb + 16 * b);
    EXPECT_EQ(std::vector<int32_t>(mb, mb + 256), std::vector<int32_t>(want, want + 256));
}

TEST(JxrTransformsTest, CornerPostFilterOfAFlatWindowIsFlat)
{
    int32_t values[16];
    int32_t* refs[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = 0;
        refs[i] = &values[i];
    }
    jxr4x4PostFilter(refs);
    for (int32_t v : values)
        EXPECT_EQ(v, 0);
}

} // namespace
