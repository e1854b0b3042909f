// platform/linux/tests/HostTouchesTest.cpp: the host's fingers as the
// system's touches: which changes make one event, and the most fingers.
#include "platform/linux/HostTouches.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/input/CTStageView.h"
#include "player/input/TouchInput.h"

#include <gtest/gtest.h>

#include <string>

namespace hosttouchestest {

// The mouse calls by kind and x, each touch record as "stage@x", the
// gestures by name.
class Records final : public CTStageView::InputEntries {
public:
    void mouse(int32_t kind, double x, double) override
    {
        log += std::string(kind == 0 ? "down" : kind == 1 ? "up" : "move") + std::to_string(int(x)) + " ";
    }
    void touch(const TouchEventData& r) override
    {
        log += std::to_string(r.stage) + "@" + std::to_string(int(r.x)) + " ";
    }
    void gesture(GestureEventData&) override { log += "gesture "; }
    void doubleClick(double, double) override { log += "double "; }
    uint64_t timestampMillis() override { return 0; }
    std::string log;
};

class HostTouchesTest : public ::testing::Test {
protected:
    HostTouchesTest()
        : view(CTStageView::Rect { 0, 0, 400, 300 })
    {
        view.setContentSize(400, 300);
        view.setInputEntries(&records);
        touches.setView(&view);
    }
    ~HostTouchesTest() override
    {
        touches.setView(nullptr);
        MainRunLoop::main().reset();
    }
    Records records;
    CTStageView view;
    HostTouches touches;
};

TEST_F(HostTouchesTest, FingersOfOneChangeAreOneEvent)
{
    // Two fingers landing together: one event, so the stage view counts
    // both as new and the first is the mouse.
    touches.down(1, 10, 10);
    touches.down(2, 50, 10);
    EXPECT_EQ(records.log, "") << "nothing until the event ends";
    touches.move(1, 12, 10);
    EXPECT_EQ(records.log, "down10 3@10 3@50 ");
    EXPECT_EQ(view.activeTouchCount(), 2);
    // A finger moved twice makes two events; a tap is a down and an up.
    touches.move(1, 14, 10);
    touches.up(1, 14, 10, 1);
    touches.up(2, 50, 10, 1);
    touches.send();
    EXPECT_EQ(records.log, "down10 3@10 3@50 move12 1@12 move14 1@14 up14 4@14 4@50 gesture ");
    EXPECT_EQ(view.trackedTouchCount(), 0u);
    EXPECT_FALSE(touches.isDown(1));
}

TEST_F(HostTouchesTest, FingersBeyondTheMostAreIgnoredAndUnknownOnesAreNothing)
{
    for (int64_t f = 0; f < int64_t(HostTouches::kMostFingers) + 3; ++f)
        touches.down(f, int32_t(f), 0);
    touches.send();
    EXPECT_EQ(view.trackedTouchCount(), HostTouches::kMostFingers);
    EXPECT_FALSE(touches.isDown(int64_t(HostTouches::kMostFingers)));
    records.log.clear();
    touches.move(99, 1, 1);
    touches.up(98, 1, 1, 1);
    touches.cancel(97);
    touches.send();
    EXPECT_EQ(records.log, "");
}

} // namespace hosttouchestest
