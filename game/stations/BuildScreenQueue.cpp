// game/stations/BuildScreenQueue.cpp: the build station's order queue (an
// order comes onto the counter only when the station is shown or the one
// there leaves), its doors and a mode change that waits for them to close,
// and the station's frame.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace buildqueue {

// A value moved by fraction of its remaining distance, snapped within 1.
double approach(double value, double target, double fraction)
{
    const double next = eased(value, target, fraction);
    // Snapping gives an exact end value: 98 towards 100 by 0.5 makes 99, which is within 1, so 100
    // is returned. doors compares the cover with doorClosedY by equality and relies on this to see
    // it arrive.
    return std::fabs(next - target) <= 1 ? target : next;
}

void slide(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    if (!b.isActive() || !(b.isActivating() || b.isDeactivating()))
        return;
    const Atom clip = atomOf(b.clip());
    const double speed = numberAt(t, buildModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::transitionSpeed);
    setNumber(t, clip, "x", numberAt(t, clip, "x") + speed * b.transitionDir());
    const double x = numberAt(t, clip, "x");
    const double target = b.transitionTargetX();
    // Passing the target counts as arriving, and the side that counts depends on the direction:
    // moving left by 40 from 30 towards 0 gives -10, which is <= 0, so the clip is put at exactly
    // 0. A direction of 0 matches neither test.
    if ((b.transitionDir() < 0 && x <= target) || (b.transitionDir() > 0 && x >= target)) {
        setNumber(t, clip, "x", target);
        // Both flags are read before either call, because finishing may change them and the second
        // test must use the state the slide arrived with.
        const bool deactivating = b.isDeactivating();
        const bool activating = b.isActivating();
        if (deactivating)
            call(t, self->toAtom(), gamelib::members::any::finishDeactivating);
        if (activating)
            call(t, self->toAtom(), gamelib::members::any::finishActivating);
    }
}

void doors(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom cover = buildChild(self, "cover");
    const double target = b.doorsAreOpen() ? b.doorOpenY() : b.doorClosedY();
    setNumber(t, cover, "y", approach(numberAt(t, cover, "y"), target, 1.0 / 3));
    // A waiting mode change is held until the cover stands exactly at doorClosedY, so the switch
    // happens behind shut doors.
    if (!b.isTransitioningToMode() || numberAt(t, cover, "y") != b.doorClosedY())
        return;
    call(t, self->toAtom(), "setMode", { atomOf(b.isTransitioningToMode()) });
    b.setIsTransitioningToMode(nullptr);
    // An order that arrived during the wait was refused its opening by checkForFoodOrder, so the
    // doors open for it here. With no order they are left shut.
    if (b.currentOrder())
        call(t, self->toAtom(), gamelib::members::BuildScreen::openDoors, { kFalseAtom });
}

// The angle of a point around the darid circle, 0 at the top, clockwise.
double angleAround(ScriptObject* self, double x, double y)
{
    Build b(self);
    // The point is subtracted from the centre, and y grows downwards. Straight above gives atan2
    // of 90, less 90 is 0; to the right 180 - 90 = 90; below -90 - 90 = -180, which the next test
    // turns into 180; to the left 0 - 90 = -90 becomes 270.
    double a = std::atan2(b.scoopingCenterY() - y, b.scoopingCenterX() - x) * 180 / M_PI - 90;
    if (a < 0)
        a += 360;
    if (a > 360)
        a -= 360;
    return a;
}

void followFinger(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    ScriptObject* scooper = b.scooper();
    if (!scooper)
        return;
    const Atom dragger = atomOf(b.daridDragger());
    const double x = numberAt(t, dragger, "x");
    const double y = numberAt(t, dragger, "y");
    // Dragging and aiming are separate flags with separate updates: the drag passes on an angle
    // round the scooping centre, the aim passes the raw position.
    if (b.isDraggingDarid())
        call(t, scooper->toAtom(), gamelib::members::IceCreamScooper::updateScoopingRotation,
            { number(t, angleAround(self, x, y)) });
    if (b.isAimingDarid())
        call(t, scooper->toAtom(), gamelib::members::IceCreamScooper::updateAimPosition,
            { number(t, x), number(t, y) });
    // The rotation's update may have ended the stroke; the scooper stays.
    if (ScriptObject* still = b.scooper())
        call(t, still->toAtom(), gamelib::members::IceCreamScooper::updateScooper);
}

bool orderIs(Toplevel* t, Atom order, const char* flag)
{
    return isTrue(t, order, flag);
}

void widgets(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom order = atomOf(b.currentOrder());
    const bool present = !atomIsNullOrUndefined(order)
        && !orderIs(t, order, gamelib::members::FoodOrder::isLeavingBuild)
        && !orderIs(t, order, gamelib::members::FoodOrder::isTrashingBuild);
    const bool scooping = inMode(self, b.MODE_DARID()) || inMode(self, b.MODE_DROPSCOOP());
    // The trash widget shows for an order with no ticket attached or being attached, outside
    // scooping, and not once a flavour has been picked. Testing present first keeps attachedTicket
    // from being fetched when there is no order.
    const bool trash = present
        && atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::attachedTicket))
        && !orderIs(t, order, gamelib::members::FoodOrder::isAddingTicket) && !scooping
        && !(inMode(self, b.MODE_CHOOSEICECREAM()) && b.selectedIceCream());
    const bool back = present && inMode(self, b.MODE_DARID());
    const Atom trashWidget = buildChild(self, "trash_widget");
    setNumber(t, trashWidget, "x",
        approach(
            numberAt(t, trashWidget, "x"), trash ? b.trashWidgetTargetX() : b.trashWidgetOffscreenX(), 0.5));
    const Atom backWidget = buildChild(self, "back_widget");
    setNumber(t, backWidget, "x",
        approach(numberAt(t, backWidget, "x"), back ? b.backWidgetTargetX() : b.backWidgetOffscreenX(), 0.5));
}

} // namespace buildqueue

void BuildScreen_addToWaitingQueue(ScriptObject* self, ScriptObject* p_order, MethodEnv*)
{
    // Queuing does not bring the order in, even when the counter is empty; checkForFoodOrder has
    // to be called for that.
    if (ScriptObject* queue = Build(self).waitingQueue())
        call(self->toplevel(), queue->toAtom(), "push", { atomOf(p_order) });
}

void BuildScreen_checkForFoodOrder(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    ScriptObject* queue = b.waitingQueue();
    // sizeOf gives 0 for a null queue, so the shift below is reached with a real, filled queue.
    if (b.currentOrder() || sizeOf(t, queue) == 0)
        return;
    // The next order in the queue comes in.
    const Atom order = call(t, queue->toAtom(), "shift");
    // The order takes the slot before it is told to move in, so code called from moveToBuildScreen
    // already finds it as the current one.
    b.setCurrentOrder(game::objectOf(order));
    call(t, order, gamelib::members::FoodOrder::moveToBuildScreen, { buildChild(self, "holder") });
    game::call(t, get(t, buildModule(self), gamelib::members::GameModule::bakeScreen),
        gamelib::members::BakeScreen::removeFromLeavingQueue, { order });
    // The drag strip fits the plate.
    const double cookies = numberOf(t, call(t, order, gamelib::members::FoodOrder::getCookieAmount));
    // This picks the entry in the size table: 3 cookies use entry 2, 2 cookies entry 1, and any
    // other count entry 0.
    const uint32_t size = cookies == 3 ? 2 : cookies == 2 ? 1 : 0;
    b.setOrderTargetDragBounds(numberOf(t, game::elementAt(t, atomOf(b.orderTargetDragBoundsSizes()), size)));
    const Atom rect = atomOf(b.dragRect());
    // The value is half the strip's width, centred on x 240: bounds of 60 give x 180 and width
    // 120, so the strip ends at 300.
    setNumber(t, rect, "x", 240 - b.orderTargetDragBounds());
    setNumber(t, rect, "width", 2 * b.orderTargetDragBounds());
    // The doors open for it, if they can.
    if (!b.doorsAreOpen() && !b.isTransitioningToMode()) {
        trace(t, { textAtom(t, "Got food order, let's open doors!") });
        call(t, self->toAtom(), gamelib::members::BuildScreen::openDoors, { kFalseAtom });
    } else {
        trace(t,
            { textAtom(t, "Got food order, but I CANT OPEN DOORS: doorsAreOpen = "),
                boolAtom(b.doorsAreOpen()), textAtom(t, ", isTransitioningToMode = "),
                atomOf(b.isTransitioningToMode()), textAtom(t, ". mode = "), atomOf(b.mode()) });
    }
    // A lesson may show.
    call(t, buildModule(self), gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
}

void BuildScreen_removeCurrentOrder(ScriptObject* self, bool p_destroyIt, MethodEnv*)
{
    Build b(self);
    ScriptObject* order = b.currentOrder();
    if (!order)
        return;
    if (p_destroyIt)
        call(self->toplevel(), order->toAtom(), gamelib::members::any::destroy);
    // The slot must be empty before checkForFoodOrder, which returns at once while an order is
    // there. After that call the slot may hold the next order, so callers must read it again.
    b.setCurrentOrder(nullptr);
    call(self->toplevel(), self->toAtom(), gamelib::members::BuildScreen::checkForFoodOrder);
}

void BuildScreen_restoreAfterServing(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    call(t, me, gamelib::members::BuildScreen::removeCurrentOrder, { kTrueAtom });
    call(t, me, gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_CHOOSEICECREAM()) });
    // removeCurrentOrder may already have brought in the next order, so the slot is read afresh:
    // empty closes the doors, filled opens them, in both cases without sliding.
    if (!b.currentOrder())
        call(t, me, gamelib::members::BuildScreen::closeDoors, { kTrueAtom });
    else if (!b.doorsAreOpen())
        call(t, me, gamelib::members::BuildScreen::openDoors, { kTrueAtom });
    if (isTrue(t, buildModule(self), gamelib::members::GameModule::training))
        game::call(t, me, gamelib::members::BuildScreen::hideBinTrainingHilite);
    call(t, buildModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::changeActiveTicket, { number(t, 1), kTrueAtom });
}

void BuildScreen_openDoors(ScriptObject* self, bool p_instantly, MethodEnv*)
{
    Build b(self);
    // The flag is the doors' goal. The cover follows it in buildqueue::doors frame by frame;
    // p_instantly puts it there now, leaving that step nothing to move.
    b.setDoorsAreOpen(true);
    if (p_instantly)
        setNumber(self->toplevel(), buildChild(self, "cover"), "y", b.doorOpenY());
}

void BuildScreen_closeDoors(ScriptObject* self, bool p_instantly, MethodEnv*)
{
    Build b(self);
    // With a mode change waiting, an instant close lets the next doors step carry it out straight
    // away.
    b.setDoorsAreOpen(false);
    if (p_instantly)
        setNumber(self->toplevel(), buildChild(self, "cover"), "y", b.doorClosedY());
}

void BuildScreen_updateScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    buildqueue::slide(self);
    // The order in hand moves.
    if (ScriptObject* order = b.currentOrder())
        call(t, order->toAtom(), gamelib::members::FoodOrder::updateOnBuildScreen);
    // The bins move.
    call(t, me, gamelib::members::BuildScreen::updateIceCreamBins, { kFalseAtom });
    // This call is not forced: outside topping mode it still slides the bin row away but leaves
    // scrolling and wrapping alone.
    game::call(t, me, gamelib::members::BuildScreen::updateBins, { kFalseAtom });
    // The doors, the flavour row, the finger and the widgets.
    buildqueue::doors(self);
    advanceIceCreamBins(self);
    buildqueue::followFinger(self);
    // The widgets come last because a door or scooper step before them may have changed the mode
    // or the order they are placed by.
    buildqueue::widgets(self);
}

} // namespace tvmplus
