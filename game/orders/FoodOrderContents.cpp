// game/orders/FoodOrderContents.cpp: what goes onto the plate and what is
// read back from it: cookies laid left to right in one of three slots,
// darids and their overlaps, placed pieces turned by the darid under them,
// the poured toppings, the day-2 closer's three-cookie rule with its hints,
// and the names serving compares with the order.
#include "game/orders/FoodOrderParts.h"
#include "gen/game/GameMembers.h"

#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

namespace foodcontents {

using namespace foodorder;
using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// A darid's radius on the plate: 47 pixels at full size.
constexpr double kFullDaridRadius = 47;
// Two darids closer than their radii less this much overlap.
constexpr double kOverlapAllowance = 26;
// A piece at a darid's edge turns this far, in degrees.
constexpr double kEdgeTurn = -30;
// The cookies' x on a plate of three: slot 0, 1 and 2.
constexpr double kThreeSlotsX[] = { 85, 150, 219 };

double radiusOf(Toplevel* t, Atom darid)
{
    return numberOf(t, darid, gamelib::members::any::percentScore) / 100 * kFullDaridRadius;
}

// The script's Math.round: halves go up.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

Atom hudOf(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::hud);
}

// The hint on show.
bool hintShowing(ScriptObject* self, std::string_view name)
{
    return isText(self->toplevel(),
        get(self->toplevel(), hudOf(self), gamelib::members::any::whichContextTraining), name);
}

bool hasTrained(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::userData),
               gamelib::members::UserData::hasTrained, { textAtom(t, name) })
        == kTrueAtom;
}

// The hint is learnt and taken off.
void markTrained(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, moduleField(self, gamelib::members::GameModule::userData), gamelib::members::UserData::setTrained,
        { textAtom(t, name) });
    call(t, hudOf(self), gamelib::members::any::removeContextTraining, { kNullAtom });
}

// Day 2's last customer of the day: every one of the lineup has come.
bool closerCondition(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom customers = moduleField(self, gamelib::members::GameModule::customerManager);
    if (atomIsNullOrUndefined(customers))
        return false;
    const bool closer
        = t->core()->equals(get(t, customers, gamelib::members::CustomerManager::totalCustomers),
              get(t, get(t, customers, gamelib::members::CustomerManager::customerLineup), "length"))
        == kTrueAtom;
    return closer
        && numberOf(t, moduleField(self, gamelib::members::GameModule::userData),
               gamelib::members::UserData::currentDay)
        == 2;
}

bool isLongDrop(Toplevel* t, Atom name)
{
    return call(
               t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::any::isLongDrop, { name })
        == kTrueAtom;
}

bool holdsName(ArrayObject* list, Atom name)
{
    if (!atomIsString(name))
        return false;
    const uint32_t length = list->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(atomPointer<String>(name)))
            return true;
    }
    return false;
}

// The slot of a cookie on a plate of three: the one its x is strictly
// nearest to, else 2.
uint32_t slotOf(double x)
{
    const double d0 = std::abs(x - kThreeSlotsX[0]);
    const double d1 = std::abs(x - kThreeSlotsX[1]);
    const double d2 = std::abs(x - kThreeSlotsX[2]);
    if (d0 < d1 && d0 < d2)
        return 0;
    if (d1 < d0 && d1 < d2)
        return 1;
    return 2;
}

// "closerarrangeplate": the three cookies must sit where the hanger
// ticket's order has them.
void checkArrangement(ScriptObject* self, Atom cookies)
{
    Toplevel* t = self->toplevel();
    const Atom ticket = get(t, moduleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::hangerTicket);
    const uint32_t count = countOf(t, cookies);
    if (atomIsNullOrUndefined(ticket) || count != 3) {
        game::logDebug(t,
            game::join(t,
                { textAtom(t, "NO GOOD -- only "), number(t, count),
                    textAtom(t, " cookies on this plate.") }));
        return;
    }
    const Atom order = get(t, ticket, gamelib::members::Ticket::orderData);
    for (uint32_t j = 0; j < 3; ++j) {
        const Atom cookie = game::elementAt(t, cookies, j);
        const uint32_t v = slotOf(numberOf(t, cookie, gamelib::members::Cookie::plateTargetX));
        const Atom dough = game::elementAt(t, get(t, order, gamelib::members::any::cookies), v);
        const Atom mixable = game::elementAt(t, get(t, order, gamelib::members::CustomerOrder::mixables), v);
        const Atom type = get(t, cookie, "type");
        const Atom mixType = get(t, cookie, gamelib::members::Cookie::mixType);
        if (t->core()->equals(type, dough) != kTrueAtom || t->core()->equals(mixType, mixable) != kTrueAtom) {
            game::logDebug(t,
                game::join(t,
                    { textAtom(t, "NO GOOD -- Cookie "), number(t, j), textAtom(t, " as cookie index "),
                        number(t, v), textAtom(t, ": "), type, textAtom(t, " w "), mixType,
                        textAtom(t, " != "), dough, textAtom(t, " w "), mixable }));
            return;
        }
    }
    markTrained(self, "closerarrangeplate");
}

// The closer's plate hints, as each cookie arrives.
void closerPlateHints(BodyScope& s, ScriptObject* self, Atom cookies)
{
    Toplevel* t = s.toplevel();
    if (!closerCondition(self))
        return;
    if (!hasTrained(self, "closerplate") && !hintShowing(self, "closerplate")) {
        game::call(
            t, hudOf(self), gamelib::members::any::showContextTraining, { textAtom(t, "closerplate") });
        return;
    }
    if (hintShowing(self, "closerplate") && countOf(t, cookies) == 3) {
        markTrained(self, "closerplate");
        call(t, moduleOf(self), gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
        return;
    }
    if (hintShowing(self, "closerarrangeplate"))
        checkArrangement(self, cookies);
}

// Names from the plate into valid (wanted) or extras; a repeat goes into
// valid again only where repeats count (cookies and darids).
struct NameSort {
    Toplevel* t;
    ArrayObject* wanted;
    ArrayObject* valid;
    ArrayObject* extras;

    void take(Atom name, bool repeatsCount)
    {
        if (atomIsNullOrUndefined(name))
            return;
        if (holdsName(wanted, name)) {
            if (repeatsCount || !holdsName(valid, name))
                valid->push(name);
        } else if (!holdsName(extras, name)) {
            extras->push(name);
        }
    }
};

} // namespace foodcontents

// Slot -1 puts the cookie first (a plate of two turned round first), 1 in
// the middle (last on a plate of fewer than two), anything else last.
void FoodOrder_addCookie(ScriptObject* self, ScriptObject* p_cookie, double p_slot, double, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    const Atom cookies = foodorder::atomOf(slots.cookies());
    const Atom cookie = foodorder::atomOf(p_cookie);
    // The cookie goes into its slot, or first when no slot is given.
    const uint32_t before = game::lengthOf(t, cookies);
    uint32_t k = 0;
    if (p_slot == -1) {
        if (before == 2)
            game::call(t, cookies, "reverse");
        game::call(t, cookies, "unshift", { cookie });
    } else if (p_slot == 1 && before >= 2) {
        game::call(t, cookies, "splice", { game::number(t, 1), game::number(t, 0), cookie });
        k = 1;
    } else {
        game::call(t, cookies, "push", { cookie });
        k = before;
    }
    const uint32_t count = game::lengthOf(t, cookies);
    // The cookie goes onto the plate and the others make room.
    game::call(t, cookie, gamelib::members::Cookie::moveToPlate,
        { game::number(t, k), game::number(t, count), self->toAtom() });
    foodorder::forEachPresent(t, cookies, [&](Atom other, uint32_t i) {
        if (other != cookie)
            game::call(t, other, gamelib::members::Cookie::setPositionOnPlate,
                { game::number(t, i), game::number(t, count), kFalseAtom });
    });
    // A cookie put before others goes under them.
    if (k + 1 < count) {
        uint32_t m = 0;
        foodorder::forEachPresent(t, cookies, [&](Atom each, uint32_t) {
            const Atom clip = game::get(t, each, gamelib::members::any::clip);
            const Atom parent = atomIsNullOrUndefined(clip) ? kNullAtom : game::get(t, clip, "parent");
            if (atomIsNullOrUndefined(parent))
                return;
            game::call(t, parent, "setChildIndex", { clip, game::number(t, m) });
            ++m;
        });
    }
    // With a cookie on the plate the finish button shows.
    if (count > 0)
        game::call(t, foodorder::moduleField(self, gamelib::members::GameModule::bakeScreen),
            gamelib::members::BakeScreen::showFinishButton, { game::number(t, slots.bakePosition()) });
    foodcontents::closerPlateHints(s, self, cookies);
}

void FoodOrder_removeCookie(ScriptObject* self, ScriptObject* p_cookie, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    const Atom cookies = foodorder::atomOf(slots.cookies());
    const double i
        = t->core()->atomToNumber(game::call(t, cookies, "indexOf", { foodorder::atomOf(p_cookie) }));
    if (i >= 0)
        game::call(t, cookies, "splice", { game::number(t, i), game::number(t, 1) });
    // The first of three gone: the last moves to the front, on top.
    if (i == 0 && game::lengthOf(t, cookies) == 2) {
        game::call(t, cookies, "reverse");
        const Atom clip = game::get(t, game::elementAt(t, cookies, 1), gamelib::members::any::clip);
        const Atom parent = atomIsNullOrUndefined(clip) ? kNullAtom : game::get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            game::call(t, parent, "setChildIndex",
                { clip, game::number(t, foodorder::numberOf(t, parent, "numChildren") - 1) });
    }
    const uint32_t count = game::lengthOf(t, cookies);
    foodorder::forEachPresent(t, cookies, [&](Atom each, uint32_t j) {
        game::call(t, each, gamelib::members::Cookie::setPositionOnPlate,
            { game::number(t, j), game::number(t, count), kFalseAtom });
    });
    if (count == 0)
        game::call(t, foodorder::moduleField(self, gamelib::members::GameModule::bakeScreen),
            gamelib::members::BakeScreen::hideFinishButton, { game::number(t, slots.bakePosition()) });
}

double FoodOrder_getCookieAmount(ScriptObject* self, MethodEnv*)
{
    const Atom cookies = foodorder::atomOf(foodorder::Slots(self).cookies());
    return atomIsNullOrUndefined(cookies) ? 1 : game::lengthOf(self->toplevel(), cookies);
}

// Not while a cookie is dragged, nor, for day 2's closer, with fewer than three.
bool FoodOrder_canLeaveBakeScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    const Atom cookies = foodorder::atomOf(foodorder::Slots(self).cookies());
    if (atomIsNullOrUndefined(cookies))
        return true;
    bool result = true;
    for (uint32_t i = game::lengthOf(t, cookies); i-- > 0;) {
        const Atom cookie = game::elementAt(t, cookies, i);
        if (!atomIsNullOrUndefined(cookie) && game::get(t, cookie, "isDragging") == kTrueAtom)
            result = false;
    }
    if (foodcontents::closerCondition(self) && game::lengthOf(t, cookies) <= 2) {
        game::logDebug(t, game::text(t, "NEED ALL THREE COOKIES FOR CLOSER ON DAY 2."));
        return false;
    }
    return result;
}

void FoodOrder_addIceCreamDarid(
    ScriptObject* self, String* p_flavour, double p_x, double p_y, double p_percent, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // Into the plate's own coordinates.
    const Atom clip = foodorder::atomOf(slots.clip());
    const double lx = foodcontents::roundHalfUp(
        (p_x - foodorder::numberOf(t, clip, "x")) / foodorder::numberOf(t, clip, "scaleX"));
    const double ly = foodcontents::roundHalfUp(
        (p_y - foodorder::numberOf(t, clip, "y")) / foodorder::numberOf(t, clip, "scaleY"));
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "ADD ICE CREAM DARID AT "), game::number(t, lx), game::textAtom(t, ", "),
                game::number(t, ly) }));
    // The scoop goes onto the order.
    const Atom darid = game::construct(t, "verodIred.models.IceCream",
        { foodorder::moduleOf(self), self->toAtom(), p_flavour ? p_flavour->toAtom() : kNullAtom,
            foodorder::atomOf(slots.toppingHolder()), game::number(t, lx), game::number(t, ly),
            game::number(t, p_percent) });
    game::call(t, foodorder::atomOf(slots.scoops()), "push", { darid });
    // Three scoops close together end the closer's hint.
    if (foodcontents::hintShowing(self, "closerscoopdrop")) {
        if (game::lengthOf(t, foodorder::atomOf(slots.scoops())) >= 3)
            game::call(t, foodorder::moduleField(self, gamelib::members::GameModule::userData),
                gamelib::members::UserData::setTrained, { game::textAtom(t, "closerscoopdrop") });
        game::call(t, foodcontents::hudOf(self), gamelib::members::any::removeContextTraining, { kNullAtom });
    }
    game::call(t, foodorder::moduleOf(self), gamelib::members::GameModule::finishTrainingStep,
        { game::number(t, 23) });
}

double FoodOrder_getOverlappingIceCreamScoops(
    ScriptObject* self, ScriptObject* p_scoop, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom scoops = foodorder::atomOf(foodorder::Slots(self).scoops());
    if (!p_scoop || atomIsNullOrUndefined(scoops))
        return 0;
    const double own = foodcontents::radiusOf(t, p_scoop->toAtom());
    double overlapping = 0;
    foodorder::forEachPresent(t, scoops, [&](Atom other, uint32_t) {
        if (other == p_scoop->toAtom())
            return;
        const double dx = foodorder::numberOf(t, other, gamelib::members::any::targetX) - p_x;
        const double dy = foodorder::numberOf(t, other, gamelib::members::any::targetY) - p_y;
        if (std::sqrt(dx * dx + dy * dy)
            < own + foodcontents::radiusOf(t, other) - foodcontents::kOverlapAllowance)
            ++overlapping;
    });
    return overlapping;
}

// The darid nearest in x whose half-width covers x turns the piece: up to
// 30 degrees either way at its edges, none at its centre.
double FoodOrder_getPlaceableTargetRotation(ScriptObject* self, double p_x, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    double best = 99999;
    double offset = 0;
    double radius = 0;
    bool found = false;
    foodorder::forEachPresent(
        t, foodorder::atomOf(foodorder::Slots(self).scoops()), [&](Atom darid, uint32_t) {
            const double d = foodorder::numberOf(t, darid, gamelib::members::any::targetX) - p_x;
            const double r = foodcontents::radiusOf(t, darid);
            if (std::abs(d) <= r && std::abs(d) < best) {
                best = std::abs(d);
                offset = d;
                radius = r;
                found = true;
            }
        });
    return found ? offset / radius * foodcontents::kEdgeTurn : 0;
}

void FoodOrder_addPlaceableTopping(ScriptObject* self, ScriptObject* p_placeable, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    const Atom placeables = foodorder::atomOf(foodorder::Slots(self).placeables());
    game::call(t, placeables, "push", { foodorder::atomOf(p_placeable) });
    if (foodcontents::hintShowing(self, "multidrop") && game::lengthOf(t, placeables) == 3)
        foodcontents::markTrained(self, "multidrop");
}

ArrayObject* FoodOrder_getPlaceablesTypes(ScriptObject* self, bool p_withLongDrops, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* types = game::texts(t, {});
    foodorder::forEachPresent(
        t, foodorder::atomOf(foodorder::Slots(self).placeables()), [&](Atom piece, uint32_t) {
            const Atom type = game::get(t, piece, "type");
            if (p_withLongDrops || !foodcontents::isLongDrop(t, type))
                types->push(type);
        });
    return types;
}

double FoodOrder_getPlaceableTotal(ScriptObject* self, bool p_withLongDrops, MethodEnv* env)
{
    return FoodOrder_getPlaceablesTypes(self, p_withLongDrops, env)->getLength();
}

ArrayObject* FoodOrder_getIceCreamTypes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* types = game::texts(t, {});
    const Atom scoops = foodorder::atomOf(foodorder::Slots(self).scoops());
    const uint32_t count = foodorder::countOf(t, scoops);
    for (uint32_t i = 0; i < count; ++i)
        types->push(game::get(t, game::elementAt(t, scoops, i), "type"));
    return types;
}

// The poured toppings begin: the cookies and darids are drawn into the
// topping's picture and their own clips let go; the ticket holder comes in.
void FoodOrder_prepareForTopping(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    slots.setIsTopping(true);
    const Atom topping = game::construct(t, "verodIred.models.SundaeTopping",
        { foodorder::moduleOf(self), self->toAtom(), foodorder::atomOf(slots.toppingHolder()) });
    slots.setTopping(game::objectOf(topping));
    const Atom clip = foodorder::atomOf(slots.clip());
    game::set(t, clip, "mouseEnabled", kFalseAtom);
    game::set(t, clip, "mouseChildren", kFalseAtom);
    game::call(t, topping, gamelib::members::SundaeTopping::renderCookiesAndScoops);
    for (const Atom list : { foodorder::atomOf(slots.cookies()), foodorder::atomOf(slots.scoops()) })
        foodorder::forEachPresent(t, list, [&](Atom each, uint32_t) {
            foodorder::removeFromParent(t, game::get(t, each, gamelib::members::any::clip));
        });
    game::call(t, self->toAtom(), gamelib::members::FoodOrder::addTicketHolder);
}

bool FoodOrder_isPouring(ScriptObject* self, MethodEnv*)
{
    ScriptObject* topping = foodorder::Slots(self).topping();
    return topping
        && game::get(self->toplevel(), topping->toAtom(), gamelib::members::any::isPouring) == kTrueAtom;
}

void FoodOrder_stopPouring(ScriptObject* self, MethodEnv* env)
{
    if (FoodOrder_isPouring(self, env))
        game::call(self->toplevel(), foodorder::Slots(self).topping()->toAtom(),
            gamelib::members::any::stopPouring, { kFalseAtom });
}

// What the plate holds that the order's steps want, or (extras) what they
// do not: cookies and darids count each time, pieces and layers once.
ArrayObject* FoodOrder_getToppingNames(ScriptObject* self, ArrayObject* p_steps, bool p_extras, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorder::Slots slots(self);
    // Every topping name the order's steps want.
    ArrayObject* wanted = game::texts(t, {});
    foodorder::forEachPresent(t, foodorder::atomOf(p_steps), [&](Atom step, uint32_t) {
        foodorder::forEachPresent(t, step, [&](Atom name, uint32_t) {
            if (!foodorder::isText(t, name, ""))
                wanted->push(name);
        });
    });
    // Each part of the food is sorted into wanted or extra.
    foodcontents::NameSort sort { t, wanted, game::texts(t, {}), game::texts(t, {}) };
    foodorder::forEachPresent(t, foodorder::atomOf(slots.cookies()), [&](Atom cookie, uint32_t) {
        sort.take(game::get(t, cookie, "type"), true);
        sort.take(game::get(t, cookie, gamelib::members::Cookie::mixType), true);
    });
    foodorder::forEachPresent(t, foodorder::atomOf(slots.scoops()),
        [&](Atom darid, uint32_t) { sort.take(game::get(t, darid, "type"), true); });
    foodorder::forEachPresent(t, foodorder::atomOf(slots.placeables()),
        [&](Atom piece, uint32_t) { sort.take(game::get(t, piece, "type"), false); });
    if (ScriptObject* topping = slots.topping()) {
        const Atom layers = game::get(t, topping->toAtom(), gamelib::members::SundaeTopping::layerTypes);
        const uint32_t count = foodorder::countOf(t, layers);
        for (uint32_t i = 0; i < count; ++i)
            sort.take(game::elementAt(t, layers, i), false);
    }
    game::logDebug(
        t, game::join(t, { game::textAtom(t, "Get valid toppings for order: "), sort.valid->toAtom() }));
    game::logDebug(t, game::join(t, { game::textAtom(t, "Extras: "), sort.extras->toAtom() }));
    // The wanted toppings, with the extras after them when asked.
    if (!p_extras)
        return sort.valid;
    return static_cast<ArrayObject*>(game::objectOf(game::call(t, sort.extras->toAtom(), "concat")));
}

} // namespace tvmplus
