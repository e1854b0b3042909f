// game/orders/FoodOrderLeastZbake.cpp: the least plate the bake station
// needs until the food order's own bodies arrive: made empty, slid up into
// its place, cookies added and taken off in plate order, let go when no
// cookie of it is dragged, slid off towards the build station, destroyed.
// The day-2 closer hints of addCookie are left to the full form.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/FoodOrder.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace foodorderleast {

using LeastPlate = gamelib::FoodOrderSlotsAccess<>;

// A null object becomes the null atom, so callers can test the result with atomIsNullOrUndefined
// or pass it straight on as a script argument.
Atom leastAtom(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

double leastNumber(Toplevel* t, Atom object, std::string_view name)
{
    return t->core()->atomToNumber(get(t, object, name));
}

// Read from the slot on each call: it gives the null atom until construct has stored the module,
// and again once destroy has cleared it.
Atom leastModule(ScriptObject* self)
{
    MovieClipObject* module = LeastPlate(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// All three candidates go to the script's CoordUtility.getX, and the number it returns is used.
// The choice between them is not made here.
double leastLayoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, game::definition(t, "quillane.api.utils.CoordUtility"), "getX",
        { number(t, narrow), number(t, middle), number(t, wide) }));
}

// Does nothing for a null object or one without a parent, so destroy can hand over parts that were
// never put on show.
void leastUnparent(Toplevel* t, Atom object)
{
    if (atomIsNullOrUndefined(object))
        return;
    const Atom parent = get(t, object, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { object });
}

// One leastTween step by the divisor; lands once within 1 of the target.
double leastTween(double value, double target, double divisor)
{
    // The test is on the next value, not the current one. From 100 towards 0 by 4 this gives 75;
    // from 1.2 the next would be 0.9, so it gives 0. Without the landing the steps would only keep
    // shrinking, and the callers' comparisons with the target would go on asking for more.
    const double next = value + (target - value) / divisor;
    return std::fabs(target - next) <= 1 ? target : next;
}

void leastPlay(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, leastModule(self), "soundManager"), "playSound",
        { textAtom(t, name), kFalseAtom, number(t, -1), number(t, 0), number(t, 0), kFalseAtom });
}

// Calls the named method, without arguments, on each cookie present. The length is read again on
// each pass, so a call that shortens the list cannot send the loop past its end.
void leastEachCookie(ScriptObject* self, std::string_view method)
{
    Toplevel* t = self->toplevel();
    const Atom cookies = leastAtom(LeastPlate(self).cookies());
    for (uint32_t i = 0; i < game::lengthOf(t, cookies); ++i)
        if (const Atom cookie = game::elementAt(t, cookies, i); !atomIsNullOrUndefined(cookie))
            call(t, cookie, method);
}

// Tells the cookies their index and the shared total. addCookie leaves out the new cookie, which
// has just had both through moveToPlate; removeCookie passes the null atom, which leaves out none.
void leastRelay(ScriptObject* self, Atom except)
{
    Toplevel* t = self->toplevel();
    const Atom cookies = leastAtom(LeastPlate(self).cookies());
    const uint32_t count = game::lengthOf(t, cookies);
    for (uint32_t i = 0; i < count; ++i)
        if (const Atom cookie = game::elementAt(t, cookies, i);
            !atomIsNullOrUndefined(cookie) && cookie != except)
            call(t, cookie, "setPositionOnPlate", { number(t, i), number(t, count), kFalseAtom });
}

// The closer is the day's last customer, already in the lineup.
bool leastCloserDay2(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom module = leastModule(self);
    const Atom customers = get(t, module, "customerManager");
    // The null test has to come before the customer counts below are read.
    if (leastNumber(t, get(t, module, "userData"), "currentDay") != 2 || atomIsNullOrUndefined(customers))
        return false;
    // With a lineup of 6, this holds once totalCustomers is 6 and not while it is 5.
    return leastNumber(t, customers, "totalCustomers")
        == leastNumber(t, get(t, customers, "customerLineup"), "length");
}

} // namespace foodorderleast

using namespace foodorderleast;

void FoodOrder_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    // First values only: moveToBakeScreen replaces them with places chosen for the layout.
    constexpr double kPlaces[] = { 55, 224 };
    p.setBakePositionsX(game::numbers(t, kPlaces));
    p.setGameObj(p_gameObj);
    // Must follow setGameObj, because the set-up reads the off-screen distances from the module.
    call(t, self->toAtom(), "setupFoodOrder");
}

void FoodOrder_setupFoodOrder(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    const Atom clip = construct(t, "vexa.display.MovieClip");
    const Atom plate = construct(t, "bake_plates");
    set(t, plate, "scaleX", number(t, 1.5));
    set(t, plate, "scaleY", number(t, 1.5));
    call(t, plate, "gotoAndStop", { number(t, 1) });
    set(t, clip, "mouseEnabled", kFalseAtom);
    const Atom toppings = construct(t, "vexa.display.MovieClip");
    const Atom placeables = construct(t, "vexa.display.MovieClip");
    // The order of adding is the stacking order: plate at the bottom, toppings over it, placed
    // pieces on top.
    for (const Atom child : { plate, toppings, placeables })
        call(t, clip, "addChild", { child });
    p.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    p.setPlateClip(static_cast<MovieClipObject*>(game::objectOf(plate)));
    p.setToppingHolder(static_cast<MovieClipObject*>(game::objectOf(toppings)));
    p.setPlaceableHolder(static_cast<MovieClipObject*>(game::objectOf(placeables)));
    const Atom module = leastModule(self);
    // The off-screen distances are added to what the slots already hold, so a second run on the
    // same order would shift both places again.
    p.setBuildStartX(p.buildStartX() + leastNumber(t, module, "OFFSCREEN_LEFT"));
    p.setBuildLeaveTargetX(p.buildLeaveTargetX() + leastNumber(t, module, "OFFSCREEN_RIGHT"));
    // The lists start empty, not null, and the difference matters: getCookieAmount answers 0 for
    // an empty list but 1 for a null one.
    p.setCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    p.setScoops(game::objectOf(game::newVectorOf(t, "verodIred.models.IceCream")));
    p.setPlaceables(game::objectOf(game::newVectorOf(t, "verodIred.models.PlaceableTopping")));
}

void FoodOrder_moveToBakeScreen(ScriptObject* self, MovieClipObject* p_holder, double p_position, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    // This flag selects the arriving branch of updateOnBakeScreen, which does the waiting and the
    // slide; here the plate is only put at its start.
    p.setIsOnBake(true);
    // Position 0 lands on 55, 39 or 25 and position 1 on 224, 240 or 254, so the two places move
    // apart from the narrow layout to the wide one.
    const double places[] = { leastLayoutX(t, 55, 39, 25), leastLayoutX(t, 224, 240, 254) };
    p.setBakePositionsX(game::numbers(t, places));
    p.setBakePosition(p_position);
    p.setBakeTargetX(game::cellNumber(t, p.bakePositionsX(), p_position));
    const Atom clip = leastAtom(p.clip());
    set(t, clip, "x", number(t, p.bakeTargetX()));
    set(t, clip, "y", number(t, p.bakeStartY()));
    set(t, clip, "scaleX", number(t, p.bakeScale()));
    set(t, clip, "scaleY", number(t, p.bakeScale()));
    p.setContainer(p_holder);
    leastPlay(self, "trayslide.wav");
    if (p_holder)
        call(t, p_holder->toAtom(), "addChild", { clip });
}

// Advances the plate by one step per call. Plate size and cookies are handled first in either
// state; then the flags choose between arriving and leaving. With neither flag set, the clip
// itself stays where it is.
void FoodOrder_updateOnBakeScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    const Atom clip = leastAtom(p.clip());
    if (atomIsNullOrUndefined(clip))
        return;
    // 1: the plate grows or shrinks a frame at a time to its size.
    if (ScriptObject* cookies = p.cookies()) {
        const double n = game::lengthOf(t, cookies->toAtom());
        const Atom plate = leastAtom(p.plateClip());
        const double f = p.plateFrame();
        // Fewer than two cookies aim for the small frame, two for the medium, three or more for
        // the large. Taking one of three away therefore steps back from large to medium, one frame
        // per call.
        double step = 0;
        if (n < 2 && f > p.plateFrameSmall())
            step = -1;
        else if (n == 2 && f > p.plateFrameMedium())
            step = -1;
        else if ((n == 2 && f < p.plateFrameMedium()) || (n >= 3 && f < p.plateFrameLarge()))
            step = 1;
        if (step != 0) {
            call(t, plate, step < 0 ? "prevFrame" : "nextFrame");
            // The frame number is kept beside the clip and is what the choice above reads, so both
            // must move together.
            p.setPlateFrame(f + step);
        }
        // Done before the branches below, whose early returns would otherwise keep the cookies
        // from updating while the plate waits or rises.
        leastEachCookie(self, "updateOnBakeScreen");
    }
    if (p.isOnBake()) {
        // 2
        const double place = game::cellNumber(t, p.bakePositionsX(), p.bakePosition());
        // The place is compared on each call, so a change in the positions takes hold at once,
        // without a slide.
        if (leastNumber(t, clip, "x") != place) {
            set(t, clip, "x", number(t, place));
            p.setBakeTargetX(place);
        }
        // The plate waits at its start height first. With a maximum of 10, ten calls only count,
        // the tenth marks it ready for cookies, and the eleventh begins the slide.
        if (p.bakeAppearTimer() < p.bakeAppearTimerMax()) {
            p.setBakeAppearTimer(p.bakeAppearTimer() + 1);
            if (p.bakeAppearTimer() >= p.bakeAppearTimerMax())
                p.setIsReadyForCookies(true);
            return;
        }
        // Smaller y is higher up, so the plate rises until it lands on the target; after that this
        // test fails and y is left alone.
        if (leastNumber(t, clip, "y") > p.bakeTargetY())
            set(t, clip, "y",
                number(t, leastTween(leastNumber(t, clip, "y"), p.bakeTargetY(), p.bakeTweenSpeed())));
    } else if (p.isLeavingBake()) {
        // 3: up, then off to the right.
        if (leastNumber(t, clip, "y") > p.bakeLeaveTargetY()) {
            set(t, clip, "y",
                number(t, leastTween(leastNumber(t, clip, "y"), p.bakeLeaveTargetY(), p.bakeTweenSpeed())));
            // Returns even on the call that lands, so the sideways move starts one call later and
            // the two never mix.
            return;
        }
        const Atom module = leastModule(self);
        // Worked out afresh on each call and not stored back, unlike the build places in
        // setupFoodOrder, so the distance is not added up over the calls.
        const double end = p.bakeLeaveTargetX() + leastNumber(t, module, "OFFSCREEN_RIGHT");
        if (leastNumber(t, clip, "x") < end)
            set(t, clip, "x", number(t, leastTween(leastNumber(t, clip, "x"), end, p.bakeTweenSpeed())));
        // The tween lands exactly on the end, so the call that lands passes this test and goes on
        // to finish the departure.
        if (std::fabs(end - leastNumber(t, clip, "x")) > 1)
            return;
        call(t, game::definition(t, "quillane.api.utils.Tracer"), "info",
            { textAtom(t, "Done tweening away from oven.") });
        set(t, clip, "x", number(t, end));
        leastUnparent(t, clip);
        const Atom hud = get(t, module, "hud");
        // Copied into a std::string because the temporary UTF-8 copy is gone at the end of this
        // statement.
        const std::string station
            = StringUtf8Copy(t->core()->atomToString(get(t, hud, "currentStation"))).c_str();
        // The switch to the build station happens only if the player is still at the bake station,
        // no transition is running and the bake screen agrees; canSwitchAfterPlate is asked last,
        // only when the first two hold.
        if (station == "bake" && get(t, hud, "duringTransition") != kTrueAtom
            && call(t, get(t, module, "bakeScreen"), "canSwitchAfterPlate") == kTrueAtom)
            call(t, hud, "startTransition", { textAtom(t, "build"), number(t, 1) });
        p.setIsOnBake(false);
        // Clearing this makes the finish run once: later calls enter neither branch.
        p.setIsLeavingBake(false);
    }
}

void FoodOrder_leaveBakeScreen(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    // Must be cleared, since updateOnBakeScreen tests it before isLeavingBake and would otherwise
    // never reach the leaving branch.
    p.setIsOnBake(false);
    p.setIsLeavingBake(true);
    p.setContainer(p_holder);
    const Atom clip = leastAtom(p.clip());
    // A clip already in the holder is not added again, so it keeps its place among the holder's
    // children.
    if (p_holder && get(t, clip, "parent") != p_holder->toAtom())
        call(t, p_holder->toAtom(), "addChild", { clip });
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
    leastEachCookie(self, "leavingBakeScreen");
}

// -1 to the left of the cookies there (two are turned round first), 1 to
// their right (between the two of a pair), 0 at the end.
void FoodOrder_addCookie(ScriptObject* self, ScriptObject* p_cookie, double p_slot, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    const Atom cookies = leastAtom(p.cookies());
    if (!p_cookie || atomIsNullOrUndefined(cookies))
        return;
    const Atom cookie = p_cookie->toAtom();
    const uint32_t before = game::lengthOf(t, cookies);
    uint32_t k;
    if (p_slot == -1) {
        // A pair A, B with C put to the left becomes C, B, A: the reverse comes before the
        // unshift, so C itself stays first.
        if (before == 2)
            call(t, cookies, "reverse");
        call(t, cookies, "unshift", { cookie });
        k = 0;
    } else if (p_slot == 1 && before >= 2) {
        // Deletes nothing and inserts at index 1: A, B becomes A, C, B. With fewer than two
        // cookies there, slot 1 falls through to the push.
        call(t, cookies, "splice", { number(t, 1), number(t, 0), cookie });
        k = 1;
    } else {
        call(t, cookies, "push", { cookie });
        k = before;
    }
    // Counted after the insertion, so the new cookie and its neighbours are all laid out for the
    // same total.
    const uint32_t count = game::lengthOf(t, cookies);
    call(t, cookie, "moveToPlate", { number(t, k), number(t, count), self->toAtom() });
    leastRelay(self, cookie);
    // Only a cookie put before others needs restacking, to make the drawing order follow the list
    // again. The count is at least 1 here, so the unsigned subtraction cannot wrap.
    if (k < count - 1) {
        uint32_t m = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const Atom clip = get(t, game::elementAt(t, cookies, i), "clip");
            if (atomIsNullOrUndefined(clip))
                continue;
            const Atom parent = get(t, clip, "parent");
            // The index advances only for clips that have a parent, so skipped ones leave no gaps:
            // if the middle of three has none, the others get 0 and 1.
            if (!atomIsNullOrUndefined(parent))
                call(t, parent, "setChildIndex", { clip, number(t, m++) });
        }
    }
    call(t, get(t, leastModule(self), "bakeScreen"), "showFinishButton", { number(t, p.bakePosition()) });
}

void FoodOrder_removeCookie(ScriptObject* self, ScriptObject* p_cookie, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    const Atom cookies = leastAtom(p.cookies());
    if (atomIsNullOrUndefined(cookies))
        return;
    // A cookie that is not on the plate gives -1: nothing is cut out, but the rest are still laid
    // out again below.
    const double i = t->core()->atomToNumber(call(t, cookies, "indexOf", { leastAtom(p_cookie) }));
    if (i >= 0)
        call(t, cookies, "splice", { number(t, i), number(t, 1) });
    // Taking A from A, B, C leaves B, C, which is turned to C, B, and B is raised above its
    // siblings. If a cookie D is then added on the left, addCookie turns the pair back and the
    // list becomes D, B, C.
    if (i == 0 && game::lengthOf(t, cookies) == 2) {
        call(t, cookies, "reverse");
        const Atom clip = get(t, game::elementAt(t, cookies, 1), "clip");
        const Atom parent = atomIsNullOrUndefined(clip) ? kNullAtom : get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "setChildIndex", { clip, number(t, leastNumber(t, parent, "numChildren") - 1) });
    }
    leastRelay(self, kNullAtom);
    if (game::lengthOf(t, cookies) == 0)
        call(t, get(t, leastModule(self), "bakeScreen"), "hideFinishButton", { number(t, p.bakePosition()) });
}

double FoodOrder_getCookieAmount(ScriptObject* self, MethodEnv*)
{
    ScriptObject* cookies = LeastPlate(self).cookies();
    return cookies ? game::lengthOf(self->toplevel(), cookies->toAtom()) : 1;
}

bool FoodOrder_canLeaveBakeScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom cookies = leastAtom(LeastPlate(self).cookies());
    if (atomIsNullOrUndefined(cookies))
        return true;
    bool result = true;
    for (uint32_t i = game::lengthOf(t, cookies); i-- > 0;)
        if (const Atom cookie = game::elementAt(t, cookies, i);
            !atomIsNullOrUndefined(cookie) && get(t, cookie, "isDragging") == kTrueAtom)
            result = false;
    // This rule refuses on its own, even when nothing is dragged: the day-2 closer's plate stays
    // until it holds three cookies.
    if (leastCloserDay2(self) && game::lengthOf(t, cookies) <= 2) {
        call(t, game::definition(t, "quillane.api.utils.Tracer"), "log",
            { textAtom(t, "NEED ALL THREE COOKIES FOR CLOSER ON DAY 2.") });
        return false;
    }
    return result;
}

// Takes the order apart from the inside out: topping, food, holders, ticket, then the clip itself.
// Each slot is cleared once its object has been dealt with.
void FoodOrder_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    LeastPlate p(self);
    call(t, game::definition(t, "quillane.api.utils.Tracer"), "log", { textAtom(t, "DESTROY ORDER!") });
    if (ScriptObject* topping = p.topping()) {
        call(t, topping->toAtom(), "destroy");
        p.setTopping(nullptr);
    }
    for (ScriptObject* list : { p.cookies(), p.scoops(), p.placeables() }) {
        const Atom items = leastAtom(list);
        // Runs from the end, so cutting out an entry does not move those still to be visited.
        for (uint32_t i = game::lengthOf(t, items); i-- > 0;) {
            if (const Atom item = game::elementAt(t, items, i); !atomIsNullOrUndefined(item))
                call(t, item, "destroy");
            call(t, items, "splice", { number(t, i), number(t, 1) });
        }
    }
    p.setCookies(nullptr);
    p.setScoops(nullptr);
    p.setPlaceables(nullptr);
    for (MovieClipObject* part : { p.plateClip(), p.toppingHolder(), p.placeableHolder() })
        leastUnparent(t, leastAtom(part));
    p.setPlateClip(nullptr);
    p.setToppingHolder(nullptr);
    p.setPlaceableHolder(nullptr);
    if (ScriptObject* ticket = p.attachedTicket()) {
        // The ticket manager is reached through the module, so this has to come before the gameObj
        // slot is cleared.
        call(t, get(t, leastModule(self), "ticketManager"), "removeTicket", { ticket->toAtom() });
        p.setAttachedTicket(nullptr);
    }
    leastUnparent(t, leastAtom(p.ticketHolderClip()));
    p.setTicketHolderClip(nullptr);
    leastUnparent(t, leastAtom(p.clip()));
    p.setContainer(nullptr);
    p.setClip(nullptr);
    // Cleared last, because leastModule gives only the null atom from here on.
    p.setGameObj(nullptr);
}

} // namespace tvmplus
