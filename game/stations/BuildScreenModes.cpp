// game/stations/BuildScreenModes.cpp: the build station's hand-offs between
// modes (the large bin arrived, the darid taken, a darid landed: one per
// cookie before the toppings), the scooper and large bin put away, the
// trash and back buttons, and the ice-cream training highlight.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace buildmodes {

// The dots are a child of the large bin, so nothing happens while no large bin is held.
// readyToDarid turns them on before scooping and finishedScooping turns them off.
void showDots(ScriptObject* self, bool shown)
{
    if (MovieClipObject* large = Build(self).iceCreamLargeBin())
        setFlag(self->toplevel(), get(self->toplevel(), large->toAtom(), "dots"), "visible", shown);
}

// The darid's drag stops, if it is being dragged.
void stopDaridDrag(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // Leaving early here lets the trash and back buttons call this without knowing whether a drag
    // is under way.
    if (!b.isDraggingDarid())
        return;
    const Atom dragger = atomOf(b.daridDragger());
    // A touch drag is stopped by the finger's id, which the station keeps in daridTouchPointID;
    // the mouse drag needs no id.
    if (isTrue(t, buildModule(self), gamelib::members::GameModule::isMultiTouch))
        call(t, dragger, "stopTouchDrag", { number(t, b.daridTouchPointID()) });
    else
        call(t, dragger, "stopDrag");
    b.setIsDraggingDarid(false);
}

// The scooper is asked to leave but stays in its slot, so followFinger can go on updating it.
// removeScooper or the next readyToDarid empties the slot.
void sendScooperAway(ScriptObject* self)
{
    if (ScriptObject* scooper = Build(self).scooper())
        call(self->toplevel(), scooper->toAtom(), gamelib::members::IceCreamScooper::leaveScooper);
}

// In training a refused button shows its warning and boings.
void refuse(ScriptObject* self, BodyScope& s, const char* warning)
{
    Toplevel* t = self->toplevel();
    if (!isTrue(t, buildModule(self), gamelib::members::GameModule::training))
        return;
    game::call(t, buildModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::showTrainingWarning, { textAtom(t, warning) });
    playEffect(t, buildModule(self), "boing.wav");
}

// The missing order is the last test of the first group, so the flags below are read from a real
// order. A single failing test is enough to refuse.
bool mayTrash(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom order = atomOf(b.currentOrder());
    if (inMode(self, b.MODE_DARID()) || (inMode(self, b.MODE_CHOOSEICECREAM()) && b.selectedIceCream())
        || b.isScrollingIceCream() || b.isScrollingBins()
        || isTrue(t, buildModule(self), gamelib::members::GameModule::training)
        || atomIsNullOrUndefined(order))
        return false;
    for (const char* flag :
        { gamelib::members::FoodOrder::isLeavingBuild, gamelib::members::FoodOrder::isTrashingBuild,
            gamelib::members::FoodOrder::isGivingOrder, gamelib::members::FoodOrder::isAddingTicket })
        if (isTrue(t, order, flag))
            return false;
    // isPouring is called as a method, where the flags above are fields. An answer other than
    // true, undefined included, lets the order go.
    return call(t, order, gamelib::members::any::isPouring) != kTrueAtom;
}

} // namespace buildmodes

// This hand-off needs selectedIceCream still set, because the new scooper is built from it;
// finishedScooping clears it afterwards.
void BuildScreen_readyToDarid(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    buildmodes::showDots(self, true);
    call(t, self->toAtom(), gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_DARID()) });
    // The slot holds one scooper. An old one still there is destroyed first, since overwriting the
    // slot would drop the reference needed to do so.
    if (ScriptObject* old = b.scooper()) {
        call(t, old->toAtom(), gamelib::members::any::destroy);
        b.setScooper(nullptr);
    }
    b.setScooper(game::objectOf(construct(t, "verodIred.models.IceCreamScooper",
        { buildModule(self), atomOf(b.selectedIceCream()), buildChild(self, "holder") })));
}

void BuildScreen_finishedScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    buildmodes::showDots(self, false);
    // mayTrash and the trash widget both treat a selected flavour in choosing mode as a reason to
    // refuse, so a selection left here would keep the trash blocked at the next choice.
    b.setSelectedIceCream(nullptr);
    call(t, self->toAtom(), gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_DROPSCOOP()) });
    if (ScriptObject* order = b.currentOrder())
        call(t, order->toAtom(), gamelib::members::FoodOrder::returnPlateAfterScooping);
    playEffect(t, buildModule(self), "trayslide.wav");
}

void BuildScreen_checkAfterDarid(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    trace(t, { textAtom(t, "CHECK AFTER DARID...") });
    ScriptObject* order = b.currentOrder();
    if (!order)
        return;
    const Atom o = order->toAtom();
    // One scoop is wanted for each cookie. With 3 cookies and 2 scoops, 2 < 3 goes back to the
    // chooser; the third scoop makes 3 < 3 false and the toppings begin.
    if (numberAt(t, get(t, o, gamelib::members::FoodOrder::scoops), "length") < cookiesOn(t, o)) {
        trace(t, { textAtom(t, "Not enough scoops, switch to chooser!") });
        call(t, self->toAtom(), gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_CHOOSEICECREAM()) });
    } else {
        trace(t, { textAtom(t, "Enough scoops, switch to Topping") });
        call(t, self->toAtom(), gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_TOPPING()) });
        call(t, o, gamelib::members::FoodOrder::prepareForTopping);
    }
    // False asks for a gradual opening: openDoors sets the flag and the frame's doors step moves
    // the cover.
    call(t, self->toAtom(), gamelib::members::BuildScreen::openDoors, { kFalseAtom });
}

void BuildScreen_removeScooper(ScriptObject* self, MethodEnv*)
{
    Build b(self);
    if (ScriptObject* scooper = b.scooper()) {
        // The slot is emptied before destroy runs, so code reached from destroy finds no scooper
        // in the station and a second call does nothing.
        b.setScooper(nullptr);
        call(self->toplevel(), scooper->toAtom(), gamelib::members::any::destroy);
    }
}

void BuildScreen_cleanupLargeBin(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    removeFromParent(t, atomOf(b.iceCreamLargeBinInside()));
    b.setIceCreamLargeBinInside(nullptr);
    if (MovieClipObject* large = b.iceCreamLargeBin()) {
        trace(t, { textAtom(t, "[CLEANUP LARGE BIN]") });
        removeFromParent(t, large->toAtom());
        b.setIceCreamLargeBin(nullptr);
    }
    // The back button raises this flag to send the bin off; it is lowered once the bin is gone, so
    // the request does not carry over to the next one.
    b.setIceCreamLargeShouldLeave(false);
}

void BuildScreen_clickTrashButton(ScriptObject* self, Atom, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    if (!buildmodes::mayTrash(self)) {
        buildmodes::refuse(self, s, "buildgarbage");
        return;
    }
    call(t, atomOf(b.currentOrder()), gamelib::members::FoodOrder::moveToBuildTrash);
    // The doors close, or the screen goes back to choosing.
    if (inMode(self, b.MODE_CHOOSEICECREAM())) {
        trace(t, { textAtom(t, "Trash - choose mode, close doors.") });
        call(t, me, gamelib::members::BuildScreen::closeDoors, { kFalseAtom });
    } else if (inMode(self, b.MODE_TOPPING())) {
        trace(t, { textAtom(t, "Trash - topping mode, switch to choose") });
        call(t, me, gamelib::members::BuildScreen::closeDoors, { kFalseAtom });
        // The mode is stored rather than set: buildqueue::doors calls setMode once the cover has
        // reached doorClosedY. closeDoors has to come with it, because with the doors left open
        // the cover would head for doorOpenY and the change would keep waiting.
        b.setIsTransitioningToMode(b.MODE_CHOOSEICECREAM());
        buildmodes::sendScooperAway(self);
    } else if (inMode(self, b.MODE_DROPSCOOP())) {
        trace(t, { textAtom(t, "Trash - dropscoop mode, back to choose.") });
        // No door movement is awaited here: the mode changes at once, and a darid still held by
        // the finger is let go before the scooper leaves.
        call(t, me, gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_CHOOSEICECREAM()) });
        buildmodes::stopDaridDrag(self);
        buildmodes::sendScooperAway(self);
    }
    playEffect(t, buildModule(self), "buttonclick.wav");
}

void BuildScreen_clickBackButton(ScriptObject* self, Atom, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    if (!inMode(self, b.MODE_DARID()) || b.isScrollingIceCream())
        return;
    if (isTrue(t, buildModule(self), gamelib::members::GameModule::training)) {
        buildmodes::refuse(self, s, "buildback");
        return;
    }
    trace(t, { textAtom(t, "SHOULD CLICK BACK") });
    playEffect(t, buildModule(self), "buttonclick.wav");
    call(t, self->toAtom(), gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_CHOOSEICECREAM()) });
    if (ScriptObject* order = b.currentOrder())
        call(t, order->toAtom(), gamelib::members::FoodOrder::returnPlateAfterScooping);
    if (!b.doorsAreOpen())
        call(t, self->toAtom(), gamelib::members::BuildScreen::openDoors, { kFalseAtom });
    buildmodes::stopDaridDrag(self);
    b.setIceCreamLargeShouldLeave(true);
    buildmodes::sendScooperAway(self);
}

void BuildScreen_showIceCreamTrainingHilite(ScriptObject* self, MethodEnv*)
{
    if (MovieClipObject* hilite = Build(self).iceCreamTrainingHilite()) {
        setFlag(self->toplevel(), hilite->toAtom(), "visible", true);
        call(self->toplevel(), hilite->toAtom(), "play");
    }
}

void BuildScreen_removeIceCreamTrainingHilite(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    if (MovieClipObject* hilite = b.iceCreamTrainingHilite()) {
        // The clip is stopped and detached while the slot still refers to it; the slot is emptied
        // last, and a repeated call then does nothing.
        call(t, hilite->toAtom(), "stop");
        removeFromParent(t, hilite->toAtom());
        b.setIceCreamTrainingHilite(nullptr);
    }
}

} // namespace tvmplus
