// The display-context base: the letterbox of full-screen output, the
// colour-space and format codes, the resize test and the GPU lock.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "render/software/surfaces/DisplayContexts.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "render/software/surfaces/tests/RecordingContext.h"

#include <thread>

namespace {

// Checks the display context base through RecordingContext, which supplies the parts a concrete
// context must have. The tests take the view of the player's main display list, and the layout
// tests also hand it a client that gives the screen size and says whether it is full screen.
// getScreenLayout combines that client with the root movie's stage size, so both are set before it
// is called. The layout cases sit in a table walked by one test, while the code, resize and lock
// tests need no client of their own.
class DisplayContextTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        installDisplayContexts();
    }
    View& view() { return player()->mainDisplayList()->view(); }
    // A full-screen client on a screen of w x h showing content of a x b.
    void showFullScreen(int32_t w, int32_t h, int32_t a, int32_t b)
    {
        // SRECT runs xmin, xmax, ymin, ymax, so a 1136 x 640 screen becomes { 0, 1136, 0, 640 }.
        auto client = std::make_unique<RecordingClient>(SRECT { 0, w, 0, h }, SRECT { 0, w, 0, h });
        // Set before the move below, which leaves this pointer empty and the view owning the
        // client.
        client->setFullScreen(true);
        view().setClient(std::move(client));
        player()->rootMovie()->setStageSize(a, b);
    }
};

struct LayoutCase {
    const char* name;
    int32_t screen[2];
    int32_t stage[2];
    SRECT viewport;
    // The expected return value. It can be 0 although a border slot was written, as in the
    // same-aspect case.
    int32_t bars;
    SRECT borders[2];
};

// No expected strip has these values, so a slot that still holds them was not written, while an
// empty strip such as { 1024, 1024, 0, 768 } was.
const SRECT kUnset { -1, -1, -1, -1 };

// The scale is the smaller of screen / stage across and down, and the space left over is halved.
// For 1136 x 640 and 480 x 320 that is min(2.37, 2) = 2, so 960 columns and bars of (1136 - 960) /
// 2 = 88. For 640 x 1136 it is 1.33, so the rows run from about 354.67 to 781.33, and the expected
// edges drop the fractions: 354 and 781.
const LayoutCase kLayoutCases[] = {
    // 1.28 both ways: the whole screen; the empty strip after the viewport
    // takes the first slot and the second stays as it was.
    { "same aspect", { 1024, 768 }, { 800, 600 }, { 0, 1024, 0, 768 }, 0,
        { { 1024, 1024, 0, 768 }, kUnset } },
    { "wide screen, height limits", { 1136, 640 }, { 480, 320 }, { 88, 1048, 0, 640 }, 2,
        { { 0, 88, 0, 640 }, { 1048, 1136, 0, 640 } } },
    { "square stage", { 1024, 768 }, { 400, 400 }, { 128, 896, 0, 768 }, 2,
        { { 0, 128, 0, 768 }, { 896, 1024, 0, 768 } } },
    { "tall screen, width limits", { 640, 1136 }, { 480, 320 }, { 0, 640, 354, 781 }, 2,
        { { 0, 640, 0, 354 }, { 0, 640, 781, 1136 } } },
    { "empty stage: the whole screen", { 1024, 768 }, { 0, 0 }, { 0, 1024, 0, 768 }, 0, { kUnset, kUnset } },
};

TEST_F(DisplayContextTest, FullScreenLetterboxFitsTheStageAndCountsItsBars)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        showFullScreen(c.screen[0], c.screen[1], c.stage[0], c.stage[1]);
        // The 10 x 10 root surface matches no screen in the table, so the expected numbers can
        // only come from the client and the stage.
        RecordingContext context(&view(), 10, 10);
        SRECT source;
        SRECT viewport;
        SRECT borders[2] = { kUnset, kUnset };
        int32_t screen[2] = { 0, 0 };
        EXPECT_EQ(context.getScreenLayout(&source, &viewport, borders, screen), c.bars);
        EXPECT_EQ(viewport, c.viewport);
        EXPECT_EQ(borders[0], c.borders[0]);
        EXPECT_EQ(borders[1], c.borders[1]);
        EXPECT_EQ(screen[0], c.screen[0]);
        EXPECT_EQ(screen[1], c.screen[1]);
        // An empty stage gives no aspect to fit, so the source falls back to the screen's own
        // rectangle.
        const SRECT wholeStage
            = c.stage[0] ? SRECT { 0, c.stage[0], 0, c.stage[1] } : SRECT { 0, c.screen[0], 0, c.screen[1] };
        EXPECT_EQ(source, wholeStage);
        // Without the outputs asked for, the same viewport and no count.
        EXPECT_EQ(context.getScreenLayout(&source, &viewport, nullptr, nullptr), 0);
        EXPECT_EQ(viewport, c.viewport);
    }
}

TEST_F(DisplayContextTest, AWindowShowsTheRootSurfaceWhole)
{
    view().setClient(std::make_unique<RecordingClient>(1024, 768));
    // A square stage would get bars on a full-screen client of this size. Here neither the stage
    // nor the client's 1024 x 768 may affect the result, which follows the 320 x 240 surface.
    player()->rootMovie()->setStageSize(400, 400);
    RecordingContext context(&view(), 320, 240);
    SRECT source;
    SRECT viewport;
    SRECT borders[2] = { kUnset, kUnset };
    int32_t screen[2];
    EXPECT_EQ(context.getScreenLayout(&source, &viewport, borders, screen), 0);
    EXPECT_EQ(source, (SRECT { 0, 320, 0, 240 }));
    EXPECT_EQ(viewport, source);
    EXPECT_EQ(borders[0], kUnset);
    EXPECT_EQ(screen[0], 320);
    EXPECT_EQ(screen[1], 240);
}

TEST_F(DisplayContextTest, ColourSpacesAndFormatCodes)
{
    RecordingContext context(&view(), 1, 1);
    // Indices 0 to 7 pair up: index / 2 is the type, and an odd index adds 16, so index 5 gives 2
    // + 16 = 18. Index 8 leaves the pattern with 6.
    const int32_t expected[] = { 0, 16, 1, 17, 2, 18, 3, 19, 6 };
    for (int32_t i = 0; i < 9; ++i) {
        int32_t code = -1;
        EXPECT_TRUE(context.getSupportedColourSpace(i, &code)) << i;
        EXPECT_EQ(code, expected[i]) << i;
    }
    // 9 is the first index past the end of the table.
    for (int32_t index : { 9, -1, 1000 }) {
        int32_t code = 77;
        EXPECT_FALSE(context.getSupportedColourSpace(index, &code)) << index;
        EXPECT_EQ(code, 77) << "the output is untouched";
    }
    struct FormatCase {
        int32_t type;
        bool flag;
        int32_t code;
    };
    // Types 0 to 3 keep their number and the flag adds 16, so type 2 with the flag gives 18. The
    // types outside that range, on both sides, give 5 whatever the flag.
    const FormatCase formats[] = { { 0, false, 0 }, { 3, false, 3 }, { 2, true, 18 }, { 0, true, 16 },
        { 7, false, 5 }, { 7, true, 5 }, { -1, true, 5 }, { 4, false, 5 } };
    for (const FormatCase& f : formats)
        EXPECT_EQ(DisplayContext::formatCode(f.type, f.flag), f.code) << f.type << " " << f.flag;
}

TEST_F(DisplayContextTest, ResizeIsNeededForAnotherSizeOrWhilePending)
{
    RecordingContext context(&view(), 320, 240);
    const int32_t same[2] = { 320, 240 };
    const int32_t wider[2] = { 321, 240 };
    const int32_t taller[2] = { 320, 241 };
    EXPECT_FALSE(context.needsResize(same, same));
    EXPECT_TRUE(context.needsResize(wider, wider));
    // Only the first size differs here, which is enough to need a resize.
    EXPECT_TRUE(context.needsResize(taller, same));
    context.setPendingFlags(true, true);
    EXPECT_TRUE(context.needsResize(same, same)) << "pending forces a resize at an equal size";
    EXPECT_TRUE(context.rebuildPending());
    // The flags stay set until cleared here; needsResize does not use them up, as rebuildPending
    // still being true above shows.
    context.setPendingFlags(false, false);
    EXPECT_FALSE(context.needsResize(same, same));
}

TEST_F(DisplayContextTest, BaseAnswersAndTheCompositingTarget)
{
    RecordingContext context(&view(), 4, 4);
    EXPECT_EQ(context.view(), &view());
    EXPECT_EQ(context.gpuLock().owner(), &context);
    EXPECT_EQ(context.gpuLock().lastUse(), DisplayGPULock::kNewLock);
    EXPECT_EQ(context.gpuLock().lastUser(), nullptr);
    {
        // A holder enters the lock when made and leaves it at the end of its scope. Both are gone
        // before the depth loop below, which needs the full kMaxDepth levels free.
        DisplayGPULock::Holder hold(context.gpuLock(), DisplayGPULock::kPresent, &context);
        EXPECT_EQ(context.gpuLock().lastUser(), &context);
        DisplayGPULock::Holder again(context.gpuLock(), DisplayGPULock::kStageVideo, nullptr);
        EXPECT_EQ(context.gpuLock().lastUse(), DisplayGPULock::kStageVideo) << "the lock is recursive";
    }
    // Levels beyond the deepest are refused and hold nothing; the rest
    // are released one by one, and the lock is free afterwards.
    for (int32_t i = 0; i < DisplayGPULock::kMaxDepth; ++i)
        ASSERT_TRUE(context.gpuLock().enter(DisplayGPULock::kPaintFrame, nullptr));
    // The refused call takes no level, so exactly kMaxDepth calls of leave balance the loop above.
    EXPECT_FALSE(context.gpuLock().enter(DisplayGPULock::kPaintFrame, nullptr));
    for (int32_t i = 0; i < DisplayGPULock::kMaxDepth; ++i)
        context.gpuLock().leave();
    context.gpuLock().leave(); // one too many does nothing
    // Entering again from this thread would succeed even with a level still held, because the lock
    // is recursive. Another thread getting in shows that it is really free, and that the extra
    // leave did not upset it.
    std::thread other([&] {
        DisplayGPULock::Holder hold(context.gpuLock(), DisplayGPULock::kConfigure, nullptr);
        EXPECT_EQ(context.gpuLock().lastUse(), DisplayGPULock::kConfigure);
    });
    // The lambda refers to the locals of this test, so the thread has to end before they do.
    other.join();
    EXPECT_TRUE(context.clearsDirtyArea());
    EXPECT_TRUE(context.lockGPU());
    EXPECT_FALSE(context.setBooleanOption(false));
    EXPECT_EQ(context.getStageVideoAvailability(), 0);
    EXPECT_EQ(context.getVSyncAvailability(), 0);
    EXPECT_FALSE(context.attachPlane(nullptr, 0));
    // Filled beforehand so that a refusal that still wrote to the string would show.
    std::string driver = "unchanged";
    EXPECT_FALSE(context.appendDriverInfo(driver));
    EXPECT_EQ(driver, "unchanged");

    EXPECT_FALSE(context.currentTarget().hasRect);
    const SRECT rect { 1, 2, 3, 4 };
    context.setCompositingTarget(nullptr, 4, &rect);
    EXPECT_TRUE(context.currentTarget().hasRect);
    EXPECT_EQ(context.currentTarget().rect, rect);
    EXPECT_EQ(context.currentTarget().scale, 4);
    // A null rectangle has to clear the one set by the previous call, or compositing would stay
    // bound to { 1, 2, 3, 4 }.
    context.setCompositingTarget(nullptr, 2, nullptr);
    EXPECT_FALSE(context.currentTarget().hasRect);
    EXPECT_EQ(context.currentTarget().scale, 2);
}

} // namespace
