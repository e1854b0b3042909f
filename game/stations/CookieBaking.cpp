// game/stations/CookieBaking.cpp: a cookie's cooking and motion on the bake
// station: cook units and the doneness picture with its hop, the alarm at
// the target time, the per-frame easing of each state (dragged, falling in
// the trash, on a plate, in the oven, waiting), and its moves into an oven
// spot, onto a plate and off it again.
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace cookiebaking {

// The hop of a new doneness frame: how the scales squash (frames 3..11).
struct Hop {
    double scaleX;
    double scaleY;
};
constexpr Hop kHops[] = { { 0.93, 0.95 }, { 0.94, 0.97 }, { 0.94, 0.96 }, { 0.94, 0.97 }, { 0.96, 0.97 },
    { 0.95, 0.97 }, { 0.96, 0.98 }, { 0.98, 0.98 }, { 0.98, 0.98 } };

// Resting places on a plate by cookie count and index (plate coordinates).
struct PlatePlace {
    int count;
    int index; // -1: any index
    double x, y, rotation;
};
constexpr PlatePlace kPlatePlaces[] = { { 1, -1, 153, 57, 0 }, { 2, 0, 118, 58, 0 }, { 2, 1, 190, 56, 10 },
    { 3, 0, 85, 60, 0 }, { 3, 1, 219, 60, 0 }, { 3, 2, 150, 46, 0 } };

Atom bakingStation(ScriptObject* self)
{
    return cookieModuleField(self, gamelib::members::GameModule::bakeScreen);
}

double bakingCell(Toplevel* t, ArrayObject* list, double index)
{
    return game::cellNumber(t, list, index);
}

void bakingToTop(Toplevel* t, Atom clip)
{
    const Atom parent = get(t, clip, "parent");
    if (atomIsNullOrUndefined(parent))
        return;
    call(t, parent, "setChildIndex", { clip, number(t, numberAt(t, parent, "numChildren") - 1) });
}

// Each of x, y and rotation moves half of its way; all three land once
// within 1 of their targets.
void easeOntoPlate(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const double target[] = { c.plateTargetX(), c.plateTargetY(), c.plateTargetRotation() };
    const char* names[] = { "x", "y", "rotation" };
    double now[3];
    bool settled = true;
    for (int i = 0; i < 3; ++i) {
        now[i] = numberAt(t, clip, names[i]);
        settled = settled && now[i] == target[i];
    }
    if (settled)
        return;
    bool close = true;
    for (int i = 0; i < 3; ++i) {
        now[i] += (target[i] - now[i]) * 0.5;
        close = close && std::fabs(target[i] - now[i]) <= 1;
    }
    for (int i = 0; i < 3; ++i)
        setNumber(t, clip, names[i], close ? target[i] : now[i]);
}

void easeIntoOven(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const double d = c.isReturning() ? 2 : 12;
    const double x = numberAt(t, clip, "x") + (c.ovenSpotTargetX() - numberAt(t, clip, "x")) / d;
    const double y = numberAt(t, clip, "y") + (c.ovenSpotTargetY() - numberAt(t, clip, "y")) / d;
    const double s = c.ovenSpotTargetScale() * c.percentScore() / 100;
    setNumber(t, clip, "x", x);
    setNumber(t, clip, "y", y);
    setNumber(t, clip, "scaleX", numberAt(t, clip, "scaleX") + (s - numberAt(t, clip, "scaleX")) / d);
    setNumber(t, clip, "scaleY", numberAt(t, clip, "scaleY") + (s - numberAt(t, clip, "scaleY")) / d);
    if (c.isReturning() && std::fabs(c.ovenSpotTargetX() - x) <= 1
        && std::fabs(c.ovenSpotTargetY() - y) <= 1) {
        setNumber(t, clip, "x", c.ovenSpotTargetX());
        setNumber(t, clip, "y", c.ovenSpotTargetY());
        setNumber(t, clip, "scaleX", s);
        setNumber(t, clip, "scaleY", s);
        c.setIsReturning(false);
    }
}

// While dragged the cookie grows from the oven's back row to its front,
// and takes the queue's size outside the oven.
void easeWhileDragged(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const double x = numberAt(t, clip, "x");
    const double y = numberAt(t, clip, "y");
    double target = c.doughQueueScale();
    if (c.ovenBoundsLeft() < x && x < c.ovenBoundsRight() && c.ovenBoundsTop() < y
        && y < c.ovenBoundsBottom()) {
        double along = (y - c.ovenScaleBoundsTop()) / (c.ovenScaleBoundsBottom() - c.ovenScaleBoundsTop());
        along = std::fmin(1, std::fmax(0, along));
        target = c.ovenScaleBoundsMin() + along * (c.ovenScaleBoundsMax() - c.ovenScaleBoundsMin());
    }
    const double scale
        = numberAt(t, clip, "scaleX") + (target * c.percentScore() / 100 - numberAt(t, clip, "scaleX")) * 0.5;
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
}

} // namespace cookiebaking

using namespace cookiebaking;

void Cookie_cookCookie(ScriptObject* self, double p_amount, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    if (!c.isCooking() || c.isDragging() || c.isReturning() || c.isTrashing())
        return;
    const Atom me = self->toAtom();
    // The cookie bakes a little more and its gauge follows.
    c.setCookTime(c.cookTime() + p_amount);
    call(t, me, gamelib::members::Cookie::updateCookieGraphic);
    call(t, bakingStation(self), gamelib::members::BakeScreen::updateOvenGauge,
        { number(t, c.ovenSpotIndex()), kTrueAtom, number(t, c.cookTime()) });
    call(t, me, gamelib::members::Cookie::checkCookieTimer);
    // The lesson's step once it is baked.
    const Atom module = cookieModule(self);
    if (isTrue(t, module, gamelib::members::GameModule::training) && c.cookTime() >= targetCookTime(t)) {
        BodyScope s(env);
        game::call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 17) });
    }
}

void Cookie_updateCookieGraphic(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    if (!c.didStartCooking() || c.isDragging() || c.isReturning())
        return;
    const double frame = donenessFrame(c.cookTime(), maxCookTime(t));
    if (frame == c.doughFrame())
        return;
    for (MovieClipObject* art : { c.doughClip(), c.mixClip() })
        if (art)
            call(t, art->toAtom(), "gotoAndStop", { number(t, frame) });
    c.setDoughFrame(frame);
    // The hop plays only where it is seen.
    if (!isText(get(t, cookieModuleField(self, gamelib::members::GameModule::hud),
                    gamelib::members::GameHUD::currentStation),
            "bake")
        || frame < 3 || frame > 11)
        return;
    const Atom clip = atomOf(c.clip());
    if (atomIsNullOrUndefined(clip))
        return;
    const Hop& hop = kHops[int(frame) - 3];
    const double scaleY = numberAt(t, clip, "scaleY");
    setNumber(t, clip, "y", numberAt(t, clip, "y") - (frame <= 9 ? 2 : 1) * scaleY);
    setNumber(t, clip, "scaleX", numberAt(t, clip, "scaleX") * hop.scaleX);
    setNumber(t, clip, "scaleY", scaleY * hop.scaleY);
}

void Cookie_checkCookieTimer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    if (c.cookTime() < targetCookTime(t) || c.isTimerActivated())
        return;
    call(t, bakingStation(self), gamelib::members::BakeScreen::soundAlarm, { number(t, c.ovenSpotIndex()) });
    c.setIsTimerActivated(true);
}

void Cookie_updateOnBakeScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const Atom clip = atomOf(c.clip());
    if (atomIsNullOrUndefined(clip))
        return;
    if (c.isDragging()) {
        easeWhileDragged(self, clip);
    } else if (c.isTrashing()) {
        const double y = numberAt(t, clip, "y") + (c.trashOffscreenY() - numberAt(t, clip, "y")) * 0.5;
        setNumber(t, clip, "y", y);
        const Atom bake = bakingStation(self);
        if (std::fabs(c.trashOffscreenY() - y) <= 1.1 && !atomIsNullOrUndefined(bake))
            call(t, bake, gamelib::members::BakeScreen::trashCookie, { self->toAtom() });
    } else if (c.isOnPlate()) {
        easeOntoPlate(self, clip);
    } else if (c.isCooking()) {
        easeIntoOven(self, clip);
    } else if (c.isWaiting()) {
        const double x = numberAt(t, clip, "x");
        setNumber(t, clip, "x", x + (c.doughQueueTargetX() + c.doughQueueOffsetX() - x) * 0.5);
        setNumber(t, clip, "y", numberAt(t, clip, "y") + (c.doughQueueY() - numberAt(t, clip, "y")) * 0.5);
        const double scale = numberAt(t, clip, "scaleX")
            + (c.doughQueueScale() * c.percentScore() / 100 - numberAt(t, clip, "scaleX")) * 0.5;
        setNumber(t, clip, "scaleX", scale);
        setNumber(t, clip, "scaleY", scale);
    }
}

// The nearest spot; the lower one on a tie (only a strictly nearer spot
// replaces the best so far).
double Cookie_getNearestOvenSpot(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    double best = 9999;
    double found = -1;
    const double count = game::lengthOf(c.ovenCoordsX());
    for (double i = 0; i < count; ++i) {
        const double distance
            = std::hypot(p_x - bakingCell(t, c.ovenCoordsX(), i), p_y - bakingCell(t, c.ovenCoordsY(), i));
        if (distance < best) {
            best = distance;
            found = i;
        }
    }
    return found;
}

void Cookie_moveToOven(ScriptObject* self, double p_spot, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const Atom me = self->toAtom();
    // The cookie takes its oven spot.
    game::guarded([&] {
        c.setOvenSpotIndex(p_spot);
        c.setOvenSpotTargetX(bakingCell(t, c.ovenCoordsX(), p_spot));
        c.setOvenSpotTargetY(bakingCell(t, c.ovenCoordsY(), p_spot));
        c.setOvenSpotTargetScale(bakingCell(t, c.ovenScale(), p_spot));
        c.setIsCooking(true);
        c.setIsReturning(true);
        if (c.clip())
            bakingToTop(t, c.clip()->toAtom());
    });
    c.setDidStartCooking(true);
    // It leaves the waiting queue.
    if (c.isWaiting()) {
        call(t, bakingStation(self), gamelib::members::BakeScreen::removeFromWaitingCookies,
            { me, kTrueAtom, kFalseAtom });
        c.setIsWaiting(false);
    }
    // The boost lesson, the first time a boosted column is used.
    BodyScope s(env);
    const Atom user = cookieModuleField(self, gamelib::members::GameModule::userData);
    const double column = std::fmod(p_spot, c.ovenSpotsPerRow());
    if (call(t, user, gamelib::members::UserData::hasTrained, { textAtom(t, "boost") }) != kTrueAtom
        && call(t, user, gamelib::members::UserData::hasBonus,
               { game::join(t, { textAtom(t, "boost"), number(t, column) })->toAtom() })
            == kTrueAtom)
        game::call(t, cookieModuleField(self, gamelib::members::GameModule::hud),
            gamelib::members::any::showContextTraining, { textAtom(t, "boost") });
    game::call(t, cookieModule(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 16) });
}

void Cookie_moveToPlate(
    ScriptObject* self, double p_indexOnPlate, double p_cookieCount, ScriptObject* p_order, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    // The cookie is on the order's plate.
    c.setIsOnPlate(true);
    c.setWasOnPlate(true);
    c.setFoodOrder(p_order);
    // Its oven spot is freed.
    if (c.isCooking() && c.ovenSpotIndex() > -1)
        call(t, bakingStation(self), gamelib::members::BakeScreen::updateOvenGauge,
            { number(t, c.ovenSpotIndex()), kFalseAtom, number(t, 0) });
    c.setIsCooking(false);
    c.setOvenSpotIndex(-1);
    const Atom clip = atomOf(c.clip());
    if (atomIsNullOrUndefined(clip) || !p_order)
        return;
    // It shrinks to the plate's scale.
    const double scale = c.plateScale() * c.percentScore() / 100;
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
    // Into the plate's own coordinates (it is shown at the queue's scale).
    const Atom orderClip = get(t, p_order->toAtom(), gamelib::members::OrderScreen::clip);
    setNumber(t, clip, "x", (numberAt(t, clip, "x") - numberAt(t, orderClip, "x")) / c.doughQueueScale());
    setNumber(t, clip, "y", (numberAt(t, clip, "y") - numberAt(t, orderClip, "y")) / c.doughQueueScale());
    // It joins the plate's toppings.
    const Atom holder = get(t, p_order->toAtom(), gamelib::members::FoodOrder::toppingHolder);
    if (!isChildOf(t, clip, holder))
        call(t, holder, "addChild", { clip });
    call(t, self->toAtom(), gamelib::members::Cookie::setPositionOnPlate,
        { number(t, p_indexOnPlate), number(t, p_cookieCount), kTrueAtom });
}

void Cookie_removeFromPlate(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const Atom clip = atomOf(c.clip());
    // Off the plate it grows back to the queue's scale.
    c.setIsOnPlate(false);
    const double scale = c.doughQueueScale() * c.percentScore() / 100;
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
    // Out of the plate's coordinates.
    const Atom order = atomOf(c.foodOrder());
    if (!atomIsNullOrUndefined(order))
        game::guarded(
            [&] {
                const Atom orderClip = get(t, order, gamelib::members::OrderScreen::clip);
                setNumber(t, clip, "x",
                    numberAt(t, orderClip, "x") + numberAt(t, clip, "x") * numberAt(t, orderClip, "scaleX"));
                setNumber(t, clip, "y",
                    numberAt(t, orderClip, "y") + numberAt(t, clip, "y") * numberAt(t, orderClip, "scaleY"));
            },
            [&](const ScriptException& e) {
                trace(t,
                    { textAtom(t, "Error positioning when pulling out of plate: "),
                        game::errorMessage(t, e) });
            });
    // Upright, back in its container.
    setNumber(t, clip, "rotation", 0);
    const Atom container = atomOf(c.container());
    if (!atomIsNullOrUndefined(container) && !isChildOf(t, clip, container))
        call(t, container, "addChild", { clip });
    // The station keeps counting and tidying it while it is dragged.
    call(t, get(t, bakingStation(self), gamelib::members::BakeScreen::cookingCookies), "push",
        { self->toAtom() });
    // The order no longer holds it.
    if (!atomIsNullOrUndefined(order))
        call(t, order, gamelib::members::FoodOrder::removeCookie, { self->toAtom() });
    trace(t, { textAtom(t, "[Remove cookie from plate]") });
}

void Cookie_setPositionOnPlate(
    ScriptObject* self, double p_indexOnPlate, double p_cookieCount, bool p_keepY, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    for (const PlatePlace& place : kPlatePlaces)
        if (place.count == p_cookieCount && (place.index == -1 || place.index == p_indexOnPlate)) {
            c.setPlateTargetX(place.x);
            c.setPlateTargetY(place.y);
            c.setPlateTargetRotation(place.rotation);
            break;
        }
    // The middle cookie of three drops onto the other two.
    if (p_indexOnPlate == 2 && !p_keepY && c.clip())
        setNumber(t, c.clip()->toAtom(), "y", c.plateTargetY() - 7);
}

} // namespace tvmplus
