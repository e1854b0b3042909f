// platform/ios/tests/TouchMouseGlueTest.cpp: the first finger as the mouse.
#include "platform/ios/TouchMouseGlue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the mouse calls as one line of text, so a test checks their order, places and counts in a
// single comparison. An exclamation mark stands for a forced move, and the digit after a name is
// the click count. Touch points and gestures are not overridden here and so leave no trace in the
// log.
class Recorder final : public TouchMouseGlue::PointerSink {
public:
    void mouseMove(int32_t x, int32_t y, bool force) override { add(force ? "move!" : "move", x, y); }
    void mouseDown(int32_t x, int32_t y, int32_t count) override
    {
        add("down" + std::to_string(count), x, y);
    }
    void mouseUp(int32_t x, int32_t y, int32_t count) override { add("up" + std::to_string(count), x, y); }
    void doubleClick(int32_t x, int32_t y, int32_t count) override
    {
        add("double" + std::to_string(count), x, y);
    }
    std::string log;

private:
    void add(const std::string& what, int32_t x, int32_t y)
    {
        log += (log.empty() ? "" : " ") + what + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
};

TEST(TouchMouseGlueTest, TheFirstFingerIsTheMouse)
{
    Recorder sink;
    TouchMouseGlue glue(&sink);
    // The press is preceded by a forced move to the same place, so the sink has the pointer there
    // before the button goes down.
    glue.touchBegan(7, 10, 20);
    glue.touchBegan(8, 50, 50); // a second finger is not the mouse
    glue.touchMoved(8, 51, 51);
    glue.touchMoved(7, 12, 22);
    glue.touchEnded(8, 51, 51, 1);
    // The release is reported at the end point (13,23), not at the last move (12,22).
    glue.touchEnded(7, 13, 23, 1);
    EXPECT_EQ(sink.log, "move!(10,20) down1(10,20) move(12,22) up1(13,23)");
    EXPECT_FALSE(glue.hasPrimary());
}

TEST(TouchMouseGlueTest, ADoubleTapAddsADoubleClickAndACancelReleasesWhereTheFingerWas)
{
    Recorder sink;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(1, 5, 5);
    // The last argument is the tap count. With 2 the down and up still carry a count of 1, and the
    // double click comes as an extra call after the up.
    glue.touchEnded(1, 5, 5, 2);
    EXPECT_EQ(sink.log, "move!(5,5) down1(5,5) up1(5,5) double2(5,5)");
    sink.log.clear();
    glue.touchBegan(2, 30, 40);
    glue.touchMoved(2, 31, 41);
    // A cancel brings no coordinates, so the glue must remember the last move, (31,41), to release
    // the button there.
    glue.touchCancelled(2);
    EXPECT_EQ(sink.log, "move!(30,40) down1(30,40) move(31,41) up1(31,41)");
}

TEST(TouchMouseGlueTest, WithoutTheMappingTouchesAreNoPointer)
{
    Recorder sink;
    TouchMouseGlue glue(&sink);
    glue.setMapTouchToMouse(false);
    glue.touchBegan(1, 5, 5);
    glue.touchEnded(1, 5, 5, 1);
    EXPECT_EQ(sink.log, "");
    glue.setMapTouchToMouse(true);
    // The same id can begin again once its earlier touch has ended, and the mapping switched on in
    // between applies to it.
    glue.touchBegan(1, 5, 5);
    EXPECT_EQ(sink.log, "move!(5,5) down1(5,5)");
}

// Records the touch points too, after the mouse calls they follow.
class TouchRecorder final : public TouchMouseGlue::PointerSink {
public:
    void mouseMove(int32_t, int32_t, bool force) override { add(force ? "move!" : "move"); }
    void mouseDown(int32_t, int32_t, int32_t) override { add("down"); }
    void mouseUp(int32_t, int32_t, int32_t) override { add("up"); }
    void doubleClick(int32_t, int32_t, int32_t) override { add("double"); }
    void touchPoint(int32_t id, bool primary, int32_t x, int32_t y, uint8_t stage) override
    {
        // The digit after touch is the stage, 3 for a begin, 1 for a move and 4 for an end or
        // cancel; the star marks the primary finger.
        add("touch" + std::to_string(stage) + "#" + std::to_string(id) + (primary ? "*" : "") + "("
            + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    // The sink has its own say in the mapping, apart from the glue's setMapTouchToMouse.
    bool mapsTouchToMouse() const override { return maps; }
    bool maps = true;
    std::string log;

private:
    void add(const std::string& what) { log += (log.empty() ? "" : " ") + what; }
};

TEST(TouchMouseGlueTest, EveryFingerIsATouchPointAfterTheMouseCalls)
{
    TouchRecorder sink;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(7, 10, 20);
    glue.touchBegan(8, 50, 50);
    glue.touchMoved(8, 51, 51);
    glue.touchMoved(7, 12, 22);
    // The primary finger lifts first while 8 stays down. Finger 8 is not promoted: its end has no
    // star and brings no mouse call.
    glue.touchEnded(7, 13, 23, 1);
    glue.touchEnded(8, 52, 52, 1);
    EXPECT_EQ(sink.log,
        "move! down touch3#7*(10,20) touch3#8(50,50) touch1#8(51,51) move touch1#7*(12,22) up "
        "touch4#7*(13,23) "
        "touch4#8(52,52)");
    // The next first finger is primary again; an unknown finger is nothing.
    sink.log.clear();
    glue.touchMoved(9, 1, 1);
    glue.touchEnded(9, 1, 1, 1);
    glue.touchBegan(9, 1, 1);
    glue.touchCancelled(9);
    EXPECT_EQ(sink.log, "move! down touch3#9*(1,1) up touch4#9*(1,1)");
}

TEST(TouchMouseGlueTest, ThePlayersMappingDecidesWhetherTheFingerIsAlsoTheMouse)
{
    TouchRecorder sink;
    sink.maps = false;
    TouchMouseGlue glue(&sink);
    glue.touchBegan(1, 5, 5);
    // Two taps would add a double click if the finger were the mouse. The star remains, so being
    // primary does not depend on the mapping.
    glue.touchEnded(1, 5, 5, 2);
    EXPECT_EQ(sink.log, "touch3#1*(5,5) touch4#1*(5,5)");
}

TEST(TouchMouseGlueTest, FingersBeyondTheMostAreIgnored)
{
    TouchRecorder sink;
    TouchMouseGlue glue(&sink);
    // Begins five fingers more than the glue holds and ends none, so the last five find no room.
    for (int64_t id = 0; id < int64_t(TouchMouseGlue::kMostFingers) + 5; ++id)
        glue.touchBegan(id, 0, 0);
    sink.log.clear();
    // This id began after the room had run out, so its end must be as silent as that of a finger
    // never seen.
    glue.touchEnded(int64_t(TouchMouseGlue::kMostFingers) + 1, 0, 0, 1);
    EXPECT_EQ(sink.log, "");
}

} // namespace

namespace {

// Touch points and gestures as the glue reports them.
class PointRecorder final : public TouchMouseGlue::PointerSink {
public:
    // All mouse calls leave the same mark, enough to make the expected text fail if a hover or
    // gesture reaches the mouse.
    void mouseMove(int32_t, int32_t, bool) override { log += "mouse;"; }
    void mouseDown(int32_t, int32_t, int32_t) override { log += "mouse;"; }
    void mouseUp(int32_t, int32_t, int32_t) override { log += "mouse;"; }
    void doubleClick(int32_t, int32_t, int32_t) override { log += "mouse;"; }
    void touchPoint(int32_t id, bool primary, int32_t x, int32_t y, uint8_t stage) override
    {
        // Stages are written in decimal, so 0x10 reads as 16 and 0x20 as 32 in the expected text.
        log += std::to_string(id) + (primary ? "*" : "") + "@" + std::to_string(x) + "," + std::to_string(y)
            + ":" + std::to_string(stage) + ";";
    }
    void gesture(const TouchMouseGlue::Gesture& g) override
    {
        log += std::string(g.type) + ":" + std::to_string(g.phase) + ";";
    }
    std::string log;
};

// A hover is its own point: begin (0x10), moves (0x8), end (0x20) at its
// last place; never the mouse, never primary.
TEST(TouchMouseGlueTest, AHoverBeginsMovesAndEndsAsItsOwnPoint)
{
    PointRecorder sink;
    TouchMouseGlue glue(&sink);
    // The first move doubles as the begin; no separate call starts a hover. Its id is -2
    // throughout, and the second hoverEnded adds nothing because the hover is already over.
    glue.hoverMoved(3, 4);
    glue.hoverMoved(5, 6);
    EXPECT_TRUE(glue.isHovering());
    glue.hoverEnded();
    glue.hoverEnded();
    EXPECT_FALSE(glue.isHovering());
    EXPECT_EQ(sink.log, "-2@3,4:16;-2@5,6:8;-2@5,6:32;");
}

TEST(TouchMouseGlueTest, RecognisedGesturesPassThrough)
{
    PointRecorder sink;
    TouchMouseGlue glue(&sink);
    TouchMouseGlue::Gesture g;
    glue.gestureRecognised(g); // no type: nothing
    g.type = "gestureSwipe";
    g.phase = 0x8;
    glue.gestureRecognised(g);
    EXPECT_EQ(sink.log, "gestureSwipe:8;");
}

} // namespace
