// The turn a content-asked rotation animates: its angle and duration, the
// bounds the view takes and the transform it animates to, with and without
// the room of a status bar.
#include "platform/ios/app/CTViewRotationContext.h"

#include <gtest/gtest.h>

namespace {

using Rect = CTViewRotationContext::Rect;

TEST(CTViewRotationContextTest, TurnsByTheOrientationsAngles)
{
    const Rect bounds { 0, 0, 320, 480 };
    const Rect noBar {};
    const struct {
        int64_t before;
        int64_t after;
        int32_t delta;
        double seconds;
        Rect newBounds;
        CGAffineTransform transform;
    } cases[] = {
        { 1, 3, 90, 0.4, { 0, 0, 480, 320 }, { 0, 1, -1, 0, 0, 0 } },
        { 1, 4, 270, 0.4, { 0, 0, 480, 320 }, { 0, -1, 1, 0, 0, 0 } },
        { 4, 1, -270, 0.4, { 0, 0, 480, 320 }, { 0, 1, -1, 0, 0, 0 } },
        { 1, 2, 180, 0.8, bounds, { -1, 0, 0, -1, 0, 0 } },
        { 4, 3, -180, 0.8, bounds, { -1, 0, 0, -1, 0, 0 } },
        { 1, 1, 0, 0, bounds, {} },
        { 0, 1, 0, 0, bounds, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
        const CTViewRotationContext context(bounds, {}, c.before, c.after, noBar, noBar, 0.4);
        EXPECT_EQ(context.rotationDelta(), c.delta);
        EXPECT_DOUBLE_EQ(context.rotationTime(), c.seconds);
        EXPECT_EQ(context.newBounds(), c.newBounds);
        EXPECT_EQ(context.newTransform(), c.transform);
        EXPECT_EQ(context.oldTransform(), CGAffineTransform {});
    }
}

// A status bar that takes room: the quarter turn gives the old one's height
// back and takes the new one's, and the transform keeps their room.
TEST(CTViewRotationContextTest, TheStatusBarsRoomMovesWithTheTurn)
{
    const CTViewRotationContext context(
        { 0, 0, 320, 480 }, {}, 1, 3, { 0, 0, 320, 20 }, { 300, 0, 20, 480 }, 0.4);
    EXPECT_EQ(context.beforeStatusBarFrame(), (Rect { 0, 0, 320, 20 }));
    EXPECT_EQ(context.afterStatusBarFrame(), (Rect { -480, 300, 480, 20 })) << "in the turned space";
    EXPECT_EQ(context.newBounds(), (Rect { 0, 0, 500, 300 }));
    EXPECT_EQ(context.newTransform(), (CGAffineTransform { 0, 1, -1, 0, -10, -10 }));
    // A view already turned keeps its own transform below the turn.
    const CTViewRotationContext onTurned({ 0, 0, 320, 480 }, CGAffineTransform::translation(5, 0), 1, 2,
        { 0, 0, 320, 20 }, { 0, 460, 320, 20 }, 0.4);
    EXPECT_EQ(onTurned.newTransform(), (CGAffineTransform { -1, 0, 0, -1, 5, -20 }));
}

} // namespace
