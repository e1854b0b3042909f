// game/stations/BuildScreenTouch.cpp: touches on the build station: the
// scooper grabbed on its circle or while it waits full, followed by a
// dragger sprite and let go; in topping mode a touch over the plate handed
// to the topping tools. A release anywhere ends scooping or aiming.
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

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace buildtouch {

bool multiTouch(ScriptObject* self)
{
    return isTrue(self->toplevel(), buildModule(self), gamelib::members::GameModule::isMultiTouch);
}

// The event's touch with multi-touch, else -1.
double touchOf(ScriptObject* self, Atom e)
{
    if (!multiTouch(self) || atomIsNullOrUndefined(e))
        return -1;
    return numberAt(self->toplevel(), e, "touchPointID");
}

bool listening(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return Build(self).isActive()
        && call(t, buildModule(self), gamelib::members::GameModule::isGamePaused) != kTrueAtom;
}

// The event's stage point in the station clip's coordinates.
Atom localPoint(ScriptObject* self, Atom e)
{
    Toplevel* t = self->toplevel();
    return call(t, atomOf(Build(self).clip()), "globalToLocal",
        { construct(t, "vexa.geom.Point", { get(t, e, "stageX"), get(t, e, "stageY") }) });
}

bool hits(Toplevel* t, Atom container, Atom target)
{
    return !atomIsNullOrUndefined(container) && !atomIsNullOrUndefined(target)
        && call(t, container, "contains", { target }) == kTrueAtom;
}

void stopDragger(ScriptObject* self, Atom dragger, int32_t touch)
{
    Toplevel* t = self->toplevel();
    if (multiTouch(self))
        call(t, dragger, "stopTouchDrag", { number(t, touch) });
    else
        call(t, dragger, "stopDrag");
}

void startDragger(ScriptObject* self, double x, double y, double touch)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom dragger = atomOf(b.daridDragger());
    setNumber(t, dragger, "x", x);
    setNumber(t, dragger, "y", y);
    if (multiTouch(self)) {
        call(t, dragger, "startTouchDrag", { number(t, int32_t(touch)), kFalseAtom, kNullAtom });
        b.setDaridTouchPointID(int32_t(touch));
    } else {
        call(t, dragger, "startDrag", { kFalseAtom, kNullAtom });
    }
}

// The rotation gap between the scooper and the finger, across the top.
double rotationGap(double r, double a)
{
    if (a > 270 && r < 90)
        return std::fabs(r + 360 - a);
    if (a < 90 && r > 270)
        return std::fabs(r - (a + 360));
    return std::fabs(r - a);
}

void toppingTouch(ScriptObject* self, BodyScope& s, Atom e)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // Only over the plate's strip, with a bin open.
    const Atom target = get(t, e, "target");
    const Atom point = localPoint(self, e);
    const double x = numberAt(t, point, "x");
    const double y = numberAt(t, point, "y");
    if (!(b.openWhichBin() > -1) || hits(t, buildChild(self, "trash_widget"), target)
        || hits(t, buildChild(self, "back_widget"), target)
        || hits(t,
            get(t, buildModuleField(self, gamelib::members::GameModule::hud), gamelib::members::any::clip),
            target)
        || !(y > 130)
        || !(x > b.orderTargetX() - b.orderTargetDragBounds()
            && x < b.orderTargetX() + b.orderTargetDragBounds()))
        return;
    // The topping row stops coasting.
    b.setLastScrollX(numberAt(t, buildChild(self, "binholder"), "x"));
    b.setScrollSpeed(0);
    game::call(t, me, gamelib::members::BuildScreen::updateBins, { kFalseAtom });
    const Atom topping = game::call(t, me, gamelib::members::BuildScreen::getOpenBinTopping);
    trace(t, { textAtom(t, "CLICK - "), topping });
    const Atom touch = number(t, touchOf(self, e));
    // Without a free order a press only drags a pouring one.
    const Atom order = atomOf(b.currentOrder());
    const bool pouring
        = !atomIsNullOrUndefined(order) && call(t, order, gamelib::members::any::isPouring) == kTrueAtom;
    if (atomIsNullOrUndefined(order) || pouring || b.isAimingDrop() || b.isDroppingDrop()) {
        if (pouring && !b.isDraggingOrder())
            game::call(t, me, gamelib::members::BuildScreen::startDraggingOrder, { touch, kTrueAtom });
        return;
    }
    // No press while changing screens, leaving, or hung on the rail.
    if (isTrue(t, buildModuleField(self, gamelib::members::GameModule::hud),
            gamelib::members::GameHUD::duringTransition)
        || isTrue(t, order, gamelib::members::FoodOrder::isLeavingBuild)
        || !atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::attachedTicket)))
        return;
    if (!atomIsString(topping))
        return;
    // In training only the lesson's topping.
    const Atom food = game::definition(t, "verodIred.data.FoodData");
    const Atom module = buildModule(self);
    const bool training = isTrue(t, module, gamelib::members::GameModule::training);
    const auto step = [&](double n) {
        return call(t, module, gamelib::members::GameModule::isTraining, { number(t, n) }) == kTrueAtom;
    };
    const auto is = [&](const char* constant) {
        return game::stations::sameText(stringOf(topping), stringOf(get(t, food, constant)));
    };
    if (call(t, food, gamelib::members::FoodData::isDrop, { topping }) == kTrueAtom) {
        if (!training || (step(31) && is(gamelib::members::FoodData::DROP_WAFFLECONE)))
            game::call(t, me, gamelib::members::BuildScreen::startAimingDrop, { topping, touch });
        return;
    }
    if (!training || (step(25) && is(gamelib::members::FoodData::SYRUP_STRAWBERRY))
        || (step(28) && is(gamelib::members::FoodData::MIXABLE_PEANUTS)))
        game::call(t, me, gamelib::members::any::startPouring, { topping, touch });
}

} // namespace buildtouch

void BuildScreen_clickScreen(ScriptObject* self, Atom p_e, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    trace(t, { textAtom(t, "DEBUG CLICK "), get(t, p_e, "target"), get(t, get(t, p_e, "target"), "name") });
    if (!buildtouch::listening(self) || atomIsNullOrUndefined(p_e))
        return;
    if ((inMode(self, b.MODE_DARID()) && b.selectedIceCream() && b.iceCreamLargeBin())
        || inMode(self, b.MODE_DROPSCOOP())) {
        const Atom point = buildtouch::localPoint(self, p_e);
        call(t, self->toAtom(), gamelib::members::BuildScreen::startDraggingScooper,
            { get(t, point, "x"), get(t, point, "y"), number(t, buildtouch::touchOf(self, p_e)) });
    } else if (inMode(self, b.MODE_TOPPING())) {
        buildtouch::toppingTouch(self, s, p_e);
    }
}

void BuildScreen_releaseScreen(ScriptObject* self, Atom p_e, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    if (!buildtouch::listening(self))
        return;
    const bool none = atomIsNullOrUndefined(p_e);
    if ((inMode(self, b.MODE_DARID()) || inMode(self, b.MODE_DROPSCOOP()))
        && (b.isDraggingDarid() || b.isAimingDarid())) {
        call(t, self->toAtom(), gamelib::members::BuildScreen::stopDraggingScooper,
            { number(t, none ? -1 : buildtouch::touchOf(self, p_e)), boolAtom(none) });
    } else if (inMode(self, b.MODE_TOPPING()) && b.isDraggingOrder()) {
        trace(t, { textAtom(t, "(Stop dragging order)") });
        if (!(buildtouch::multiTouch(self) && !none
                && buildtouch::touchOf(self, p_e) != b.dragTouchPointID())) {
            buildtouch::stopDragger(self, atomOf(b.orderDragger()), b.dragTouchPointID());
            if (buildtouch::multiTouch(self))
                b.setDragTouchPointID(-1);
            b.setIsDraggingOrder(false);
            if (!b.isAimingDrop())
                setNumber(t, atomOf(b.orderDragger()), "x", b.orderTargetX());
        }
        if (b.isAimingDrop())
            game::call(t, self->toAtom(), gamelib::members::BuildScreen::releaseDrop);
    }
}

void BuildScreen_startDraggingScooper(
    ScriptObject* self, double p_x, double p_y, double p_touchPointID, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // No second scoop while one is in hand or falling.
    trace(t, { textAtom(t, "START DRAGGING SCOOPER: "), number(t, p_x), textAtom(t, ", "), number(t, p_y) });
    ScriptObject* scooper = b.scooper();
    if (!scooper || b.isDraggingDarid() || b.isAimingDarid())
        return;
    const Atom sc = scooper->toAtom();
    if (isTrue(t, sc, gamelib::members::IceCreamScooper::isDropping)
        || isTrue(t, sc, gamelib::members::any::isLeaving))
        return;
    const Atom clip = get(t, sc, gamelib::members::any::clip);
    // The full scooper, picked up near where it waits.
    if (isTrue(t, sc, gamelib::members::any::isWaiting)) {
        const Atom order = atomOf(b.currentOrder());
        if (atomIsNullOrUndefined(order))
            return;
        const double d = std::hypot(p_x - numberAt(t, clip, "x"), p_y - numberAt(t, clip, "y"));
        if (d > 50) {
            trace(t,
                { textAtom(t, "You're too far away from the scooper to start dragging here!  "),
                    number(t, d) });
            return;
        }
        b.setIsDraggingDarid(false);
        b.setIsAimingDarid(true);
        buildtouch::startDragger(self, p_x, p_y, p_touchPointID);
        call(t, sc, gamelib::members::IceCreamScooper::startAiming, { number(t, cookiesOn(t, order)) });
        return;
    }
    // A scooper entering or scooping, grabbed near its place on the
    // circle.
    double a = std::atan2(b.scoopingCenterY() - p_y, b.scoopingCenterX() - p_x) * 180 / M_PI - 90;
    if (a < 0)
        a += 360;
    if (a > 360)
        a -= 360;
    const double r = numberAt(t, sc, gamelib::members::IceCreamScooper::currentRotation);
    const double gap = buildtouch::rotationGap(r, a);
    const auto report = [&](const char* lead) {
        trace(t,
            { textAtom(t, lead), number(t, r), textAtom(t, "° -- "), number(t, a),
                textAtom(t, "° (Rot Dist "), number(t, gap), textAtom(t, ")") });
    };
    if (gap > 15) {
        report("You're too far away from the scooper to start dragging here!  ");
        return;
    }
    buildtouch::startDragger(self, p_x, p_y, p_touchPointID);
    b.setIsDraggingDarid(true);
    call(t, sc, gamelib::members::any::startScooping);
    report("OK to start dragging scooper: ");
}

void BuildScreen_stopDraggingScooper(ScriptObject* self, double p_touchPointID, bool p_forced, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // Another finger leaves the dragger with the first.
    trace(t, { textAtom(t, "STOP DRAGGING SCOOPER") });
    if (p_forced || !buildtouch::multiTouch(self) || p_touchPointID == b.daridTouchPointID()) {
        buildtouch::stopDragger(self, atomOf(b.daridDragger()), b.daridTouchPointID());
        if (buildtouch::multiTouch(self))
            b.setDaridTouchPointID(-1);
    }
    // Any release ends the stroke or the aim.
    ScriptObject* scooper = b.scooper();
    if (scooper && b.isDraggingDarid()) {
        b.setIsDraggingDarid(false);
        if (call(t, scooper->toAtom(), gamelib::members::Scooper::stopScooping) == kTrueAtom) {
            trace(t, { textAtom(t, "Scooper is near the end of the bin, that's done!") });
            call(t, scooper->toAtom(), gamelib::members::Scooper::moveToWaiting);
            call(t, self->toAtom(), gamelib::members::BuildScreen::finishedScooping);
        } else {
            trace(t, { textAtom(t, "Scooper is not near the end...") });
        }
    } else if (b.isAimingDarid()) {
        if (scooper)
            call(t, scooper->toAtom(), gamelib::members::IceCreamScooper::stopAiming);
        b.setIsAimingDarid(false);
    }
}

} // namespace tvmplus
