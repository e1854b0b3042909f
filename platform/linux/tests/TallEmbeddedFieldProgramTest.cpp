// An embedded-font field much taller than what shows of it
// (movies/tall-embedded-field.qmvd), in a sprite drawn from a surface of its
// own: under a scroll window that scrolls down its lines, and moving onto
// the stage from above. Each frame the headless session shows equals the
// same state painted from nothing in a session of its own, byte for byte:
// the lines a field leaves out of its surface are never ones the surface
// shows later, and the pixels a scroll keeps are those a fresh paint makes.
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/FrameTestSupport.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;
constexpr int kFrames = 6;
// The field's columns on the stage.
constexpr int32_t kFieldX = 10;
constexpr int32_t kFieldWidth = 180;
// Taller than the gap between two lines.
constexpr int32_t kEdgeBand = 12;

struct Motion {
    const char* what;
    uint32_t reasons;
    int32_t startY;
    // Pixels a frame.
    int32_t moveBy;
    int32_t scrollBy;
    int32_t windowHeight;
};

// The sprite as it stands at frame (from 0): moved and scrolled, its
// surface and window asked for at the first.
void apply(HostSession& session, const Motion& motion, int frame)
{
    CorePlayer* player = session.player();
    SObject* root = timelineRoot(player);
    ASSERT_NE(root, nullptr);
    SObject* sprite = atDepth(root, 1);
    ASSERT_NE(sprite, nullptr);
    // Asked for once, as a script would: later frames only move or scroll.
    RenderTarget* own = frame == 0 || !sprite->ownTarget() ? requestReason(sprite, player, motion.reasons)
                                                           : sprite->ownTarget();
    if (motion.reasons & RenderTarget::kScrollRect)
        own->scrollRect = RenderTarget::ScrollRect { 0, frame * motion.scrollBy * 20, kFieldWidth * 20,
            motion.windowHeight * 20 };
    MATRIX moved = sprite->matrix;
    moved.ty = (motion.startY + frame * motion.moveBy) * 20;
    sprite->setMatrixAndProperties(moved);
    sprite->invalidate(SObject::kContentChanged);
    player->raiseCachedSurfaces();
}

bool inked(uint32_t pixel)
{
    return (pixel & 0xFF) < 96;
}

int64_t darkRows(const std::vector<uint32_t>& image, int32_t top, int32_t rows)
{
    int64_t dark = 0;
    for (int32_t y = std::max(top, 0); y < std::min(top + rows, kHeight); ++y)
        for (int32_t x = kFieldX; x < kFieldX + kFieldWidth; ++x)
            dark += inked(image[size_t(y) * kWidth + size_t(x)]);
    return dark;
}

TEST(TallEmbeddedFieldProgramTest, EveryFrameEqualsItsStatePaintedFromNothing)
{
    const Motion motions[] = {
        { "a cached window scrolled down the lines", RenderTarget::kCacheAsBitmap | RenderTarget::kScrollRect,
            10, 0, 23, 100 },
        { "a cached sprite moving onto the stage from above", RenderTarget::kCacheAsBitmap, -200, 37, 0, 0 },
    };
    for (const Motion& motion : motions) {
        SCOPED_TRACE(motion.what);
        // One session at a time: each state painted from nothing first.
        std::vector<std::vector<uint32_t>> whole;
        for (int frame = 0; frame < kFrames; ++frame) {
            HostSession fresh;
            ASSERT_TRUE(fresh.open(VH_TALL_EMBEDDED_FIELD_MOVIE, nullptr)) << fresh.error();
            fresh.runFrame();
            apply(fresh, motion, frame);
            fresh.runFrame();
            whole.push_back(fresh.layer().presentedImage());
            ASSERT_EQ(whole.back().size(), size_t(kWidth * kHeight));
        }
        HostSession run;
        ASSERT_TRUE(run.open(VH_TALL_EMBEDDED_FIELD_MOVIE, nullptr)) << run.error();
        run.runFrame();
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE(frame);
            apply(run, motion, frame);
            run.runFrame();
            const std::vector<uint32_t>& shown = run.layer().presentedImage();
            ASSERT_EQ(shown.size(), whole[size_t(frame)].size());
            // Byte for byte: a line left out, or an edge kept across the
            // scroll and stepped apart from a fresh paint's, differs.
            int64_t differing = 0;
            size_t first = 0;
            for (size_t i = 0; i < shown.size(); ++i)
                if (shown[i] != whole[size_t(frame)][i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0) << "first at stage " << first % kWidth << ", " << first / kWidth;

            // The lines crossing the top and the bottom of what shows leave
            // ink there.
            const int32_t top = motion.windowHeight ? 10 : 0;
            const int32_t bottom = motion.windowHeight ? 10 + motion.windowHeight : kHeight;
            EXPECT_GT(darkRows(shown, top, kEdgeBand), 0) << "at the top";
            if (motion.windowHeight || motion.startY + frame * motion.moveBy + 300 > kHeight) {
                EXPECT_GT(darkRows(shown, bottom - kEdgeBand, kEdgeBand), 0) << "at the bottom";
            }
        }
    }
}

} // namespace
