// Stage planes: the source rectangle from crop, zoom and pan, the stage
// rectangle against the window, the colour spaces, and the buffer ring.
#include "render/gpu/device/display/StagePlane.h"
#include "render/gpu/device/display/MediaPlaneHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the geometry, colour and buffer-ring logic of the plane base classes without GL, through
// two small subclasses whose overrides supply flags, a window and plain buffers and count the
// calls the base makes. Geometry runs one way: a test sets content size, zoom, pan, depth and
// viewport, then updatePlaneGeometry works out the source and screen rectangles and calls
// applyGeometry when something changed. The media hooks live outside the planes, so the colour
// test empties them before it ends. The letterbox mapping is a static function and is tested on
// bare rectangles.
class TestPlane final : public StagePlane {
public:
    TestPlane()
        : StagePlane(nullptr)
    {
    }
    // Leaves both rectangles as they came and answers only the flags, so the clipping and flipping
    // that the cases expect are the base's work.
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return flags; }
    void applyGeometry() override { ++applied; }

    uint32_t flags = 0;
    SRECT window { 0, 1000, 0, 1000 };
    SPOINT offset;
    int32_t applied = 0;

protected:
    // Answers from the two fields, so a test can move the window between updates without a client.
    void windowFromClient(SRECT& w, SPOINT& o) override
    {
        w = window;
        o = offset;
    }
};

TEST(StagePlaneTest, GeometryFollowsZoomPanDepthAndTheWindow)
{
    // Rectangles are written xmin, xmax, ymin, ymax. At zoom 8 a 100 pixel side shows 12.5 pixels
    // about its middle, 43.75 to 56.25, which comes out as 43 to 56. At zoom 2 the 50 shown pixels
    // slide from 0 to 50 at pan -1 to 50 to 100 at pan 1. The clipped row keeps the viewport's
    // right and top halves, so the source keeps the same halves. Flipped in a 1000 high window, y
    // 0 to 10 becomes 990 to 1000.
    const struct {
        const char* name;
        double zoom, pan;
        int32_t depth;
        uint32_t flags;
        SRECT viewport;
        int32_t visible;
        SRECT source, stage;
    } cases[] = {
        { "no zoom", 1, 0, 0, 0, { 10, 110, 20, 120 }, 1, { 0, 100, 0, 100 }, { 10, 110, 20, 120 } },
        { "zoom 0.5 acts as 1", 0.5, 0, 0, 0, { 10, 110, 20, 120 }, 1, { 0, 100, 0, 100 },
            { 10, 110, 20, 120 } },
        { "zoom 16 acts as 8", 16, 0, 0, 0, { 0, 10, 0, 10 }, 1, { 43, 56, 43, 56 }, { 0, 10, 0, 10 } },
        { "zoom 8", 8, 0, 0, 0, { 0, 10, 0, 10 }, 1, { 43, 56, 43, 56 }, { 0, 10, 0, 10 } },
        { "zoom 2, pan 1", 2, 1, 0, 0, { 0, 10, 0, 10 }, 1, { 50, 100, 50, 100 }, { 0, 10, 0, 10 } },
        { "pan 3 acts as 1", 2, 3, 0, 0, { 0, 10, 0, 10 }, 1, { 50, 100, 50, 100 }, { 0, 10, 0, 10 } },
        { "pan -1", 2, -1, 0, 0, { 0, 10, 0, 10 }, 1, { 0, 50, 0, 50 }, { 0, 10, 0, 10 } },
        { "depth -1", 1, 0, -1, 0, { 0, 10, 0, 10 }, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "outside the window", 1, 0, 0, 0, { 1001, 1100, 0, 10 }, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "empty viewport", 1, 0, 0, 0, SRECT {}, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { "clipped to the window", 1, 0, 0, StagePlane::kClipToWindow, { -100, 100, 900, 1100 }, 1,
            { 50, 100, 0, 50 }, { 0, 100, 900, 1000 } },
        { "flipped", 1, 0, 0, StagePlane::kFlipInWindow, { 0, 10, 0, 10 }, 1, { 0, 100, 0, 100 },
            { 0, 10, 990, 1000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane plane;
        plane.setContentSize(100, 100);
        plane.setZoomPan(c.zoom, c.zoom, c.pan, c.pan);
        plane.setDepth(c.depth);
        plane.flags = c.flags;
        plane.setStageViewport(c.viewport);
        plane.updatePlaneGeometry(false, true);
        EXPECT_EQ(plane.lastResult(), c.visible);
        if (c.visible) {
            EXPECT_EQ(plane.sourceRect(), c.source);
            EXPECT_EQ(plane.screenRect(), c.stage);
        }
        EXPECT_EQ(plane.applied, c.visible ? 1 : plane.applied);
    }
}

// Each step changes one thing and expects one more apply: a repeated update leaves the count at 1,
// then a new depth, the force argument and a moved window raise it to 2, 3 and 4.
TEST(StagePlaneTest, AnUnchangedUpdateDoesNotApplyAgain)
{
    TestPlane plane;
    plane.setContentSize(64, 32);
    plane.setStageViewport({ 0, 64, 0, 32 });
    plane.updatePlaneGeometry(false, true);
    plane.updatePlaneGeometry(false, true);
    EXPECT_EQ(plane.applied, 1);
    plane.setDepth(2);
    plane.updatePlaneGeometry(false, true);
    EXPECT_EQ(plane.applied, 2) << "a new depth applies";
    plane.updatePlaneGeometry(true, true);
    EXPECT_EQ(plane.applied, 3) << "forced";
    plane.offset = { 5, 7 };
    plane.updatePlaneGeometry(false, true);
    EXPECT_EQ(plane.applied, 4);
    EXPECT_EQ(plane.screenRect(), (SRECT { 5, 69, 7, 39 }));
}

TEST(StagePlaneTest, ColourSpacesListAndConvertThroughTheMediaHooks)
{
    TestPlane plane;
    // Two codes for a space, the second 16 above the first: index 5 is space 2 plus 16, so 18.
    const int32_t codes[] = { 0, 16, 1, 17, 2, 18, 3, 19 };
    for (uint32_t i = 0; i < 8; ++i) {
        int32_t code = -5;
        ASSERT_TRUE(plane.getSupportedColourSpace(i, code));
        EXPECT_EQ(code, codes[i]) << i;
    }
    // The first index past the eight and the largest one both fail and leave the caller's code
    // untouched.
    for (uint32_t i : { 8u, 0xffffffffu }) {
        int32_t code = -5;
        EXPECT_FALSE(plane.getSupportedColourSpace(i, code));
        EXPECT_EQ(code, -5);
    }

    const float before[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    plane.setVideoColour(before, 7, 3.0f);
    EXPECT_EQ(plane.colourSpace(), -1) << "a code outside 0-3 is none";
    // Choosing a space sets the luma offset even with no hook to fill a matrix: the 3 given above
    // becomes 16 for video range.
    ASSERT_TRUE(plane.setColourSpace(2, false));
    EXPECT_EQ(plane.colourMatrix()[8], 9.0f) << "without the streams layer the matrix stays";
    int32_t space = 0;
    bool fullRange = true;
    plane.getColourSpace(space, fullRange);
    EXPECT_EQ(space, 2);
    EXPECT_FALSE(fullRange);
    EXPECT_EQ(plane.lumaOffset(), 16.0f);

    MediaPlaneHooks hooks;
    // Writes both arguments into the values, so the 30 expected below proves them: space 3 in full
    // range, where video range would give 31.
    hooks.fillYUVMatrix = [](int32_t s, bool videoRange, float out[9]) {
        for (int i = 0; i < 9; ++i)
            out[i] = float(s * 10 + (videoRange ? 1 : 0));
    };
    setMediaPlaneHooks(hooks);
    plane.setColourSpace(3, true);
    EXPECT_EQ(plane.colourMatrix()[0], 30.0f);
    EXPECT_EQ(plane.lumaOffset(), 0.0f);
    // The hooks outlast the plane; left in place they would fill the matrix for later planes too.
    setMediaPlaneHooks({});
    EXPECT_FALSE(streamShowsVideo(&plane));
}

class Buffer final : public PlaneBuffer {
public:
    Buffer(int32_t w, int32_t h)
        : w(w)
        , h(h)
    {
    }
    int32_t width() const override { return w; }
    int32_t height() const override { return h; }
    int32_t w, h;
};

class RingPlane final : public BufferedStagePlane {
public:
    RingPlane()
        : BufferedStagePlane(nullptr)
    {
    }
    // Has to run here: once the base destructor starts, virtual calls no longer reach this class's
    // destroyBuffer, which deletes what createBuffer made.
    ~RingPlane() override { destroyAllBuffers(); }
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override { ++applied; }
    PlaneBuffer* createBuffer(int32_t, int32_t width, int32_t height) override
    {
        ++created;
        return new Buffer(width, height);
    }
    // Finds the buffer by its index, so the slot must still hold it at the time of the call;
    // emptying the slot is left to the base.
    void destroyBuffer(int32_t index) override
    {
        ++destroyed;
        delete bufferAt(index);
    }
    int32_t created = 0;
    int32_t destroyed = 0;
    int32_t applied = 0;
};

TEST(StagePlaneTest, TheRingGrowsToTwentyFourHeldBuffers)
{
    RingPlane plane;
    EXPECT_EQ(plane.bufferCount(), 2);
    PlaneBuffer* first = plane.acquireBuffer(8, 8);
    plane.acquireBuffer(8, 8);
    EXPECT_EQ(plane.bufferCount(), 2);
    plane.acquireBuffer(8, 8);
    EXPECT_EQ(plane.bufferCount(), 3) << "the third held buffer grows the ring";
    for (int i = 3; i < 24; ++i)
        ASSERT_NE(plane.acquireBuffer(8, 8), nullptr) << i;
    EXPECT_EQ(plane.acquireBuffer(8, 8), nullptr) << "the 25th";
    EXPECT_EQ(plane.bufferCount(), 24);

    // With the other 23 still held, this is the one free slot, so the next request must either
    // reuse its buffer or replace it. After the 16 x 4 request the old pointer is dead and must
    // not be used.
    plane.releaseBuffer(first);
    EXPECT_EQ(plane.acquireBuffer(8, 8), first) << "a released buffer of the same size is used again";
    plane.releaseBuffer(first);
    PlaneBuffer* resized = plane.acquireBuffer(16, 4);
    EXPECT_EQ(plane.destroyed, 1) << "a buffer of another size is made anew";
    EXPECT_EQ(resized->width(), 16);

    EXPECT_FALSE(plane.presentBuffer(nullptr));
    // Lives on the stack and was never in the ring, so presenting it has to fail and change
    // nothing.
    Buffer stranger(1, 1);
    EXPECT_FALSE(plane.presentBuffer(&stranger));
    ASSERT_TRUE(plane.presentBuffer(resized));
    EXPECT_TRUE(plane.hasFrame());
    EXPECT_EQ(plane.getContentWidth(), 16);
    // Index 0 means the buffer now shown; 24 equals the ring's size and is out of range.
    EXPECT_EQ(plane.getBuffer(0), resized);
    EXPECT_EQ(plane.getBuffer(-1), plane.bufferAt(1));
    EXPECT_EQ(plane.getBuffer(24), nullptr);
}

// A 400 x 400 stage letterboxed on a 1024 x 768 window shows in
// {128, 896, 0, 768}: stage coordinates scale by 768 / 400.
TEST(StagePlaneTest, AStageRectangleMapsIntoTheLetterboxedViewport)
{
    const SRECT window { 0, 1024, 0, 768 };
    // The scale is 1.92 and the left bar 128 wide, so x 100 lands on 128 + 192 = 320 and y 50 on
    // 96. When not sized, only the corner is mapped and the stage's 400 is added unscaled: 320 +
    // 400 = 720.
    const struct {
        const char* name;
        uint32_t flags;
        bool sized;
        SRECT stage, expected;
    } cases[] = {
        { "sized", 0, true, { 100, 200, 50, 150 }, { 320, 512, 96, 288 } },
        { "the whole stage", 0, true, { 0, 400, 0, 400 }, { 128, 896, 0, 768 } },
        { "not sized: the stage's size on", 0, false, { 100, 200, 50, 150 }, { 320, 720, 96, 496 } },
        { "no stage scaling", StagePlane::kNoStageScaling, true, { 100, 200, 50, 150 },
            { 100, 200, 50, 150 } },
        { "no stage scaling, not sized", StagePlane::kNoStageScaling, false, { 100, 200, 50, 150 },
            { 100, 500, 50, 450 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SRECT s = c.stage;
        StagePlane::mapIntoLetterbox(s, window, 400, 400, c.flags, c.sized);
        EXPECT_EQ(std::vector<int32_t>({ s.xmin, s.xmax, s.ymin, s.ymax }),
            std::vector<int32_t>({ c.expected.xmin, c.expected.xmax, c.expected.ymin, c.expected.ymax }));
    }
    // A wide stage on the same window: the width limits, {0, 1024, 256, 512}.
    SRECT s { 0, 800, 0, 200 };
    // The scale is 1024 / 800 = 1.28, so the height is 256 and the bars above and below take 256
    // each.
    StagePlane::mapIntoLetterbox(s, window, 800, 200, 0, true);
    EXPECT_EQ(std::vector<int32_t>({ s.xmin, s.xmax, s.ymin, s.ymax }),
        std::vector<int32_t>({ 0, 1024, 256, 512 }));
}

} // namespace
