// Fill and line styles: the gradient's stop limit, hash and matrix, the
// focal clamp, mitre limits, and the morph forms at a ratio.
#include "render/gpu/shapes/GPUFillStyles.h"

#include <gtest/gtest.h>

namespace {

const uint32_t kColours[] = { 0xFFFF0000, 0x8000FF00, 0xFF0000FF };
const uint8_t kRatiosA[] = { 0, 128, 255 };
// These differ from kRatiosA at every stop, so with the same colours only the ratios could part
// two hashes.
const uint8_t kRatiosB[] = { 10, 20, 30 };

TEST(GPUGradientFillTest, TwentyStopsKeepTheFirstSixteen)
{
    uint32_t colours[20];
    uint8_t ratios[20];
    for (uint32_t i = 0; i < 20; ++i) {
        colours[i] = 0xFF000000 | i;
        ratios[i] = uint8_t(i * 10);
    }
    GPUGradientFill fill(GPUGradientFill::kLinear);
    // Stops past the sixteenth are dropped, not merged: index 15 keeps its own colour and the
    // ratio 15 x 10 = 150.
    fill.setStops(20, colours, ratios);
    EXPECT_EQ(fill.stopCount(), 16u);
    EXPECT_EQ(fill.colours()[15], 0xFF00000Fu);
    EXPECT_EQ(fill.ratios()[15], 150);
    EXPECT_FALSE(fill.transparent());
    // A later setStops replaces the stops and works out the transparency afresh.
    fill.setStops(3, kColours, kRatiosA);
    EXPECT_TRUE(fill.transparent()) << "stop 1 has alpha 0x80";
}

// Equal hashes do not prove equal gradients: whoever looks one up by hash must still compare
// ratios, spread and focal ratio.
TEST(GPUGradientFillTest, TheHashIgnoresRatiosSpreadAndFocusButNotTheType)
{
    GPUGradientFill a(GPUGradientFill::kLinear);
    a.setStops(3, kColours, kRatiosA);
    GPUGradientFill ratios(GPUGradientFill::kLinear);
    ratios.setStops(3, kColours, kRatiosB);
    GPUGradientFill spread(GPUGradientFill::kLinear);
    spread.setStops(3, kColours, kRatiosA);
    spread.setSpread(GPUGradientFill::kReflect);
    spread.setFocalRatio(0.5f);
    GPUGradientFill radial(GPUGradientFill::kRadial);
    radial.setStops(3, kColours, kRatiosA);
    GPUGradientFill linearRGB(GPUGradientFill::kLinear);
    linearRGB.setStops(3, kColours, kRatiosA);
    linearRGB.setInterpolation(1);

    EXPECT_EQ(a.hash(), ratios.hash());
    EXPECT_EQ(a.hash(), spread.hash());
    EXPECT_NE(a.hash(), radial.hash());
    EXPECT_NE(a.hash(), linearRGB.hash());

    // The formula: count, type and interpolation, each colour rotated by its index, folded.
    uint32_t h = 3u ^ (0u << 4) ^ (0u << 6);
    // Traced for these colours, 3 becomes 0xFFFF0003, then 0xBFFF7F83, then 0x403F7FBC, and the
    // fold gives 0x403F3FBC. The rotation makes the order of the stops count; a plain XOR would
    // hash swapped colours alike.
    h ^= kColours[0];
    h ^= (kColours[1] >> 1) | (kColours[1] << 31);
    h ^= (kColours[2] >> 2) | (kColours[2] << 30);
    h = h ^ (h >> 16) ^ ((h >> 8) & 0xFF) ^ (h >> 24);
    EXPECT_EQ(a.hash(), h);
    EXPECT_EQ(GPUGradientFill(GPUGradientFill::kRadial).hash(), 0u) << "no hash before the first stops";
}

TEST(GPUGradientFillTest, FocalRatiosAreClamped)
{
    struct Case {
        float given;
        float stored;
    };
    // The limit 0.9765625 is 125/128, exact in a float, so the test can ask for equality. The sign
    // survives the clamp, and NaN, which fails every ordered comparison, becomes 0.
    const Case cases[] = { { 1.0f, 0.9765625f }, { -3.0f, -0.9765625f }, { 0.25f, 0.25f }, { NAN, 0.0f } };
    for (const Case& c : cases) {
        GPUGradientFill fill(GPUGradientFill::kFocal);
        fill.setFocalRatio(c.given);
        EXPECT_EQ(fill.focalRatio(), c.stored) << c.given;
    }
}

// A radial fill takes a quarter of a, b, c and d and keeps the translation. A linear fill takes
// half and shifts its origin so that (0.5, 0.5) still lands on (tx, ty): (65536 - 8192) >> 2 =
// 14336 and (4096 + 131072) >> 2 = 33792.
TEST(GPUGradientFillTest, TheGradientMatrixMapsTheSquareToTheUnitRange)
{
    const StyleMatrix m { 65536, 4096, -8192, 131072, 200, -300 };
    GPUGradientFill radial(GPUGradientFill::kRadial);
    radial.setGradientMatrix(m);
    const float expectedRadial[6] = { 16384, 1024, -2048, 32768, 200, -300 };
    GPUGradientFill linear(GPUGradientFill::kLinear);
    linear.setGradientMatrix(m);
    // tx - ((a + c) >> 2), ty - ((b + d) >> 2).
    const float expectedLinear[6] = { 32768, 2048, -4096, 65536, 200 - 14336, -300 - 33792 };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(radial.gradientMatrix()[i], expectedRadial[i]) << i;
        EXPECT_EQ(linear.gradientMatrix()[i], expectedLinear[i]) << i;
    }
}

TEST(GPUMorphGradientFillTest, TheSameRatioTwiceRecomputesOnce)
{
    const uint32_t start[] = { 0xFF000000, 0xFF0000FF };
    const uint32_t end[] = { 0xFFFFFFFF, 0x00FF0000 };
    const uint8_t startRatios[] = { 0, 100 };
    const uint8_t endRatios[] = { 50, 250 };
    GPUMorphGradientFill fill(GPUGradientFill::kRadial);
    fill.setMorphStops(2, start, startRatios, end, endRatios);
    fill.setMorphMatrices(StyleMatrix {}, StyleMatrix { 131072, 0, 0, 131072, 400, 0 });
    // Halfway from 0x00 to 0xFF is 127.5, which rounds up to 0x80, in alpha as in the colours. The
    // second ratio is (100 + 250) / 2 = 175, and the matrix's first entry is (65536 + 131072) / 2
    // = 98304 before the radial quarter.
    fill.setRatio(0.5f);
    ASSERT_EQ(fill.stopCount(), 2u);
    EXPECT_EQ(fill.colours()[0], 0xFF808080u);
    EXPECT_EQ(fill.colours()[1], 0x80800080u);
    EXPECT_EQ(fill.ratios()[0], 25);
    EXPECT_EQ(fill.ratios()[1], 175);
    EXPECT_TRUE(fill.transparent());
    EXPECT_EQ(fill.gradientMatrix()[0], 98304.0f / 4);
    EXPECT_EQ(fill.gradientMatrix()[4], 200.0f);
    const uint32_t hash = fill.hash();

    // A second call at the same ratio keeps what the first computed, even
    // though the end colours changed underneath (without resetting).
    GPUMorphGradientFill probe(GPUGradientFill::kRadial);
    probe.setMorphStops(2, start, startRatios, end, endRatios);
    probe.setRatio(0.5f);
    const uint32_t changed[] = { 0xFF00FF00, 0xFF00FF00 };
    // setMorphStops makes the next setRatio compute again, even at the ratio used last. Colour 0
    // now runs from 0xFF000000 to 0xFF00FF00, so it leaves 0xFF808080.
    probe.setMorphStops(2, start, startRatios, changed, endRatios);
    probe.setRatio(0.5f);
    EXPECT_NE(probe.colours()[0], 0xFF808080u) << "new stops are computed even at the last ratio";
    fill.setRatio(0.5f);
    EXPECT_EQ(fill.hash(), hash);
    fill.setRatio(1.0f);
    EXPECT_EQ(fill.colours()[1], 0x00FF0000u);
}

TEST(GPUMorphGradientFillTest, ARepeatedRatioDoesNoWork)
{
    // Observed through the matrix: a setGradientMatrix made in between is
    // kept when the same ratio comes again.
    const uint32_t colours[] = { 0xFF000000 };
    const uint8_t ratios[] = { 0 };
    GPUMorphGradientFill fill(GPUGradientFill::kLinear);
    fill.setMorphStops(1, colours, ratios, colours, ratios);
    fill.setRatio(0.25f);
    // With a to d at 0 the linear origin shift is 0 too, so tx stays 7 and marks this matrix. A
    // new ratio computes the matrix again and overwrites the mark.
    fill.setGradientMatrix(StyleMatrix { 0, 0, 0, 0, 7, 7 });
    fill.setRatio(0.25f);
    EXPECT_EQ(fill.gradientMatrix()[4], 7.0f);
    fill.setRatio(0.5f);
    EXPECT_NE(fill.gradientMatrix()[4], 7.0f);
}

TEST(GPUMorphFillsTest, SolidRoundsAndBitmapTruncatesTheRatio)
{
    GPUMorphSolidFill solid;
    solid.setColours(0x00000000, 0xFF0000FF);
    // t = 49152: 0xFF x 0.75 = 191.25, rounded by the 0x8000 term to 191.
    solid.setRatio(0.75f);
    EXPECT_EQ(solid.colour(), 0xBF0000BFu);
    EXPECT_TRUE(solid.transparent());
    // Transparency follows the morphed colour: at the end colour alpha is 0xFF, though the start
    // colour had none.
    solid.setRatio(1.0f);
    EXPECT_FALSE(solid.transparent());
    // Rounding and truncation part just under one step below 1.0.
    EXPECT_EQ(morphFactorRounded(0.99999f), 65535);
    EXPECT_EQ(morphFactorTruncated(0.99999f), 65535);
    // 0.999995 x 65536 is about 65535.67, so rounding reaches the full factor while truncation
    // stays one below it. Beyond the range, NaN gives 0 and 7.0 is held to 65536.
    EXPECT_EQ(morphFactorRounded(0.999995f), 65536);
    EXPECT_EQ(morphFactorTruncated(0.999995f), 65535);
    EXPECT_EQ(morphFactorTruncated(NAN), 0);
    EXPECT_EQ(morphFactorTruncated(7.0f), 65536);

    GPUMorphBitmapFill bitmap;
    const float m4[16] = {};
    bitmap.setCachedMatrix(m4);
    bitmap.setMatrices(StyleMatrix {}, StyleMatrix { 196608, 0, 0, 65536, 100, 40 });
    bitmap.setRatio(0.5f);
    // The first entry is (65536 + 196608) / 2 = 131072, or 2.0 in 16.16. Translations are not
    // divided by 65536, so 100 simply halves to 50.
    EXPECT_EQ(bitmap.matrix()[0], 2.0f);
    EXPECT_EQ(bitmap.matrix()[4], 50.0f);
    EXPECT_FALSE(bitmap.projective());
    EXPECT_FALSE(bitmap.hasCachedMatrix());
}

TEST(GPUBitmapFillTest, MatrixFormsAndTheCachedMatrix)
{
    GPUBitmapFill fill;
    float m4[16] = {};
    m4[0] = 2;
    fill.setMatrix(m4);
    EXPECT_TRUE(fill.projective());
    fill.setCachedMatrix(m4);
    EXPECT_TRUE(fill.hasCachedMatrix());
    EXPECT_TRUE(fill.projective()) << "the cached matrix leaves projective as it is";
    // The six-value form clears the projective mark and drops the cached matrix, which belonged to
    // the matrix being replaced.
    fill.setMatrix(StyleMatrix { 32768, 0, 0, 65536, 20, 40 });
    EXPECT_FALSE(fill.projective());
    EXPECT_FALSE(fill.hasCachedMatrix());
    EXPECT_EQ(fill.matrix()[0], 0.5f);
    EXPECT_EQ(fill.matrix()[5], 40.0f);
}

TEST(GPULineStyleTest, MiterLimitsAndMorphWidths)
{
    struct Case {
        uint16_t fixed;
        float limit;
    };
    // The limit is 8.8 fixed point, so 768 / 256 = 3, and anything below 1 is raised to 1: 128
    // would be 0.5.
    const Case cases[] = { { 128, 1.0f }, { 768, 3.0f }, { 256, 1.0f }, { 0, 1.0f }, { 384, 1.5f } };
    for (const Case& c : cases) {
        GPULineStyle line;
        line.setMiterLimit(c.fixed);
        EXPECT_EQ(line.miterLimit(), c.limit) << c.fixed;
    }
    GPUMorphLineStyle morph;
    EXPECT_EQ(morph.width(), 0.0f);
    auto fill = std::make_unique<GPUMorphSolidFill>();
    fill->setColours(0xFF000000, 0xFFFFFFFF);
    // The line style takes ownership on the move below, so the raw pointer is taken first; it is
    // used only while morph is alive.
    GPUMorphSolidFill* fillSeen = fill.get();
    morph.setFill(std::move(fill));
    morph.setWidths(20, 60);
    morph.setRatio(0.5f);
    EXPECT_EQ(morph.width(), 40.0f);
    EXPECT_EQ(fillSeen->colour(), 0xFF808080u) << "the fill follows the ratio";
}

} // namespace
