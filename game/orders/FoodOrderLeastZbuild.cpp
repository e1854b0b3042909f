// game/orders/FoodOrderLeastZbuild.cpp: the least form of an order that the
// build station needs until the order's own bodies are written: its lists
// and clip, cookies laid on it (their baked look), its journey onto the
// build station and down for scooping, the darids it carries, and its slide
// into the trash. Nothing here is the order's full behaviour; the file goes
// when those bodies arrive (docs/waits.md).
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/FoodOrder.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;

namespace foodorderleast {

using Order = gamelib::FoodOrderSlotsAccess<>;

// Order-local x of the cookies by plate size: the plate's middle is 153.
constexpr double kCookieX[3][3] = { { 153, 0, 0 }, { 118, 188, 0 }, { 83, 153, 223 } };
constexpr double kCookieY = 44;
// Two darids overlap when their centres are closer than this.
constexpr double kOverlapX = 40;

// The cast is unchecked, so the value must hold a movie clip. The constructor passes it atoms it
// has just built as vexa.display.MovieClip.
MovieClipObject* clipOf(Atom value)
{
    return static_cast<MovieClipObject*>(game::objectOf(value));
}

// Gives the null atom when the order has no game module, as after FoodOrder_destroy has cleared
// it, or when the module's buildScreen is null or undefined. Callers therefore have one null test
// to make.
Atom stationOf(ScriptObject* self)
{
    MovieClipObject* module = Order(self).gameObj();
    if (!module)
        return kNullAtom;
    const Atom station = get(self->toplevel(), module->toAtom(), "buildScreen");
    return atomIsNullOrUndefined(station) ? kNullAtom : station;
}

// The row of kCookieX is chosen by how many children the plate has, so the whole plate is laid
// again after each addition. One cookie lies at x 153; when a second joins it, the first moves to
// 118 and the new one goes to 188.
void layCookies(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom plate = game::stations::atomOf(Order(self).plateClip());
    const uint32_t n = uint32_t(game::stations::numberAt(t, plate, "numChildren"));
    for (uint32_t i = 0; i < n && i < 3; ++i) {
        const Atom art = call(t, plate, "getChildAt", { number(t, i) });
        game::stations::setNumber(t, art, "x", kCookieX[n - 1][i]);
        game::stations::setNumber(t, art, "y", kCookieY);
    }
}

} // namespace foodorderleast

void FoodOrder_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    // The base constructor runs before any slot of this order is filled.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    o.setGameObj(p_gameObj);
    o.setCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    o.setScoops(game::objectOf(game::newVectorOf(t, "verodIred.models.IceCream")));
    o.setPlaceables(game::objectOf(game::newVectorOf(t, "verodIred.models.PlaceableTopping")));
    const Atom clip = construct(t, "vexa.display.MovieClip");
    o.setClip(foodorderleast::clipOf(clip));
    // With both flags off, neither the order's clip nor anything inside it takes mouse events.
    game::stations::setFlag(t, clip, "mouseEnabled", false);
    game::stations::setFlag(t, clip, "mouseChildren", false);
    // The plate's cookies, then the darids and the placed toppings over them.
    for (const auto setter : { &foodorderleast::Order::setPlateClip, &foodorderleast::Order::setToppingHolder,
             &foodorderleast::Order::setPlaceableHolder }) {
        const Atom holder = construct(t, "vexa.display.MovieClip");
        // Later children draw over earlier ones, so the order of the setters in the loop decides
        // the layering: plate, then topping holder, then placeable holder.
        call(t, clip, "addChild", { holder });
        (o.*setter)(foodorderleast::clipOf(holder));
    }
}

// The plate shows the cookie's baked look under the darids.
void FoodOrder_addCookie(ScriptObject* self, ScriptObject* p_cookie, double, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    if (!p_cookie)
        return;
    // The model goes into the cookies list and its picture onto the plate clip. The two are kept
    // in step here: the amount is counted from the list, the layout from the plate's children.
    call(t, game::stations::atomOf(o.cookies()), "push", { p_cookie->toAtom() });
    const Atom art = game::stations::libraryClip(t, get(t, p_cookie->toAtom(), "type"), false, false);
    call(t, art, "gotoAndStop", { number(t, 11) });
    call(t, game::stations::atomOf(o.plateClip()), "addChild", { art });
    // Must follow addChild, because the layout counts the plate's children to choose its row.
    foodorderleast::layCookies(self);
}

double FoodOrder_getCookieAmount(ScriptObject* self, MethodEnv*)
{
    return double(
        game::lengthOf(self->toplevel(), game::stations::atomOf(foodorderleast::Order(self).cookies())));
}

void FoodOrder_moveToBuildScreen(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    const Atom clip = game::stations::atomOf(o.clip());
    o.setIsOnBuild(true);
    game::stations::scaleBoth(t, clip, o.buildScale());
    // The clip is put at its target x at once; no sideways slide follows. Later updates move only
    // its height, unless the order is being trashed.
    game::stations::setNumber(t, clip, "x", o.buildTargetX());
    game::stations::setNumber(t, clip, "y", o.buildStartY());
    call(t, game::stations::atomOf(p_holder), "addChild", { clip });
    game::stations::playEffect(t, game::stations::atomOf(o.gameObj()), "trayslide.wav");
}

void FoodOrder_updateOnBuildScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    const Atom clip = game::stations::atomOf(o.clip());
    // Trashing takes over the whole update: it returns early, so the height no longer eases and
    // the darids are not updated during the slide.
    if (o.isTrashingBuild()) {
        game::stations::setNumber(t, clip, "x", game::stations::numberAt(t, clip, "x") - 40);
        // The tray moves 40 to the left on each update, for example from 100 to 60 to 20. Once it
        // is left of buildStartX the station is asked to remove the order.
        if (game::stations::numberAt(t, clip, "x") < o.buildStartX()) {
            const Atom station = foodorderleast::stationOf(self);
            if (!atomIsNullOrUndefined(station))
                call(t, station, "removeCurrentOrder", { kTrueAtom });
        }
        return;
    }
    const double y = o.isMovedForScooping() ? o.buildScoopingY() : o.buildStartY();
    const double next = game::stations::eased(game::stations::numberAt(t, clip, "y"), y, 0.5);
    // The last unit is snapped, so the clip comes to rest exactly on its target: with a target of
    // 200, an eased value of 199.4 is stored as 200.
    game::stations::setNumber(t, clip, "y", std::fabs(next - y) <= 1 ? y : next);
    // The list and its length are read afresh on each pass, so a change made by updateDarid is
    // seen at once.
    for (uint32_t i = 0; i < game::lengthOf(t, game::stations::atomOf(o.scoops())); ++i)
        call(t, game::elementAt(t, game::stations::atomOf(o.scoops()), i), "updateDarid");
}

void FoodOrder_movePlateForScooping(ScriptObject* self, MethodEnv*)
{
    // Just a switch: FoodOrder_updateOnBuildScreen sees it and eases the clip to buildScoopingY,
    // then back to buildStartY once it is cleared.
    foodorderleast::Order(self).setIsMovedForScooping(true);
}

void FoodOrder_returnPlateAfterScooping(ScriptObject* self, MethodEnv*)
{
    foodorderleast::Order(self).setIsMovedForScooping(false);
}

void FoodOrder_updateTicketHolderCoords(ScriptObject*, MethodEnv*)
{
}

// (x, y) comes in the build station holder's coordinates.
void FoodOrder_addIceCreamDarid(
    ScriptObject* self, String* p_flavour, double p_x, double p_y, double p_percent, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    const Atom holder = game::stations::atomOf(o.toppingHolder());
    const Atom parent = get(t, game::stations::atomOf(o.clip()), "parent");
    Atom point = construct(t, "vexa.geom.Point", { number(t, p_x), number(t, p_y) });
    // The point goes from the clip's parent to the stage and from there into the topping holder,
    // which allows for the clip's own place and scale. While the clip has no parent, the point is
    // used as it came.
    if (!atomIsNullOrUndefined(parent))
        point = call(t, holder, "globalToLocal", { call(t, parent, "localToGlobal", { point }) });
    const Atom darid = construct(t, "verodIred.models.IceCream",
        { game::stations::atomOf(o.gameObj()), self->toAtom(), game::stations::atomOf(p_flavour), holder,
            get(t, point, "x"), get(t, point, "y"), number(t, p_percent) });
    // From here on the darid is updated, counted for overlaps and destroyed through this list.
    call(t, game::stations::atomOf(o.scoops()), "push", { darid });
}

double FoodOrder_getOverlappingIceCreamScoops(
    ScriptObject* self, ScriptObject* p_scoop, double p_x, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom scoops = game::stations::atomOf(foodorderleast::Order(self).scoops());
    double n = 0;
    for (uint32_t i = 0; i < game::lengthOf(t, scoops); ++i) {
        const Atom other = game::elementAt(t, scoops, i);
        // Distance is measured along x alone, against each darid's targetX, and the scoop itself
        // is left out. For p_x 150, a darid aimed at 120 is 30 away and counts; one at 190 is
        // exactly 40 away and does not.
        if (other != game::stations::atomOf(p_scoop)
            && std::fabs(game::stations::numberAt(t, other, "targetX") - p_x) < foodorderleast::kOverlapX)
            ++n;
    }
    return n;
}

void FoodOrder_prepareForTopping(ScriptObject* self, MethodEnv*)
{
    foodorderleast::Order(self).setIsTopping(true);
}

bool FoodOrder_isPouring(ScriptObject*, MethodEnv*)
{
    return false;
}

void FoodOrder_moveToBuildTrash(ScriptObject* self, MethodEnv*)
{
    // The slide itself happens in FoodOrder_updateOnBuildScreen, which also has the station remove
    // the order at its end.
    foodorderleast::Order(self).setIsTrashingBuild(true);
}

void FoodOrder_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    foodorderleast::Order o(self);
    const Atom scoops = game::stations::atomOf(o.scoops());
    // The null test stands before the length, so an order without a scoops list goes straight on
    // to removing its clip.
    for (uint32_t i = 0; !atomIsNullOrUndefined(scoops) && i < game::lengthOf(t, scoops); ++i)
        call(t, game::elementAt(t, scoops, i), "destroy");
    game::stations::removeFromParent(t, game::stations::atomOf(o.clip()));
    o.setClip(nullptr);
    o.setGameObj(nullptr);
}

} // namespace tvmplus
