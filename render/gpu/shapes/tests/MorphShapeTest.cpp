// Morph shapes: the recorded command stream, replay at a ratio into the
// shape builder, reuse of the built shape at an unchanged ratio, the style
// objects lent to the built shape, and render groups' sizes and parts.
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUMorphRecorder.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/ShapeRenderGroup.h"
#include "render/gpu/shapes/tests/EdgeMaking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::vector<uint8_t> opBytes(const GPUMorphShape& morph)
{
    return std::vector<uint8_t>(morph.ops().begin(), morph.ops().end());
}

// A square outline filled with fill 1, corner i moving from start[i] to
// end[i].
std::unique_ptr<GPUMorphShape> recordSquare(
    GPUMorphRecorder& recorder, const MorphPoint start[4], const MorphPoint end[4])
{
    recorder.begin(1, 0);
    recorder.setFill0(1);
    recorder.moveTo(start[0], end[0]);
    for (int i = 1; i <= 4; ++i)
        recorder.lineTo(start[i % 4], end[i % 4]);
    return recorder.end();
}

TEST(MorphCoordinateTest, RatiosInterpolateInSinglePrecisionTruncated)
{
    struct Case {
        int32_t s, e;
        float r;
        int32_t expected;
    };
    const Case cases[] = {
        { -5, 4, 0.0f, -5 },
        { -5, 4, 1.0f, 4 },
        { -5, 4, 0.5f, -1 }, // -5 + (int)4.5
        { 4, -5, 0.5f, 0 }, // 4 + (int)-4.5: toward zero
        // Exact while the distance fits a float's 24 bits...
        { 1234567, -9876543, 0.0f, 1234567 },
        { 1234567, -9876543, 1.0f, -9876543 },
        // ... and rounded as a float beyond.
        { 123456789, -987654321, 1.0f, 123456789 + int32_t(float(-987654321 - 123456789)) },
        // Distances past 32 bits and ratios out of range saturate.
        { INT32_MIN, INT32_MAX, 1.0f, INT32_MAX },
        { 0, INT32_MAX, 4.0f, INT32_MAX },
        { 0, 100, std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(morphCoordinate(c.s, c.e, c.r), c.expected) << c.s << " " << c.e << " " << c.r;
}

TEST(MorphRecorderTest, CommandsAndStyleIndicesAreRecordedInTheirForms)
{
    GPUShapeBuilder builder;
    GPUMorphRecorder recorder(&builder);
    // Nothing is recorded outside begin/end.
    recorder.setFill0(1);
    EXPECT_EQ(recorder.end(), nullptr);

    recorder.begin(300, 2);
    recorder.setFill0(300);
    recorder.setFill1(300);
    recorder.setLineStyle(300);
    recorder.setFill0(7);
    recorder.setLineStyle(2);
    recorder.moveTo({ 1, 2 }, { 3, 4 });
    recorder.lineTo({ 5, 6 }, { 7, 8 });
    const MorphPoint s[2] = { { 9, 10 }, { 11, 12 } };
    const MorphPoint e[2] = { { 13, 14 }, { 15, 16 } };
    recorder.curveTo(s, e);
    auto morph = recorder.end();
    ASSERT_NE(morph, nullptr);
    EXPECT_EQ(recorder.current(), nullptr);
    EXPECT_EQ(morph->getFillSlotCount(), 301u);
    EXPECT_EQ(morph->getLineSlotCount(), 3u);
    const std::vector<uint8_t> expected = {
        6,
        0x2C,
        0x01,
        0x00,
        0x00, //
        7,
        0x2C,
        0x01,
        0x00,
        0x00, //
        8,
        0x2C,
        0x01,
        0x00,
        0x00, //
        3,
        7,
        5,
        2,
        0,
        1,
        2,
    };
    EXPECT_EQ(opBytes(*morph), expected);
    const std::vector<int32_t> coords(morph->coords().begin(), morph->coords().end());
    EXPECT_EQ(coords, (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }));
}

TEST(MorphShapeTest, RatiosZeroAndOneGiveTheStartAndEndShapesExactly)
{
    GPUShapeBuilder builder;
    GPUMorphRecorder recorder(&builder);
    const MorphPoint start[4] = { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } };
    const MorphPoint end[4] = { { -5, 4 }, { 2003, 4 }, { 2003, 3001 }, { -5, 3001 } };
    auto morph = recordSquare(recorder, start, end);
    ASSERT_NE(morph, nullptr);

    struct Case {
        float ratio;
        std::set<std::pair<int32_t, int32_t>> corners;
    };
    const Case cases[] = {
        { 0.0f, { { 0, 0 }, { 0, 1000 }, { 1000, 0 }, { 1000, 1000 } } },
        { 1.0f, { { -5, 4 }, { -5, 3001 }, { 2003, 4 }, { 2003, 3001 } } },
        // -5 x 0.5 = -2.5 -> -2; 4 x 0.5 = 2; 1000 + (int)(1003 x 0.5) = 1501;
        // 1000 + (int)(2001 x 0.5) = 2000.
        { 0.5f, { { -2, 2 }, { -2, 2000 }, { 1501, 2 }, { 1501, 2000 } } },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(morph->prepare(c.ratio));
        EXPECT_EQ(morph->builtRatio(), c.ratio);
        EXPECT_EQ(edgemaking::edgeEnds(*morph->built()), c.corners) << c.ratio;
        // Rebuilt shapes stay in client memory.
        EXPECT_TRUE(morph->built()->noBuffers());
    }
}

TEST(MorphShapeTest, AnUnchangedRatioReusesTheBuiltShapeAndStylesAreLentNotGiven)
{
    GPUShapeBuilder builder;
    GPUMorphRecorder recorder(&builder);
    const MorphPoint start[4] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    auto morph = recordSquare(recorder, start, start);
    auto fill = std::make_unique<GPUMorphSolidFill>();
    fill->setColours(0xFF000000, 0xFFFFFFFF);
    GPUMorphSolidFill* lent = fill.get();
    ASSERT_TRUE(morph->setFillObject(1, std::move(fill)));
    // An index past the table is refused.
    EXPECT_FALSE(morph->setFillObject(2, std::make_unique<GPUSolidFill>()));

    ASSERT_TRUE(morph->prepare(0.25f));
    GPUShape* first = morph->built();
    EXPECT_EQ(first->fillObjects().at(1), lent);
    EXPECT_EQ(lent->colour(), lerpStyleColor(0xFF000000, 0xFFFFFFFF, morphFactorRounded(0.25f)));
    // Tessellated once for one ratio.
    ASSERT_TRUE(morph->prepare(0.25f));
    EXPECT_EQ(morph->built(), first);
    // Another ratio builds anew; the fill object survives the old shape.
    ASSERT_TRUE(morph->prepare(0.75f));
    EXPECT_EQ(morph->built()->fillObjects().at(1), lent);
    EXPECT_EQ(lent->colour(), lerpStyleColor(0xFF000000, 0xFFFFFFFF, morphFactorRounded(0.75f)));
}

TEST(RenderGroupTest, AGroupOwnsItsPartsAndReportsTheSumOfTheirSizes)
{
    GPUShapeBuilder builder;
    ShapeRenderGroup group;
    uint64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        builder.begin(1, 0);
        builder.setFill0(1, false);
        builder.moveTo(0, 0);
        for (int j = 0; j <= i; ++j)
            builder.lineTo(100 * (j + 1), 50 * j);
        builder.lineTo(0, 0);
        auto part = builder.end();
        sum += part->memorySize();
        group.addPart(std::move(part));
    }
    EXPECT_EQ(uint64_t(group.size()), sum);
    int parts = 0;
    for (GPUShape* part = group.firstPart(); part; part = part->nextInGroup())
        ++parts;
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(group.lastPart()->nextInGroup(), nullptr);

    // Inserted into a cache, a group is charged the size of its parts.
    RenderDataCache cache;
    auto* morphs = new MorphRenderGroup;
    GPUMorphRecorder recorder(&builder);
    recorder.begin(0, 0);
    morphs->addPart(recorder.end());
    cache.insert(morphs);
    EXPECT_EQ(cache.totalSize(), morphs->size());
}

} // namespace
