// render/software/surfaces/cached/tests/BlendGroupTest.cpp: blend modes
// drawn in software: a node with a mode composites its subtree first and
// blends the result into what lies below, nested nodes stay in their
// group, a layer takes its colour transform over for the whole group, and
// a cached node with a mode is drawn through its group, never copied past
// it.
#include "player/display/BlendMode.h"
#include "player/display/VectorDrawing.h"
#include "render/software/surfaces/cached/tests/CachedFixture.h"

#include <gtest/gtest.h>

namespace {

class BlendGroupTest : public CachedFixture {
protected:
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    // Blue under a sprite of the given mode holding a green box, which
    // overlaps the blue's right half.
    SObject* greenOverBlue(uint8_t mode, uint32_t reasons = 0)
    {
        box(top, 10, 30, 10, 30, kBlue, 1);
        SObject* group = sprite(reasons);
        group->depth = 2;
        group->setBlendMode(mode);
        box(group, 20, 40, 10, 30, kGreen);
        return group;
    }
};

TEST_F(BlendGroupTest, ANodesModeBlendsItsSubtreeIntoWhatLiesBelow)
{
    struct Case {
        const char* name;
        uint8_t mode;
        uint32_t overBlue; // at (25, 20)
        uint32_t overWhite; // at (35, 20)
    };
    const Case cases[] = {
        { "normal", kBlendNormal, kGreen, kGreen },
        { "layer", kBlendLayer, kGreen, kGreen },
        { "multiply", kBlendMultiply, 0xFF000000, kGreen },
        { "screen", kBlendScreen, 0xFF00FFFF, kWhite },
        { "lighten", kBlendLighten, 0xFF00FFFF, kWhite },
        { "darken", kBlendDarken, 0xFF000000, kGreen },
        { "difference", kBlendDifference, 0xFF00FFFF, 0xFFFF00FF },
        // Alpha and erase act on a layer below them: on the stage they
        // leave what lies below.
        { "alpha", kBlendAlpha, kBlue, kWhite },
        { "erase", kBlendErase, kBlue, kWhite },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (SObject* child = top->firstChild(); child; child = top->firstChild())
            top->removeChild(child);
        greenOverBlue(c.mode);
        list->invalidateAll();
        list->render();
        EXPECT_EQ(pixel(25, 20), c.overBlue);
        EXPECT_EQ(pixel(35, 20), c.overWhite);
        EXPECT_EQ(pixel(15, 20), kBlue) << "the blue's own part";
    }
}

TEST_F(BlendGroupTest, ANodeInsideAGroupStaysInIt)
{
    // Screen of green over blue is cyan: a normal node nested two deep in
    // a screen group is blended with it, not drawn over it.
    box(top, 10, 30, 10, 30, kBlue, 1);
    SObject* group = sprite(0);
    group->depth = 2;
    group->setBlendMode(kBlendScreen);
    SObject* inner = sprite(0, group);
    box(inner, 20, 40, 10, 30, kGreen);
    list->render();
    EXPECT_EQ(pixel(25, 20), 0xFF00FFFFu);
}

TEST_F(BlendGroupTest, ALayerTakesItsColourTransformOverForTheWholeGroup)
{
    // Two overlapping black boxes in a half-transparent sprite: as a layer
    // the overlap is as light as the rest; drawn one by one it is darker.
    const auto overlapAndSingle = [&](uint8_t mode) {
        for (SObject* child = top->firstChild(); child; child = top->firstChild())
            top->removeChild(child);
        SObject* group = sprite(0);
        group->setBlendMode(mode);
        ColorTransform half;
        half.alphaMultiplier = 128;
        half.flags = 1;
        group->setColorTransform(half);
        box(group, 10, 30, 10, 30, 0xFF000000, 1);
        box(group, 20, 40, 10, 30, 0xFF000000, 2);
        list->invalidateAll();
        list->render();
        return std::make_pair(pixel(25, 20) & 0xFF, pixel(15, 20) & 0xFF);
    };
    const auto layer = overlapAndSingle(kBlendLayer);
    EXPECT_EQ(layer.first, layer.second);
    EXPECT_NEAR(int32_t(layer.second), 127, 2);
    const auto plain = overlapAndSingle(kBlendNormal);
    EXPECT_LT(plain.first + 20, plain.second) << "each box half transparent on its own";
}

TEST_F(BlendGroupTest, AGroupsOwnContentIsInTheGroupWithItsChildren)
{
    // A half-transparent layer drawing a black box of its own under a
    // black child box: the overlap is as light as either alone.
    SObject* group = sprite(0);
    group->setBlendMode(kBlendLayer);
    ColorTransform half;
    half.alphaMultiplier = 128;
    half.flags = 1;
    group->setColorTransform(half);
    VectorDrawing* drawing = group->ensureVectorDrawing();
    drawing->beginFill(group, 0x000000, false, 100);
    drawing->moveTo(group, 10 * 20, 10 * 20);
    drawing->lineTo(group, 30 * 20, 10 * 20);
    drawing->lineTo(group, 30 * 20, 30 * 20);
    drawing->lineTo(group, 10 * 20, 30 * 20);
    drawing->lineTo(group, 10 * 20, 10 * 20);
    box(group, 20, 40, 10, 30, 0xFF000000);
    list->render();
    EXPECT_EQ(pixel(25, 20), pixel(15, 20));
    EXPECT_EQ(pixel(25, 20), pixel(35, 20));
    EXPECT_NEAR(int32_t(pixel(15, 20) & 0xFF), 127, 2);
    drawing->clear(group);
    group->freeEdges();
}

TEST_F(BlendGroupTest, ACachedNodeInAGroupIsDrawnThroughIt)
{
    for (uint8_t mode : { kBlendMultiply, kBlendDifference }) {
        SCOPED_TRACE(int(mode));
        for (SObject* child = top->firstChild(); child; child = top->firstChild())
            top->removeChild(child);
        SObject* group = greenOverBlue(mode, RenderTarget::kCacheAsBitmap);
        list->invalidateAll();
        list->render();
        ASSERT_TRUE(group->ownTarget()->active());
        EXPECT_EQ(stateOf(group).blits, 0u) << "never copied past the blend";
        EXPECT_EQ(pixel(25, 20), mode == kBlendMultiply ? 0xFF000000u : 0xFF00FFFFu);
        EXPECT_EQ(pixel(35, 20), mode == kBlendMultiply ? kGreen : 0xFFFF00FFu);
    }
}

} // namespace
