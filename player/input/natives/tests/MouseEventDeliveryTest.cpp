// player/input/natives/tests/MouseEventDeliveryTest.cpp: the player's mouse
// dispatch reaching script listeners through the delivery: real MouseEvent
// objects, along the display tree, only where someone listens.
#include "player/input/natives/MouseEventDelivery.h"
#include "gen/platform/PlatformBlock.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/tests/DisplayObjectsFixture.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {
namespace {

class MouseEventDeliveryTest : public EventsFixture {
protected:
    MouseEventDeliveryTest()
        : delivery(core())
    {
        player()->setMovieReady(true);
    }
    void listen(EventDispatcherObject* d, const char* type, const std::string& name)
    {
        d->addEventListener(str(type), logging(name), false, 0, false);
    }

    MouseEventDelivery delivery;
};

TEST_F(MouseEventDeliveryTest, APressOnEmptyStageReachesTheStagesListeners)
{
    EXPECT_EQ(player()->inputScriptHooks(), &delivery);
    DisplayList* list = player()->mainDisplayList();
    NodeDispatcher* stage = bind(list->top());
    listen(stage, "mouseDown", "down");
    listen(stage, "click", "click");
    bool prevented = true;
    EXPECT_TRUE(player()->mouseEvent(list, CorePlayer::kMouseDown, 3, 4, 1, &prevented));
    EXPECT_FALSE(prevented);
    EXPECT_TRUE(player()->mouseEvent(list, CorePlayer::kMouseUp, 3, 4, 1, nullptr));
    EXPECT_EQ(log, "down;click;");
    // No listener of the type: nothing is built, nothing reported.
    EXPECT_FALSE(player()->mouseEvent(list, CorePlayer::kMouseDoubleClick, 3, 4, 2, nullptr));
}

TEST_F(MouseEventDeliveryTest, EventsBubbleAndPathsStopAtTheRoot)
{
    DisplayList* list = player()->mainDisplayList();
    NodeDispatcher* stage = bind(list->top());
    NodeDispatcher* child = displayObject(list->top());
    listen(stage, "rollOut", "stage");
    listen(stage, "mouseUp", "bubbled");
    EXPECT_TRUE(delivery.dispatchMouseEvent(
        child->displayNode(), "mouseUp", true, false, nullptr, 1, 0, 0, false, nullptr));
    delivery.dispatchMouseEvent(
        child->displayNode(), "rollOut", false, false, nullptr, 0, 0, 0, false, nullptr);
    EXPECT_EQ(log, "bubbled;") << "a non-bubbling event stays at its target";
    std::vector<SObject*> path;
    delivery.propagationPath(child->displayNode(), path);
    EXPECT_EQ(path, (std::vector<SObject*> { child->displayNode(), list->top() }));
    EXPECT_TRUE(delivery.isOnStage(child->displayNode()));
    // A node without a script object receives nothing.
    SObject* bare = SObject::create(core()->gc(), nullptr);
    list->top()->appendChild(bare);
    EXPECT_FALSE(delivery.dispatchMouseEvent(bare, "mouseUp", true, false, nullptr, 1, 0, 0, false, nullptr));
    path.clear();
    delivery.propagationPath(bare, path);
    EXPECT_TRUE(path.empty());
}

TEST_F(MouseEventDeliveryTest, ANewClientDropsTheVectorTheOldOneMade)
{
    View& view = player()->mainDisplayList()->view();
    EventDispatcherObject* vector = newDispatcher();
    const auto before = vector->refCount();
    view.cacheClientVector(vector);
    EXPECT_EQ(view.clientVector(), vector);
    EXPECT_GT(vector->refCount(), before) << "the view holds it";
    view.setClient(std::make_unique<ViewClient>(10, 10));
    EXPECT_EQ(view.clientVector(), nullptr);
    EXPECT_EQ(vector->refCount(), before);
}

// An input method's text for a focused object that is no text field is one
// "textInput" of the whole text; text a listener confirms meanwhile sends
// nothing more.
TEST_F(MouseEventDeliveryTest, ConfirmedTextReachesAFocusedObjectAsOneTextInput)
{
    DisplayList* list = player()->mainDisplayList();
    View& view = list->view();
    NodeDispatcher* object = displayObject(list->top());
    object->addEventListener(str("textInput"), hold(listener([&](EventObject* e) {
        log += text(toplevel->getPublicProperty(e->toAtom(), str("text"))) + ";";
        view.imeText() = u"again";
        view.insertIMEText('a');
    })),
        false, 0, false);
    list->setFocus(object->displayNode(), false);
    view.imeText() = u"\u65E5\u672C";
    view.insertIMEText(0x65E5);
    EXPECT_EQ(log, "\u65E5\u672C;");
    EXPECT_FALSE(view.holdsIMEText());
}

// The settings pointer input follows are the script object's own.
class InteractiveSettingsTest : public DisplayObjectsFixture {
protected:
    InteractiveSettingsTest()
        : delivery(core())
    {
    }
    MouseEventDelivery delivery;
};

TEST_F(InteractiveSettingsTest, TheSettingsAreTheSpritesOwn)
{
    SpriteObject* sprite = make<SpriteObject>(platformlib::classes::Sprite);
    ASSERT_NE(sprite, nullptr);
    const InputScriptHooks::Interactive start = delivery.interactiveOf(sprite->node());
    EXPECT_TRUE(start.mouseEnabled && start.mouseChildren && start.useHandCursor && start.enabled);
    EXPECT_FALSE(start.buttonMode || start.doubleClickEnabled);
    sprite->setMouseEnabled(false);
    sprite->setMouseChildren(false);
    sprite->setDoubleClickEnabled(true);
    sprite->setButtonMode(true);
    sprite->setUseHandCursor(false);
    const InputScriptHooks::Interactive changed = delivery.interactiveOf(sprite->node());
    EXPECT_FALSE(changed.mouseEnabled);
    EXPECT_FALSE(changed.mouseChildren);
    EXPECT_TRUE(changed.doubleClickEnabled);
    EXPECT_TRUE(changed.buttonMode);
    EXPECT_FALSE(changed.useHandCursor);
    EXPECT_FALSE(changed.hasAreaOfInterest);
    // The soft keyboard's area of interest, as whole pixels.
    Atom argv[5] = { 0, core()->doubleToAtom(5), core()->doubleToAtom(10), core()->doubleToAtom(10.4),
        core()->doubleToAtom(4) };
    sprite->setSoftKeyboardInputAreaOfInterest(make<ScriptObject>(platformlib::classes::Rectangle, 4, argv));
    sprite->setNeedsSoftKeyboard(true);
    const InputScriptHooks::Interactive keyboard = delivery.interactiveOf(sprite->node());
    EXPECT_TRUE(keyboard.needsSoftKeyboard);
    ASSERT_TRUE(keyboard.hasAreaOfInterest);
    EXPECT_EQ(keyboard.areaOfInterest, (SRECT { 5, 15, 10, 14 }));
    // A node without a script object has the defaults.
    SObject* bare = SObject::create(core()->gc(), nullptr);
    EXPECT_TRUE(delivery.interactiveOf(bare).mouseEnabled);
}

} // namespace
} // namespace tvmplus::player_vm_test
