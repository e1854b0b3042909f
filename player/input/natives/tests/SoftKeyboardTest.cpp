// player/input/natives/tests/SoftKeyboardTest.cpp: the platform's soft
// keyboard reaching content as SoftKeyboardEvents: activating (which
// content may prevent) and activated on the focused object, deactivated on
// the object that raised it, and the stage's softKeyboardRect following
// the keyboard.
#include "gen/platform/PlatformBlock.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/SpriteObject.h"
#include "player/display/natives/StageObject.h"
#include "player/events/tests/EventsFixture.h"
#include "player/input/View.h"
#include "player/input/natives/MouseEventDelivery.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {
namespace {

class SoftKeyboardTest : public EventsFixture {
protected:
    SoftKeyboardTest()
        : delivery(core())
    {
        player()->setMovieReady(true);
    }
    SpriteObject* sprite(const char* name)
    {
        ClassClosure* spriteClass = platformClass(platformlib::classes::Sprite);
        Atom argv[1] = { spriteClass->toAtom() };
        auto* made
            = hold(dynamic_cast<SpriteObject*>(atomPointer<ScriptObject>(spriteClass->construct(0, argv))));
        list()->top()->appendChild(made->node());
        list()->relinkSubtree(made->node());
        // Logs "name:type:trigger<related" of each soft-keyboard event.
        for (const char* type :
            { "softKeyboardActivating", "softKeyboardActivate", "softKeyboardDeactivate" })
            made->addEventListener(str(type), hold(listener([this, name, made](EventObject* e) {
                const Atom trigger = toplevel->getPublicProperty(e->toAtom(), str("triggerType"));
                const Atom related = toplevel->getPublicProperty(e->toAtom(), str("relatedObject"));
                log += std::string(name) + ":" + text(toplevel->getPublicProperty(e->toAtom(), str("type")))
                    + ":" + text(trigger)
                    + (related == made->toAtom()  ? "<self"
                            : atomIsNull(related) ? ""
                                                  : "<other")
                    + ";";
                if (preventActivation && e->getCancelable())
                    e->preventDefault();
            })),
                false, 0, false);
        return made;
    }
    DisplayList* list() { return player()->mainDisplayList(); }
    View& view() { return list()->view(); }
    // The stage's softKeyboardRect as "x,y,width,height".
    std::string keyboardRect()
    {
        auto* stage = dynamic_cast<StageObject*>(core()->stage());
        if (!stage)
            return "no stage";
        const Atom rect = stage->getSoftKeyboardRect()->toAtom();
        std::string out;
        for (const char* field : { "x", "y", "width", "height" })
            out += (out.empty() ? "" : ",")
                + std::to_string(int(core()->atomToNumber(toplevel->getPublicProperty(rect, str(field)))));
        return out;
    }

    MouseEventDelivery delivery;
    bool preventActivation = false;
};

TEST_F(SoftKeyboardTest, TheKeyboardComesToTheFocusAndLeavesItsOwner)
{
    SpriteObject* field = sprite("field");
    field->setNeedsSoftKeyboard(true);
    list()->setFocus(field->node(), false);

    // Nothing prevents the keyboard: it activates and covers its area.
    EXPECT_FALSE(view().onSoftKeyboard(View::kSoftKeyboardActivating, 0, 0, 0, 0, false));
    EXPECT_EQ(keyboardRect(), "0,0,0,0");
    view().onSoftKeyboard(View::kSoftKeyboardActivate, 0, 300, 200, 100, true);
    EXPECT_EQ(keyboardRect(), "0,300,200,100");
    EXPECT_EQ(log, "field:softKeyboardActivating:contentTriggered;field:softKeyboardActivate:userTriggered;");

    // The focus moves on: the keyboard that goes is the field's, told with
    // the new focus as related object (none here).
    log.clear();
    list()->setFocus(nullptr, false);
    EXPECT_EQ(view().softKeyboardOwner(), field->node());
    view().onSoftKeyboard(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, false);
    EXPECT_EQ(log, "field:softKeyboardDeactivate:contentTriggered;");
    EXPECT_EQ(keyboardRect(), "0,0,0,0");
    EXPECT_EQ(view().softKeyboardOwner(), nullptr);
    // Once deactivated, and without a focus, nothing more is told.
    log.clear();
    view().onSoftKeyboard(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, false);
    view().onSoftKeyboard(View::kSoftKeyboardActivate, 0, 300, 200, 100, false);
    view().onSoftKeyboardHidden();
    EXPECT_EQ(log, "");
}

TEST_F(SoftKeyboardTest, ContentMayPreventTheKeyboardAndTheUserDismissesIt)
{
    SpriteObject* field = sprite("field");
    list()->setFocus(field->node(), false);
    preventActivation = true;
    EXPECT_TRUE(view().onSoftKeyboard(View::kSoftKeyboardActivating, 0, 0, 0, 0, true)) << "prevented";
    log.clear();
    view().onSoftKeyboardHidden();
    EXPECT_EQ(log, "field:softKeyboardDeactivate:userTriggered<self;");

    // An owner that does not need the keyboard hears no deactivation.
    log.clear();
    SpriteObject* other = sprite("other");
    list()->setFocus(other->node(), false);
    view().onSoftKeyboard(View::kSoftKeyboardDeactivate, 0, 0, 0, 0, false);
    EXPECT_EQ(log, "");
}

} // namespace
} // namespace tvmplus::player_vm_test
