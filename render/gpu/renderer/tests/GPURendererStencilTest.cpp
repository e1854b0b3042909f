// Masks, rectangle masks and stencil-then-cover fills drawn on the
// system's driver into a target with a stencil buffer, read back, and
// where it matters beside the software rasteriser's picture.
#include "player/display/SObject.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <GLES2/gl2ext.h>

#include <cmath>

namespace rendertest {
namespace {

// The fixture opens a frame on a real GL ES 2 context and runs its clears, so that each test
// starts from a plain background and finds no pending work. A test then drives the renderer
// through mask or stencil fill phases, drawing ordinary solid rectangles whose effect depends on
// the phase. Results are judged from the bit fields the target keeps, the pixels read back, or the
// logged GL calls. The phases are stateful: content goes between beginMask and endMaskContent, and
// a stencil fill runs begin, invert, cover, end. Pushes and pops must balance, because the frame
// stays open until TearDown.
constexpr int32_t kStencilWidth = 80;
constexpr int32_t kStencilHeight = 60;
constexpr uint32_t kStencilBackground = 0xFF000000u;
constexpr uint32_t kMaskColour = 0xFF00FF00u;
constexpr uint32_t kContent = 0xFFFF0000u;

class StencilTarget : public PixelTarget {
public:
    StencilTarget()
        : PixelTarget(kStencilWidth, kStencilHeight)
    {
    }
};

class GPURendererStencilTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body but still run TearDown, so
    // the pointers may be null there.
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        initRasterTables();
        target = std::make_unique<StencilTarget>();
        ASSERT_TRUE(target->complete);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
        // SRECT lists xmin, xmax, ymin, ymax, so both x values come before the y values.
        const SRECT all { 0, kStencilWidth, 0, kStencilHeight };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, kStencilBackground));
        // The frame's clears run before the first draw.
        renderer->flushPendingClears();
    }
    void TearDown() override
    {
        // The tests leave their frame open, so it is closed here while the renderer and its target
        // still exist.
        if (renderer && renderer->isInFrame())
            renderer->endFrame(nullptr);
        renderer.reset();
        target.reset();
        // The context is released last, since any GL object deleted by the two resets needs it to
        // be current.
        EAGLContext::setCurrentContext(nullptr);
    }
    // Draws a rectangle in pixels through an untouched TransformState. A failed setupFill returns
    // from this helper only; the calling test records the failure and carries on.
    void fill(uint32_t colour, const SRECT& rect)
    {
        GPUSolidFill solid;
        solid.setColour(colour);
        TransformState state;
        ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr));
        renderer->fillRect(float(rect.xmin), float(rect.ymin), float(rect.xmax), float(rect.ymax));
    }
    void fillAll(uint32_t colour) { fill(colour, SRECT { 0, kStencilWidth, 0, kStencilHeight }); }
    // Indexes a row-major picture whose row 0 is the top: (5, 5) is element 5 * 80 + 5 = 405.
    // There is no range check, so callers must stay inside 80 x 60.
    uint32_t at(const std::vector<uint32_t>& p, int32_t x, int32_t y)
    {
        return p[size_t(y) * kStencilWidth + x];
    }

    TestDisplayContext context;
    std::unique_ptr<StencilTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
};

TEST_F(GPURendererStencilTest, OneMaskWritesItsBitWithoutColourAndMaskedContentPassesOnlyThere)
{
    const SRECT bounds { 10, 40, 10, 40 };
    renderer->beginMask(bounds);
    EXPECT_EQ(target->stencilWriteBits, 0x40);
    // Mask content reaching outside the bounds is cut by the bounds' scissor.
    fill(kMaskColour, SRECT { 20, 70, 20, 50 });
    // Read before endMaskContent, so that it holds nothing but what the mask's own content left in
    // the colour buffer.
    const std::vector<uint32_t> during = target->pixels();
    renderer->endMaskContent();
    EXPECT_EQ(target->stencilTestBits, 0x40);
    fillAll(kContent);
    const std::vector<uint32_t> after = target->pixels();
    renderer->popMask();
    for (uint32_t p : during)
        ASSERT_EQ(p, kStencilBackground) << "mask content wrote colour";
    // Content 20-70 by 20-50 cut by bounds 10-40 leaves 20-40 on both axes. The upper edge is
    // exclusive, so x = 39 is the last column that passes and x = 40 the first that does not.
    struct Case {
        int32_t x, y;
        uint32_t colour;
    };
    // Inside content and bounds; inside content only; inside bounds only.
    for (const Case& c :
        { Case { 25, 25, kContent }, Case { 50, 25, kStencilBackground }, Case { 15, 15, kStencilBackground },
            Case { 39, 39, kContent }, Case { 40, 39, kStencilBackground } })
        EXPECT_EQ(at(after, c.x, c.y), c.colour) << c.x << ", " << c.y;
    // With the mask popped, content reaches everywhere again.
    fillAll(kContent);
    EXPECT_EQ(at(target->pixels(), 5, 5), kContent);
}

TEST_F(GPURendererStencilTest, ANestedMaskWritesItsBitOnlyWhereTheOuterOnesIsSet)
{
    const SRECT all { 0, kStencilWidth, 0, kStencilHeight };
    renderer->beginMask(all);
    fill(kMaskColour, SRECT { 0, 40, 0, kStencilHeight }); // left half
    renderer->endMaskContent();
    renderer->beginMask(all);
    EXPECT_EQ(target->stencilWriteBits, 0x20);
    fill(kMaskColour, SRECT { 0, kStencilWidth, 0, 30 }); // top half
    renderer->endMaskContent();
    // 0x40 | 0x20: a pixel must carry the bits of both levels to pass.
    EXPECT_EQ(target->stencilTestBits, 0x60);
    fillAll(kContent);
    const std::vector<uint32_t> both = target->pixels();
    renderer->popMask();
    // Only the outer mask is left: the inner bit, written only inside the
    // outer one, no longer restricts.
    fillAll(0xFF0000FFu);
    const std::vector<uint32_t> outer = target->pixels();
    renderer->popMask();
    // The second fill is blue so that it can be told from the red left by the first. At (10, 50),
    // inside the outer mask only, the first fill is stopped and the second gets through.
    struct Case {
        int32_t x, y;
        uint32_t nested, outerOnly;
    };
    for (const Case& c :
        { Case { 10, 10, kContent, 0xFF0000FFu }, Case { 60, 10, kStencilBackground, kStencilBackground },
            Case { 10, 50, kStencilBackground, 0xFF0000FFu },
            Case { 60, 50, kStencilBackground, kStencilBackground } }) {
        EXPECT_EQ(at(both, c.x, c.y), c.nested) << c.x << ", " << c.y;
        EXPECT_EQ(at(outer, c.x, c.y), c.outerOnly) << c.x << ", " << c.y;
    }
}

TEST_F(GPURendererStencilTest, TheEighthLevelHasNoBitAndRestrictsNothing)
{
    const SRECT all { 0, kStencilWidth, 0, kStencilHeight };
    // Level 1 takes 1 << 6 = 0x40 and level 7 takes 1 << 0 = 0x01; together they make the 0x7f
    // tested below.
    for (int32_t level = 1; level <= 7; ++level) {
        renderer->beginMask(all);
        EXPECT_EQ(target->stencilWriteBits, 1 << (7 - level)) << level;
        fill(kMaskColour, all);
        renderer->endMaskContent();
    }
    EXPECT_EQ(target->stencilTestBits, 0x7f);
    renderer->beginMask(all);
    EXPECT_EQ(target->levelBit, 0);
    EXPECT_EQ(target->stencilWriteBits, 0);
    fill(kMaskColour, SRECT { 0, 10, 0, 10 });
    renderer->endMaskContent();
    EXPECT_EQ(target->stencilTestBits, 0x7f);
    // The eighth mask's content covered one corner, yet content passes
    // everywhere the seven real levels allow.
    fillAll(kContent);
    const std::vector<uint32_t> p = target->pixels();
    EXPECT_EQ(at(p, 5, 5), kContent);
    EXPECT_EQ(at(p, 60, 50), kContent);
    // Eight pops for eight masks: the level without a bit still has to be popped like the others.
    for (int32_t i = 0; i < 8; ++i)
        renderer->popMask();
    EXPECT_EQ(target->maskLevels, 0);
    EXPECT_EQ(target->stencilTestBits, 0);
}

// The three cases keep the rectangle's edges parallel to the axes, a quarter turn included, so one
// more clip rectangle can express the mask. It counts in the mask depth but takes no stencil
// level.
TEST_F(GPURendererStencilTest, AnAxisAlignedRectMaskIsOnlyAScissor)
{
    struct Case {
        const char* name;
        MATRIX matrix;
        bool withMatrix;
    };
    // Only the fields that differ from a default MATRIX are set; the factors are fixed point, with
    // kOne standing for 1.
    MATRIX scaled;
    scaled.a = 2 * MATRIX::kOne;
    scaled.d = 3 * MATRIX::kOne;
    scaled.tx = 4;
    MATRIX swapped;
    swapped.a = swapped.d = 0;
    swapped.b = MATRIX::kOne;
    swapped.c = -MATRIX::kOne;
    swapped.tx = 40;
    for (const Case& c : { Case { "none", MATRIX {}, false }, Case { "scale", scaled, true },
             Case { "quarter turn", swapped, true } }) {
        const size_t clips = target->clipRects.size();
        // Made anew for each case, so the zero counts below cover just this push and pop.
        GLCallLog log;
        renderer->pushRectMask(SRECT { 2, 12, 3, 9 }, c.withMatrix ? &c.matrix : nullptr);
        EXPECT_EQ(renderer->getMaskDepth(), 1) << c.name;
        EXPECT_EQ(target->clipRects.size(), clips + 1) << c.name;
        EXPECT_EQ(target->maskLevels, 0) << c.name;
        renderer->popMask();
        EXPECT_EQ(renderer->getMaskDepth(), 0) << c.name;
        EXPECT_EQ(target->clipRects.size(), clips) << c.name;
        for (GLCall call : { GLCall::glStencilFunc, GLCall::glStencilMask, GLCall::glStencilOpSeparate })
            EXPECT_EQ(log.count(call), 0) << c.name;
        EXPECT_EQ(log.switches(GLCall::glEnable, GL_STENCIL_TEST), 0) << c.name;
    }
    MATRIX check;
    check = scaled;
    renderer->pushRectMask(SRECT { 2, 12, 3, 9 }, &check);
    // (2, 3)-(12, 9) scaled by (2, 3) and moved by 4 in x is (8, 9)-(28,
    // 27); target rows run bottom-up.
    EXPECT_EQ(target->clipRects.back().xmin, 8);
    EXPECT_EQ(target->clipRects.back().xmax, 28);
    // Flipping the rows swaps the edges: the bottom edge 27 becomes ymin 60 - 27 = 33, and the top
    // edge 9 becomes ymax 60 - 9 = 51.
    EXPECT_EQ(target->clipRects.back().ymin, kStencilHeight - 27);
    EXPECT_EQ(target->clipRects.back().ymax, kStencilHeight - 9);
    renderer->popMask();
}

TEST_F(GPURendererStencilTest, ARotatedRectMaskClipsThroughTheStencil)
{
    // A 20 x 20 square turned by 45 degrees about its centre (40, 30).
    const float k = std::sqrt(0.5f);
    MATRIX turn;
    turn.a = turn.d = int32_t(std::lround(k * MATRIX::kOne));
    turn.b = int32_t(std::lround(k * MATRIX::kOne));
    // The negated sine makes this a pure rotation; the rectangle is centred on the origin, so tx
    // and ty alone place its centre.
    turn.c = -turn.b;
    turn.tx = 40;
    turn.ty = 30;
    renderer->pushRectMask(SRECT { -10, 10, -10, 10 }, &turn);
    EXPECT_EQ(target->maskLevels, 1);
    EXPECT_EQ(target->stencilTestBits, 0x40);
    // pushRectMask draws and finishes the mask content itself, so no endMaskContent call follows
    // and the next fill is already masked content.
    EXPECT_FALSE(renderer->isDrawingMask());
    fillAll(kContent);
    const std::vector<uint32_t> p = target->pixels();
    renderer->popMask();
    EXPECT_EQ(target->maskLevels, 0);
    // The centre and the diamond's tips pass; the bounding box's corners
    // (inside the scissor) do not; outside the scissor nothing does.
    EXPECT_EQ(at(p, 40, 30), kContent);
    // Half the diagonal is 10 * sqrt(2), about 14.1, so the diamond spans roughly 26-54 in x and
    // 16-44 in y. This point is 12 from the centre and passes; (27, 18) is 13 and 12 away along
    // the two axes, 25 in sum, and falls outside.
    EXPECT_EQ(at(p, 40, 18), kContent);
    EXPECT_EQ(at(p, 27, 30), kContent);
    EXPECT_EQ(at(p, 27, 18), kStencilBackground);
    EXPECT_EQ(at(p, 53, 42), kStencilBackground);
    EXPECT_EQ(at(p, 5, 5), kStencilBackground);
}

// Two squares in one path, both traced the same way round: the overlap
// has winding 2.
const SPOINT kFirst[4] = { { 10, 10 }, { 50, 10 }, { 50, 40 }, { 10, 40 } };
// The overlap is 30-50 by 20-40. Were one square traced the other way, its winding would be 0 and
// both fill rules would leave it empty.
const SPOINT kSecond[4] = { { 30, 20 }, { 70, 20 }, { 70, 50 }, { 30, 50 } };

// Paints the same figure in software and returns it in the layout that at() and the GPU picture
// use. The fills are passed as raw pointers, so they and their caches are kept until the pixels
// have been copied out.
std::vector<uint32_t> softwareFigure(uint8_t rule)
{
    rastertest::Canvas canvas(kStencilWidth, kStencilHeight, 1);
    std::unique_ptr<RColor> background = rastertest::solidFill(kStencilBackground, 1);
    std::unique_ptr<RColor> figure = rastertest::solidFill(kContent, 2);
    background->buildCache(&canvas.raster);
    figure->buildCache(&canvas.raster);
    rastertest::EdgeBuilder back;
    back.polygon({ { 0, 0 }, { kStencilWidth, 0 }, { kStencilWidth, kStencilHeight }, { 0, kStencilHeight } },
        background.get(), 2);
    canvas.raster.addShape(back.list(), background.get(), 0, nullptr);
    rastertest::EdgeBuilder edges;
    // Both contours go into one edge list so that the rule sees their combined winding; as two
    // shapes they would simply paint over each other.
    edges.polygon({ kFirst[0], kFirst[1], kFirst[2], kFirst[3] }, figure.get(), rule);
    edges.polygon({ kSecond[0], kSecond[1], kSecond[2], kSecond[3] }, figure.get(), rule);
    canvas.raster.addShape(edges.list(), figure.get(), 0, nullptr);
    canvas.raster.paint();
    std::vector<uint32_t> out(size_t(kStencilWidth) * kStencilHeight);
    for (int32_t y = 0; y < kStencilHeight; ++y)
        for (int32_t x = 0; x < kStencilWidth; ++x)
            out[size_t(y) * kStencilWidth + x] = canvas.pixel(x, y);
    background->freeCache();
    figure->freeCache();
    return out;
}

TEST_F(GPURendererStencilTest, StencilThenCoverFillsAFigureAsTheSoftwareRasteriserDoes)
{
    // Each contour as a fan from its first point (x, y, 0, 1 per vertex).
    std::vector<float> fan;
    // Four points give the triangles 0-1-2 and 0-2-3, so two contours make 12 vertices, or 48
    // floats.
    for (const SPOINT* contour : { kFirst, kSecond })
        for (int32_t i = 1; i + 1 < 4; ++i)
            for (const SPOINT& p : { contour[0], contour[i], contour[i + 1] })
                fan.insert(fan.end(), { float(p.x), float(p.y), 0.0f, 1.0f });
    // The bounding box of both squares, since the cover pass can colour only what it draws over.
    const SRECT cover { 10, 70, 10, 50 };
    struct Case {
        const char* name;
        int32_t value;
        uint8_t rule;
    };
    // Value is the renderer's argument and rule the rasteriser's for the same fill rule: 0 pairs
    // with 2, and 1 with 1.
    for (const Case& c : { Case { "nonzero", 0, 2 }, Case { "even-odd", 1, 1 } }) {
        // Wipes the figure of the previous case, whose filled overlap would otherwise show through
        // the even-odd hole.
        fill(kStencilBackground, SRECT { 0, kStencilWidth, 0, kStencilHeight });
        renderer->beginStencilFill(c.value);
        EXPECT_EQ(renderer->getStencilMode(), 1);
        EXPECT_EQ(target->coverageBits, 0xff);
        // Drawn before the invert phase. Colour left by it in an empty corner of the box, such as
        // (60, 15), would break the comparison below.
        fill(kContent, cover);
        renderer->beginStencilInvert();
        renderer->drawTriangles4(fan.data(), int32_t(fan.size() / 4));
        renderer->beginStencilCover();
        EXPECT_EQ(target->coverTestBits, 0xff);
        EXPECT_EQ(target->coverageBits, 0);
        fill(kContent, cover);
        renderer->endStencilFill();
        EXPECT_EQ(renderer->getStencilMode(), 0);
        EXPECT_EQ(target->coverTestBits, 0);
        const std::vector<uint32_t> gpu = target->pixels();
        const std::vector<uint32_t> software = softwareFigure(c.rule);
        int32_t differing = 0;
        // An exact match can be asked for because the edges lie on whole pixels, so none is partly
        // covered.
        for (size_t i = 0; i < gpu.size(); ++i)
            differing += gpu[i] != software[i];
        EXPECT_EQ(differing, 0) << c.name;
        // The overlap tells the rules apart.
        EXPECT_EQ(at(gpu, 40, 30), c.value == 0 ? kContent : kStencilBackground) << c.name;
        // This point lies in the first square only, with winding 1, so both rules fill it.
        EXPECT_EQ(at(gpu, 20, 15), kContent) << c.name;
    }
}

TEST_F(GPURendererStencilTest, AStencilFillInsideAMaskCountsInTheFreeBitsOnly)
{
    renderer->beginMask(SRECT { 0, kStencilWidth, 0, kStencilHeight });
    renderer->beginStencilFill(1);
    // The coverage passes write no mask bit; the cover pass writes it.
    EXPECT_EQ(target->stencilWriteBits, 0);
    // The mask being drawn owns 0x40, which leaves 0xbf, seven bits, for coverage.
    EXPECT_EQ(target->coverageBits, 0xff & ~0x40);
    renderer->beginStencilInvert();
    renderer->beginStencilCover();
    EXPECT_EQ(target->stencilWriteBits, 0x40);
    EXPECT_EQ(target->coverTestBits, 0xff & ~0x40);
    renderer->endStencilFill();
    renderer->endMaskContent();
    renderer->popMask();
    EXPECT_EQ(target->maskLevels, 0);
    // Once the last mask is popped, the target no longer counts the stencil buffer as in use.
    EXPECT_EQ(target->buffersInUse & GPUTargetState::kStencilBit, 0u);
}

} // namespace
} // namespace rendertest
