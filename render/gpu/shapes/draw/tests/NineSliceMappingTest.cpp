// Points through a nine-slice context as the sliced vertex stage maps them,
// and the fill matrices that keep a sliced fill where the plain matrix puts
// it.
#include "render/gpu/shapes/draw/NineSliceMapping.h"

#include <gtest/gtest.h>

namespace {

// A 100-unit square whose grid is 20 in from each side, stretched to 300
// across by its slices (margins kept), then moved by (1000, 2000).
NineSlice stretchedAcross()
{
    NineSlice slice;
    slice.inner = SRECT { 20, 80, 20, 80 };
    const SRECT sourceColumns[3] = { { 0, 20, 0, 1 }, { 20, 80, 0, 1 }, { 80, 100, 0, 1 } };
    const SRECT targetColumns[3] = { { 0, 20, 0, 1 }, { 20, 280, 0, 1 }, { 280, 300, 0, 1 } };
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            slice.slices[row * 3 + column].setRectToRect(
                sourceColumns[column], targetColumns[column], nullptr);
    slice.toRoot.setTranslate(1000, 2000, nullptr);
    slice.composite = MATRIX::identity();
    return slice;
}

TEST(NineSliceMappingTest, PointsGoThroughTheSliceOfTheirCell)
{
    const NineSlice slice = stretchedAcross();
    const struct {
        const char* name;
        SPOINTF in;
        float x;
    } cases[] = {
        { "in the left margin", { 10, 50 }, 1010 },
        { "on the left grid line", { 20, 50 }, 1020 },
        { "in the middle", { 50, 50 }, 1150 },
        { "on the right grid line", { 80, 50 }, 1280 },
        { "in the right margin", { 90, 50 }, 1290 },
        { "at the far corner", { 100, 100 }, 1300 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slices' translations are whole units.
        const SPOINTF out = mapNineSlicePoint(slice, c.in);
        EXPECT_NEAR(out.x, c.x, 0.5f);
        EXPECT_NEAR(out.y, c.in.y + 2000, 0.5f);
    }
    EXPECT_EQ(nineSliceRectBounds(slice, SRECT { 10, 90, 0, 100 }), (SRECT { 1010, 1290, 2000, 2100 }));
}

TEST(NineSliceMappingTest, ASlicedFillIsMappedBackOntoItsPlainPlace)
{
    const NineSlice slice = stretchedAcross();
    // The plain matrix stretches the whole square to 300 across.
    MATRIX plain;
    plain.set(1000, 2000, 3.0, 0, 0, 1.0);
    plain.toFloat();
    const SRECT bounds { 10, 90, 0, 100 };
    MATRIX mapping;
    const MATRIX* fitted = slicedFillMapping(slice, plain, bounds, &mapping);
    ASSERT_NE(fitted, nullptr);
    SPOINT sliced[3];
    nineSliceRectCorners(slice, bounds, sliced);
    SPOINT expected[3];
    plain.transformRectCorners(bounds, &expected[0], &expected[1], &expected[2]);
    for (int32_t i = 0; i < 3; ++i) {
        SPOINTF at;
        fitted->transformPointFloat(SPOINTF { float(sliced[i].x), float(sliced[i].y) }, &at);
        EXPECT_NEAR(at.x, float(expected[i].x), 1.0f) << i << " " << at.x;
        EXPECT_NEAR(at.y, float(expected[i].y), 1.0f) << i << " " << at.y;
    }
    // Where slicing changes nothing there is no fill matrix, nor for an
    // empty fill.
    MATRIX moved;
    moved.setTranslate(1000, 2000, nullptr);
    EXPECT_EQ(slicedFillMapping(slice, moved, SRECT { 0, 10, 0, 100 }, &mapping), nullptr);
    SRECT empty;
    empty.setEmpty();
    EXPECT_EQ(slicedFillMapping(slice, plain, empty, &mapping), nullptr);
}

} // namespace
