// player/input/natives/tests/TouchRoadTest.cpp: the game's road on the
// platform's player: content selects touchPoint and listens for
// "touchBegin"; the fingers the stage view hands the player's entries then
// reach it as touch events and the primary finger also as mouse events,
// through the event classes.
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/player/CTPlayer.h"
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

    // A finger as the stage view hands it on: the primary one to the mouse
    // entry first, then its touch record (begin 3, end 4).
    CTPlayer* device() { return static_cast<CTPlayer*>(player()); }
    void finger(int32_t id, bool primary, float x, float y, uint8_t stage)
    {
        if (primary && stage != ::TouchEventData::kMove)
            device()->mouseEntry(stage == ::TouchEventData::kEnd ? 1 : 0, x, y);
        ::TouchEventData record;
        record.id = id;
        record.primaryPoint = primary;
        record.x = x;
        record.y = y;
        record.contactX = record.contactY = record.pressure = 1.0f;
        record.stage = stage;
        device()->touchEntry(record);
    }
    void down(int32_t id, bool primary, float x, float y)
    {
        finger(id, primary, x, y, ::TouchEventData::kBegin | ::TouchEventData::kMove);
    }
    void up(int32_t id, bool primary, float x, float y) { finger(id, primary, x, y, ::TouchEventData::kEnd); }
    void tap(float x, float y)
    {
        down(1, true, x, y);
        up(1, true, x, y);
    }

    MouseEventDelivery delivery;
    NodeDispatcher* stage = nullptr;
    SpriteObject* sprite = nullptr;
};

TEST_F(TouchRoadTest, ATapReachesTheGameAsTouchAndMouseEvents)
{
    selectTouchPoint();
    for (const char* type : { "touchBegin", "touchEnd", "touchTap", "mouseDown", "mouseUp", "click" })
        listen(type);
    tap(20, 30);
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
    tap(20, 30);
    EXPECT_NE(log.find("touchBegin;"), std::string::npos) << log;
    // Taken off the stage, its listener leaves the tally with it.
    player()->removeChild(late->node(), true);
    EXPECT_EQ(player()->mainDisplayList()->touchListeners, before);
}

TEST_F(TouchRoadTest, InGestureModeATapIsOnlyTheMouse)
{
    listen("touchBegin");
    listen("mouseDown");
    tap(20, 30);
    EXPECT_EQ(log, "mouseDown;");
}

TEST_F(TouchRoadTest, TwoFingersAreTwoIdsWithOnePrimary)
{
    selectTouchPoint();
    listenForIds();
    listen("touchEnd");
    log.clear();
    down(1, true, 20, 30);
    down(2, false, 60, 30);
    up(2, false, 60, 30);
    up(1, true, 20, 30);
    EXPECT_EQ(log, "1*;2;touchEnd;touchEnd;");
    EXPECT_EQ(player()->touch().pointCount(), 0u);
}

TEST_F(TouchRoadTest, SpriteTouchDragsReachThePlayersTouchPoints)
{
    selectTouchPoint();
    listen("touchBegin");
    down(4, true, 20, 30);
    sprite->startTouchDrag(4, false, nullptr);
    ASSERT_NE(player()->touch().find(4), nullptr);
    EXPECT_EQ(player()->touch().find(4)->dragNode, sprite->node());
    EXPECT_EQ(player()->mouse().dragNode, nullptr) << "the mouse drags nothing";
    sprite->stopTouchDrag(4);
    EXPECT_EQ(player()->touch().find(4)->dragNode, nullptr);
    up(4, true, 20, 30);
}

// The stage view's recognised gestures reach the content while the mode is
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
        ::GestureEventData zoom;
        zoom.type = "gestureZoom";
        zoom.phase = step.phase;
        zoom.isTransform = 1;
        zoom.point[0] = 20;
        zoom.point[1] = 30;
        zoom.scaleX = zoom.scaleY = step.scale;
        device()->gestureEntry(zoom);
    }
    EXPECT_EQ(log, "begin@1.0;update@1.5;end@2.0;");

    // In touchPoint mode gestures are not the content's.
    log.clear();
    selectTouchPoint();
    ::GestureEventData zoom;
    zoom.type = "gestureZoom";
    zoom.phase = 0x8;
    device()->gestureEntry(zoom);
    EXPECT_EQ(log, "");
}

// A hovering pointer is a point of its own: proximity events, no touch and
// no mouse.
TEST_F(TouchRoadTest, AHoverIsAProximityPointNotATouch)
{
    selectTouchPoint();
    for (const char* type : { "proximityBegin", "proximityMove", "proximityEnd", "touchBegin", "mouseMove" })
        listen(type);
    // The host's hover point: an id of its own, never primary.
    finger(-2, false, 20, 30, ::TouchEventData::kHoverBegin);
    finger(-2, false, 21, 31, ::TouchEventData::kHoverMove);
    finger(-2, false, 21, 31, ::TouchEventData::kHoverEnd);
    EXPECT_EQ(log, "proximityBegin;proximityMove;proximityEnd;");
}

} // namespace
} // namespace tvmplus::player_vm_test
