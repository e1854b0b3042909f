// player/input/natives/tests/TouchRoadTest.cpp: the game's road on the
// platform's player: content selects touchPoint and listens for
// "touchBegin"; the touch glue's fingers then reach it as touch events and
// the primary finger also as mouse events, through the event classes.
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/TouchMouseGlue.h"
#include "platform/ios/player/ViewPointerSink.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/input/natives/InputClasses.h"
#include "player/input/natives/MouseEventDelivery.h"
#include "player/input/natives/tests/DevicePlayer.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {
namespace {

class TouchRoadTest : public EventsFixture {
protected:
    TouchRoadTest()
        : EventsFixture(&makeDevicePlayer)
        , delivery(core())
        , sink(player())
        , glue(&sink)
    {
        player()->setMovieReady(true);
        player()->mainDisplayList()->view().setClient(std::make_unique<ViewClient>(200, 150));
        stage = bind(player()->mainDisplayList()->top());
        // The game's sprite on the stage: its listeners are what the display
        // list counts (the test's stage dispatcher is counted nowhere).
        ClassClosure* spriteClass = platformClass(platformlib::classes::Sprite);
        Atom argv[1] = { spriteClass->toAtom() };
        sprite
            = hold(dynamic_cast<SpriteObject*>(atomPointer<ScriptObject>(spriteClass->construct(0, argv))));
        player()->mainDisplayList()->top()->appendChild(sprite->node());
        player()->mainDisplayList()->relinkSubtree(sprite->node());
    }
    ~TouchRoadTest() override { EAGLContext::setRefusedAPIs(0); }

    // What the game does: touchPoint, then its listeners.
    void selectTouchPoint()
    {
        auto* multitouch = static_cast<MultitouchClass*>(platformClass(platformlib::classes::Multitouch));
        ASSERT_TRUE(multitouch->getSupportsTouchEvents());
        multitouch->setInputMode(str("touchPoint"));
    }
    // The stage logs type; the sprite listens too, as the game's objects do.
    void listen(const char* type)
    {
        stage->addEventListener(str(type), logging(type), false, 0, false);
        sprite->addEventListener(str(type), logging(std::string("sprite.") + type), false, 0, false);
    }
    // Logs "id*" (the star for the primary point) of each touchBegin.
    void listenForIds()
    {
        stage->addEventListener(str("touchBegin"), hold(listener([this](EventObject* e) {
            Atom id = toplevel->getPublicProperty(e->toAtom(), str("touchPointID"));
            Atom primary = toplevel->getPublicProperty(e->toAtom(), str("isPrimaryTouchPoint"));
            log += std::to_string(int(core()->atomToNumber(id))) + (primary == kTrueAtom ? "*" : "") + ";";
        })),
            false, 0, false);
    }

    MouseEventDelivery delivery;
    ViewPointerSink sink;
    TouchMouseGlue glue;
    NodeDispatcher* stage = nullptr;
    SpriteObject* sprite = nullptr;
};

TEST_F(TouchRoadTest, ATapReachesTheGameAsTouchAndMouseEvents)
{
    selectTouchPoint();
    for (const char* type : { "touchBegin", "touchEnd", "touchTap", "mouseDown", "mouseUp", "click" })
        listen(type);
    glue.touchBegan(1, 20, 30);
    glue.touchEnded(1, 20, 30, 1);
    EXPECT_EQ(log, "mouseDown;touchBegin;mouseUp;click;touchEnd;touchTap;");
}

// A sprite put on the stage as script's addChild puts it, and listened to
// before any frame draws it, counts for the display list at once.
TEST_F(TouchRoadTest, AListenerOfASpriteNotYetDrawnLetsTouchesIn)
{
    selectTouchPoint();
    ClassClosure* spriteClass = platformClass(platformlib::classes::Sprite);
    Atom argv[1] = { spriteClass->toAtom() };
    SpriteObject* late
        = hold(dynamic_cast<SpriteObject*>(atomPointer<ScriptObject>(spriteClass->construct(0, argv))));
    player()->insertChild(late->node(), player()->mainDisplayList()->top(), 0, true);
    stage->addEventListener(str("touchBegin"), logging("touchBegin"), false, 0, false);
    const int32_t before = player()->mainDisplayList()->touchListeners;
    late->addEventListener(str("touchBegin"), logging("late.touchBegin"), false, 0, false);
    EXPECT_EQ(player()->mainDisplayList()->touchListeners, before + 1);
    glue.touchBegan(1, 20, 30);
    glue.touchEnded(1, 20, 30, 1);
    EXPECT_NE(log.find("touchBegin;"), std::string::npos) << log;
    // Taken off the stage, its listener leaves the tally with it.
    player()->removeChild(late->node(), true);
    EXPECT_EQ(player()->mainDisplayList()->touchListeners, before);
}

TEST_F(TouchRoadTest, InGestureModeATapIsOnlyTheMouse)
{
    listen("touchBegin");
    listen("mouseDown");
    glue.touchBegan(1, 20, 30);
    glue.touchEnded(1, 20, 30, 1);
    EXPECT_EQ(log, "mouseDown;");
}

TEST_F(TouchRoadTest, TwoFingersAreTwoIdsWithOnePrimary)
{
    selectTouchPoint();
    listenForIds();
    listen("touchEnd");
    log.clear();
    glue.touchBegan(1, 20, 30);
    glue.touchBegan(2, 60, 30);
    glue.touchEnded(2, 60, 30, 1);
    glue.touchEnded(1, 20, 30, 1);
    EXPECT_EQ(log, "1*;2;touchEnd;touchEnd;");
    EXPECT_EQ(player()->touch().pointCount(), 0u);
}

TEST_F(TouchRoadTest, SpriteTouchDragsReachThePlayersTouchPoints)
{
    selectTouchPoint();
    listen("touchBegin");
    glue.touchBegan(4, 20, 30);
    sprite->startTouchDrag(4, false, nullptr);
    ASSERT_NE(player()->touch().find(4), nullptr);
    EXPECT_EQ(player()->touch().find(4)->dragNode, sprite->node());
    EXPECT_EQ(player()->mouse().dragNode, nullptr) << "the mouse drags nothing";
    sprite->stopTouchDrag(4);
    EXPECT_EQ(player()->touch().find(4)->dragNode, nullptr);
    glue.touchEnded(4, 20, 30, 1);
}

// The platform's recognised gestures reach the content while the mode is
// gesture (as it starts on the device): a zoom's begin picks the target
// (the stage: the sprite draws nothing, yet its listener counts), its
// updates and end follow it with their scales.
TEST_F(TouchRoadTest, RecognisedGesturesReachTheGameInGestureMode)
{
    stage->addEventListener(str("gestureZoom"), hold(listener([this](EventObject* e) {
        Atom phase = toplevel->getPublicProperty(e->toAtom(), str("phase"));
        Atom scale = toplevel->getPublicProperty(e->toAtom(), str("scaleX"));
        log += text(phase) + "@" + std::to_string(core()->atomToNumber(scale)).substr(0, 3) + ";";
    })),
        false, 0, false);
    // The sprite's listener is what the display list counts.
    sprite->addEventListener(str("gestureZoom"), logging("sprite"), false, 0, false);
    struct Step {
        uint8_t phase;
        float scale;
    };
    for (const Step& step : { Step { 0x2, 1.0f }, Step { 0x1, 1.5f }, Step { 0x4, 2.0f } }) {
        TouchMouseGlue::Gesture zoom;
        zoom.type = "gestureZoom";
        zoom.phase = step.phase;
        zoom.x = 20;
        zoom.y = 30;
        zoom.scaleX = zoom.scaleY = step.scale;
        glue.gestureRecognised(zoom);
    }
    EXPECT_EQ(log, "begin@1.0;update@1.5;end@2.0;");

    // In touchPoint mode gestures are not the content's.
    log.clear();
    selectTouchPoint();
    TouchMouseGlue::Gesture zoom;
    zoom.type = "gestureZoom";
    zoom.phase = 0x8;
    glue.gestureRecognised(zoom);
    EXPECT_EQ(log, "");
}

// A hovering pointer is a point of its own: proximity events, no touch and
// no mouse.
TEST_F(TouchRoadTest, AHoverIsAProximityPointNotATouch)
{
    selectTouchPoint();
    for (const char* type : { "proximityBegin", "proximityMove", "proximityEnd", "touchBegin", "mouseMove" })
        listen(type);
    glue.hoverMoved(20, 30);
    glue.hoverMoved(21, 31);
    glue.hoverEnded();
    glue.hoverEnded(); // no hover left to end
    EXPECT_EQ(log, "proximityBegin;proximityMove;proximityEnd;");
    EXPECT_FALSE(glue.isHovering());
}

} // namespace
} // namespace tvmplus::player_vm_test
