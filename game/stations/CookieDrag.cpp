// game/stations/CookieDrag.cpp: the player's drag of a cookie on the bake
// station: the pick-up (off a plate, stopping its alarm) and the drop, which
// decides between the trash, a plate, an oven spot (or a swap with the
// cookie in it) and the fall back to where the cookie came from.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace cookiedrag {

Atom dragStation(ScriptObject* self)
{
    return cookieModuleField(self, gamelib::members::GameModule::bakeScreen);
}

void dragPlay(ScriptObject* self, std::string_view name)
{
    playEffect(self->toplevel(), cookieModule(self), name);
}

void dragSay(ScriptObject* self, std::string_view line)
{
    trace(self->toplevel(), { textAtom(self->toplevel(), line) });
}

bool dragTraining(ScriptObject* self)
{
    return isTrue(self->toplevel(), cookieModule(self), gamelib::members::GameModule::training);
}

// Thrown away where it is: it falls from there into the bin.
void dragStartFalling(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    c.setIsTrashing(true);
    c.setOvenSpotIndex(-1);
    c.setIsCooking(false);
    if (MovieClipObject* clip = c.clip()) {
        setNumber(t, clip->toAtom(), "scaleX", c.trashScale());
        setNumber(t, clip->toAtom(), "scaleY", c.trashScale());
    }
}

bool dragToPlate(ScriptObject* self, double plate, double position)
{
    Toplevel* t = self->toplevel();
    return call(t, dragStation(self), gamelib::members::BakeScreen::addCookieToPlate,
               { self->toAtom(), number(t, plate), number(t, position) })
        == kTrueAtom;
}

double dragPlateAt(ScriptObject* self, double x, double y, double otherThan = -1)
{
    Toplevel* t = self->toplevel();
    return numberOf(t,
        call(t, dragStation(self), gamelib::members::BakeScreen::getAvailablePlate,
            { number(t, x), number(t, y), number(t, otherThan) }));
}

double dragPositionOn(ScriptObject* self, double x, double plate)
{
    Toplevel* t = self->toplevel();
    return numberOf(t,
        call(t, dragStation(self), gamelib::members::BakeScreen::getTargetPositionOnPlate,
            { number(t, x), number(t, plate) }));
}

void dragToOven(ScriptObject* self, Atom cookie, double spot)
{
    call(self->toplevel(), cookie, gamelib::members::Cookie::moveToOven, { number(self->toplevel(), spot) });
}

// The drop found no place: back to the plate it came from (or, when that
// plate filled up meanwhile, the other plate, the highest free spot or at
// last the trash), back to its oven spot, or back to its queue place.
void dragFallBack(ScriptObject* self, double x, double y)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    dragSay(self, "Didn't have anywhere to move this cookie...");
    const Atom order = atomOf(c.foodOrder());
    if (c.wasOnPlate() && !atomIsNullOrUndefined(order)) {
        const Atom cookies = get(t, order, gamelib::members::any::cookies);
        if (!atomIsNullOrUndefined(cookies) && numberAt(t, cookies, "length") >= 3) {
            dragSay(self, "TOO MANY COOKIES ON YOUR ORIGINAL PLATE!");
            const double plate
                = dragPlateAt(self, x, y, numberAt(t, order, gamelib::members::FoodOrder::bakePosition));
            if (plate > -1) {
                dragToPlate(self, plate, dragPositionOn(self, x, plate));
                dragPlay(self, "droptopping.wav");
            } else {
                dragSay(self, "TOO MANY COOKIES ON YOUR PLATE, NO ROOM ON OTHER PLATE!");
                const double spot
                    = numberOf(t, call(t, dragStation(self), gamelib::members::BakeScreen::getAnyFreeSpot));
                if (spot > -1) {
                    dragPlay(self, "droptopping.wav");
                    dragToOven(self, self->toAtom(), spot);
                } else {
                    dragSay(self, "No spots in oven either?!?!?");
                    dragStartFalling(self);
                    dragPlay(self, "droptopping.wav");
                    dragPlay(self, "trayslide.wav");
                }
                c.setFoodOrder(nullptr);
                c.setWasOnPlate(false);
            }
        } else {
            dragToPlate(self, numberAt(t, order, gamelib::members::FoodOrder::bakePosition), 0);
            dragSay(self, "..... add back to plate.");
        }
    } else if (c.didStartCooking()) {
        c.setIsReturning(true);
        dragSay(self, "..... return to where you were before.");
    }
    dragPlay(self, "trayslide.wav");
}

} // namespace cookiedrag

using namespace cookiedrag;

void Cookie_clickOnBakeScreen(ScriptObject* self, Atom p_e, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    // No drag while the cookie is being thrown away.
    if (c.isTrashing())
        return;
    const Atom module = cookieModule(self);
    const Atom hud = cookieModuleField(self, gamelib::members::GameModule::hud);
    BodyScope s(env);
    // The tutorial allows the drag only on its steps.
    const bool allowed = !c.isDragging()
        && (!dragTraining(self)
            || call(t, module, gamelib::members::GameModule::isTraining, { number(t, 16), number(t, 18) })
                == kTrueAtom);
    if (!allowed) {
        if (!c.isDragging()
            && call(t, module, gamelib::members::GameModule::isTraining, { number(t, 17) }) == kTrueAtom) {
            game::call(t, hud, gamelib::members::GameHUD::showTrainingWarning, { textAtom(t, "waitmove") });
            dragPlay(self, "boing.wav");
        }
        return;
    }
    // The cookie follows the pointer or finger.
    dragSay(self, "Start Dragging Cookie");
    c.setIsDragging(true);
    const Atom clip = atomOf(c.clip());
    if (multiTouchOf(t, module)) {
        c.setTouchPointID(numberAt(t, p_e, "touchPointID"));
        call(t, clip, "startTouchDrag", { number(t, c.touchPointID()), kFalseAtom, kNullAtom });
    } else {
        call(t, clip, "startDrag", { kFalseAtom, kNullAtom });
    }
    call(t, module, "addEventListener",
        { textAtom(t, releaseEventOf(t, module)),
            game::method(t, self->toAtom(), gamelib::members::Cookie::releaseOnBakeScreen) });
    // The station knows a cookie is dragged.
    setFlag(t, dragStation(self), gamelib::members::BakeScreen::isDraggingCookie, true);
    dragPlay(self, "grabtopping.wav");
    // It comes off its plate.
    if (c.isOnPlate())
        call(t, self->toAtom(), gamelib::members::Cookie::removeFromPlate);
    // Its alarm stops.
    if (c.isTimerActivated()) {
        call(t, dragStation(self), gamelib::members::BakeScreen::stopAlarm, { number(t, c.ovenSpotIndex()) });
        c.setIsTimerActivated(false);
    }
    // It is drawn on top.
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "setChildIndex", { clip, number(t, numberAt(t, parent, "numChildren") - 1) });
}

void Cookie_releaseOnBakeScreen(ScriptObject* self, Atom p_e, bool p_forced, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const Atom module = cookieModule(self);
    const Atom me = self->toAtom();
    const bool touch = multiTouchOf(t, module);
    // Another finger's release is not this drag's.
    if (touch && !p_forced
        && (atomIsNullOrUndefined(p_e) || numberAt(t, p_e, "touchPointID") != c.touchPointID()))
        return;
    // The release is no longer heard.
    dragSay(self, "Release Cookie");
    call(t, module, "removeEventListener",
        { textAtom(t, releaseEventOf(t, module)),
            game::method(t, me, gamelib::members::Cookie::releaseOnBakeScreen) });
    const Atom clip = atomOf(c.clip());
    if (touch)
        call(t, clip, "stopTouchDrag", { number(t, c.touchPointID()) });
    else
        call(t, clip, "stopDrag");
    // The drag ends.
    c.setIsDragging(false);
    const Atom bake = dragStation(self);
    setFlag(t, bake, gamelib::members::BakeScreen::isDraggingCookie, false);
    // The oven's gauge is cleared; then the drop is judged by where it fell.
    if (c.didStartCooking() && c.ovenSpotIndex() != -1)
        call(t, bake, gamelib::members::BakeScreen::updateOvenGauge,
            { number(t, c.ovenSpotIndex()), kFalseAtom, number(t, 0) });
    const double x = numberAt(t, clip, "x");
    const double y = numberAt(t, clip, "y");
    const bool tutorial = dragTraining(self);
    bool placed = false;
    if (c.trashBoundsLeft() <= x && x <= c.trashBoundsRight() && y >= c.trashBoundsTop()) {
        // The tutorial and a forced drop never throw a cookie away.
        if (tutorial) {
            dragPlay(self, "boing.wav");
            BodyScope s(env);
            game::call(t, cookieModuleField(self, gamelib::members::GameModule::hud),
                gamelib::members::GameHUD::showTrainingWarning, { textAtom(t, "garbage") });
        } else if (!p_forced) {
            dragStartFalling(self);
            setNumber(t, clip, "x", c.trashTargetX());
            if (y < c.trashStartY())
                setNumber(t, clip, "y", c.trashStartY());
            dragPlay(self, "droptopping.wav");
            dragPlay(self, "trayslide.wav");
            placed = true;
        }
    } else if (y > c.ovenBoundsBottom()) {
        // Below the oven it goes onto a plate.
        double plate = dragPlateAt(self, x, y);
        if (tutorial && plate != 0)
            plate = -1;
        if (plate > -1 && c.didStartCooking()) {
            if (dragToPlate(self, plate, dragPositionOn(self, x, plate))) {
                dragPlay(self, "droptopping.wav");
                placed = true;
            }
        } else {
            dragSay(self, "you're in the plate area, but there's no plate you can use here??????");
        }
    } else {
        // A raw ball is held by its top, so it is aimed a little lower.
        const double aimY = c.doughFrame() == 1 ? y - c.dragOffsetY() : y;
        double spot = numberOf(
            t, call(t, me, gamelib::members::Cookie::getNearestOvenSpot, { number(t, x), number(t, aimY) }));
        if (tutorial && spot > -1)
            spot = 7;
        const bool inOven = spot >= 0 && spot < 10;
        if (inOven
            && call(t, bake, gamelib::members::BakeScreen::isOvenFree, { number(t, spot) }) == kTrueAtom) {
            dragPlay(self, "droptopping.wav");
            dragToOven(self, me, spot);
            placed = true;
        } else if (inOven && c.ovenSpotIndex() > -1) {
            const Atom other
                = call(t, bake, gamelib::members::BakeScreen::getCookieAtSpot, { number(t, spot) });
            if (!atomIsNullOrUndefined(other)) {
                call(t, bake, gamelib::members::BakeScreen::updateOvenGauge,
                    { get(t, other, gamelib::members::Cookie::ovenSpotIndex), kFalseAtom, number(t, 0) });
                dragPlay(self, "droptopping.wav");
                if (isTrue(t, other, gamelib::members::Cookie::isTimerActivated)) {
                    call(t, bake, gamelib::members::BakeScreen::stopAlarm,
                        { get(t, other, gamelib::members::Cookie::ovenSpotIndex) });
                    setFlag(t, other, gamelib::members::Cookie::isTimerActivated, false);
                }
                dragToOven(self, other, c.ovenSpotIndex());
                dragToOven(self, me, spot);
                placed = true;
            }
        }
    }
    if (!placed) {
        // Dropped nowhere it falls back.
        dragFallBack(self, x, y);
        return;
    }
    // Off a plate it forgets the plate.
    if (!c.isOnPlate()) {
        c.setFoodOrder(nullptr);
        c.setWasOnPlate(false);
        dragSay(self, "[Clear refs to previous plate]");
    }
}

} // namespace tvmplus
