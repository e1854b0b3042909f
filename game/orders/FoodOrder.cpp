// game/orders/FoodOrder.cpp: the sundae being made, on its journey. The
// plate appears on the bake station, rises, takes the cookies and leaves up
// and to the right; it slides into the build station, dips under the darid
// drop, rises for the poured toppings, follows the order dragger while a
// placed topping is aimed, grows its ticket holder and, with its ticket on
// it, slides away to the serving scene (or to the trash). What goes onto the
// plate is FoodOrderContents.cpp.
#include "game/core/ScriptValues.h"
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

namespace foodorder {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

Atom atomOf(ScriptObject* object)
{
    // A null object becomes the null atom, so an unset slot can be passed straight to the
    // atomIsNullOrUndefined checks below.
    return object ? object->toAtom() : kNullAtom;
}

Atom moduleOf(ScriptObject* self)
{
    return atomOf(Slots(self).gameObj());
}

Atom moduleField(ScriptObject* self, std::string_view name)
{
    // The lookup goes through the order's gameObj slot, so it is meant for use between the
    // constructor, which sets that slot, and the end of destroy, which clears it.
    return get(self->toplevel(), moduleOf(self), name);
}

bool isText(Toplevel* t, Atom value, std::string_view text)
{
    // The string test comes first, so a null or a number is simply not the text and never reaches
    // the script comparison.
    return atomIsString(value) && t->core()->equals(value, textAtom(t, text)) == kTrueAtom;
}

uint32_t countOf(Toplevel* t, Atom list)
{
    // A list that is null counts as empty, which lets callers compare the count without checking
    // the slot first.
    return atomIsNullOrUndefined(list) ? 0 : game::lengthOf(t, list);
}

} // namespace foodorder

namespace foodjourney {

using namespace foodorder;
using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// CoordUtility.getX(narrow, middle, wide): the value of the screen's layout.
double layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) }));
}

// One step of a tween: a share of the remaining way, then onto the target
// once what remains is at most a unit.
double tweenStep(double current, double target, double divisor)
{
    // The difference is signed, so the same formula moves both ways. With divisor 4, going from 0
    // to 100 gives 25, then 43.75, and so on in shrinking steps.
    const double next = current + (target - current) / divisor;
    // Without the snap the shrinking steps would never land. From 98 toward 100 with divisor 4 the
    // values are 98.5, then 98.875, then 99.156, which is within one unit and so becomes exactly
    // 100. Callers rely on getting the target itself back, as they compare with == to detect
    // arrival.
    return std::abs(target - next) <= 1 ? target : next;
}

// The two scooping moves: a quarter of the remaining way, the same snap.
double easeStep(double current, double target)
{
    // This equals tweenStep with a divisor of 4, but it is fixed here and does not follow the
    // order's tweenSpeed.
    const double next = current + (target - current) * 0.25;
    return std::abs(target - next) <= 1 ? target : next;
}

double coordOf(Toplevel* t, Atom clip, const char* axis)
{
    return numberOf(t, clip, axis);
}

void setCoord(Toplevel* t, Atom clip, const char* axis, double value)
{
    set(t, clip, axis, number(t, value));
}

void place(Toplevel* t, Atom clip, double x, double y, double scale)
{
    // Both axes get the same scale, so the clip keeps its proportions.
    setCoord(t, clip, "x", x);
    setCoord(t, clip, "y", y);
    setCoord(t, clip, "scaleX", scale);
    setCoord(t, clip, "scaleY", scale);
}

void playSound(ScriptObject* self, std::string_view name)
{
    call(self->toplevel(), moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(self->toplevel(), name) });
}

void info(Toplevel* t, std::string_view line)
{
    game::logInfo(t, game::text(t, line));
}

Atom newClip(Toplevel* t)
{
    return game::construct(t, "vexa.display.MovieClip");
}

MovieClipObject* clipOf(Atom clip)
{
    // The cast is unchecked: the atom must really hold a movie clip, as the ones built by newClip
    // and the constructed plate and holder do.
    return static_cast<MovieClipObject*>(game::objectOf(clip));
}

// Calls the method of every cookie on the plate (the cookie's bodies grow
// with the bake station).
void eachCookie(BodyScope& s, ScriptObject* self, std::string_view method)
{
    Toplevel* t = s.toplevel();
    forEachPresent(
        t, atomOf(Slots(self).cookies()), [&](Atom cookie, uint32_t) { game::call(t, cookie, method); });
}

// The bake position's x as this layout has it.
double bakePositionX(Toplevel* t, Slots& slots)
{
    // The stored position is a number used as an index into a list of two, so it has to be 0 or 1.
    // With the list 55, 224 a position of 1 gives 224. The list must be set before this is called.
    return t->core()->atomToNumber(game::elementAt(t, atomOf(slots.bakePositionsX()),
        uint32_t(t->core()->atomToInt32(number(t, slots.bakePosition())))));
}

// The plate's frame steps one a frame toward its size for the cookies on it.
void sizePlate(Toplevel* t, Slots& slots)
{
    const Atom plate = atomOf(slots.plateClip());
    const uint32_t n = countOf(t, atomOf(slots.cookies()));
    // The plateFrame slot is the order's own record of which frame the plate clip shows. Each
    // branch moves the clip and the slot together, because the next call decides from the slot
    // alone.
    const double frame = slots.plateFrame();
    // No cookie and one cookie share the small size. Two cookies can approach the medium frame
    // from either side, while three or more only grow toward the large one. If medium were 5 and
    // the plate stood at 7, two cookies would take it to 6, then 5, where no branch applies and it
    // rests.
    if (n < 2 && frame > slots.plateFrameSmall()) {
        call(t, plate, "prevFrame");
        slots.setPlateFrame(frame - 1);
    } else if (n == 2 && frame > slots.plateFrameMedium()) {
        call(t, plate, "prevFrame");
        slots.setPlateFrame(frame - 1);
    } else if ((n == 2 && frame < slots.plateFrameMedium()) || (n >= 3 && frame < slots.plateFrameLarge())) {
        call(t, plate, "nextFrame");
        slots.setPlateFrame(frame + 1);
    }
}

// Up, then off to the right; the display may follow it to the build station.
void leaveOven(BodyScope& s, ScriptObject* self)
{
    Toplevel* t = s.toplevel();
    Slots slots(self);
    const Atom clip = atomOf(slots.clip());
    const double y = coordOf(t, clip, "y");
    // The move has two phases kept apart by this test. A smaller y is higher, so while the plate
    // is below its mark it only rises and the call ends. tweenStep lands exactly on the mark, so
    // the sideways phase starts on the next call.
    if (y > slots.bakeLeaveTargetY()) {
        setCoord(t, clip, "y", tweenStep(y, slots.bakeLeaveTargetY(), slots.bakeTweenSpeed()));
        return;
    }
    // The screen edge is added on each call here, and the bakeLeaveTargetX slot stays as it was.
    // The build station does the opposite: setupFoodOrder folds the edge into buildLeaveTargetX
    // once.
    const double target = slots.bakeLeaveTargetX()
        + numberOf(t, moduleOf(self), gamelib::members::GameModule::OFFSCREEN_RIGHT);
    if (coordOf(t, clip, "x") < target)
        setCoord(t, clip, "x", tweenStep(coordOf(t, clip, "x"), target, slots.bakeTweenSpeed()));
    // The x is read again after the move, so the frame that lands also runs the finishing steps.
    // Being within one unit is enough, and the exact target is written just below.
    if (std::abs(target - coordOf(t, clip, "x")) > 1)
        return;
    info(t, "Done tweening away from oven.");
    setCoord(t, clip, "x", target);
    removeFromParent(t, clip);
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    // The view follows the plate only if the player is still looking at the bake station, no
    // transition is running and the bake screen agrees. The bake screen is asked last, and only
    // when the first two hold. In any other case the plate just leaves.
    if (isText(t, get(t, hud, gamelib::members::GameHUD::currentStation), "bake")
        && get(t, hud, gamelib::members::GameHUD::duringTransition) != kTrueAtom
        && game::call(t, moduleField(self, gamelib::members::GameModule::bakeScreen),
               gamelib::members::BakeScreen::canSwitchAfterPlate)
            == kTrueAtom)
        call(t, hud, gamelib::members::GameHUD::startTransition, { textAtom(t, "build"), number(t, 1) });
    // Clearing the flags ends the journey. If isLeavingBake stayed set, updateOnBakeScreen would
    // call leaveOven again each frame and repeat the finishing steps.
    slots.setIsOnBake(false);
    slots.setIsLeavingBake(false);
}

// The holder keeps its place on screen while the plate moves under it.
void counterMoveHolder(Toplevel* t, Slots& slots)
{
    const Atom holder = atomOf(slots.ticketHolderClip());
    // Until the holder has arrived, its x belongs to slideHolderIn. Writing it here as well would
    // make the two fight over it.
    if (atomIsNullOrUndefined(holder) || !slots.ticketHolderDidReachTarget())
        return;
    const Atom clip = atomOf(slots.clip());
    // The holder is a child of the order's clip, so a distance on the screen has to be divided by
    // the clip's scale. With the plate due at 300 but standing at 200 and a scale of 0.5, the
    // holder is shifted by 100 / 0.5 = 200 of its own units, which shows as 100 on screen and
    // cancels the plate's offset.
    setCoord(t, holder, "x",
        slots.ticketHolderTargetX()
            + (slots.buildTargetX() - coordOf(t, clip, "x")) / coordOf(t, clip, "scaleX"));
}

void slideHolderIn(Toplevel* t, Slots& slots)
{
    const Atom holder = atomOf(slots.ticketHolderClip());
    if (atomIsNullOrUndefined(holder) || slots.ticketHolderDidReachTarget()
        || coordOf(t, holder, "x") == slots.ticketHolderTargetX())
        return;
    // The holder's x is in the plate clip's own coordinates, so while it slides in it also travels
    // with any movement of the plate.
    const double x
        = tweenStep(coordOf(t, holder, "x"), slots.ticketHolderTargetX(), slots.ticketHolderSpeed());
    // Landing sets the flag that hands the holder's x over to counterMoveHolder. tweenStep returns
    // the target itself, so the exact comparison works.
    setCoord(t, holder, "x", x);
    if (x == slots.ticketHolderTargetX())
        slots.setTicketHolderDidReachTarget(true);
}

// At work on the build station: in to the working x, and up or down for
// the toppings and the darid drop.
void workOnBuild(Toplevel* t, Slots& slots)
{
    const Atom clip = atomOf(slots.clip());
    const double x = coordOf(t, clip, "x");
    if (x != slots.buildTargetX()) {
        // The step goes into the clip first, because counterMoveHolder reads the plate's x back
        // from the clip to work out the holder's shift.
        const double next = tweenStep(x, slots.buildTargetX(), slots.tweenSpeed());
        setCoord(t, clip, "x", next);
        counterMoveHolder(t, slots);
        if (next == slots.buildTargetX()) {
            info(t, "Done Tweening to Build.");
            // With the plate at its working x the shift is zero, so the holder goes to its plain
            // target, with nothing left over from reading the clip's x back.
            if (!atomIsNullOrUndefined(atomOf(slots.ticketHolderClip()))
                && slots.ticketHolderDidReachTarget())
                setCoord(t, atomOf(slots.ticketHolderClip()), "x", slots.ticketHolderTargetX());
        }
    }
    const double y = coordOf(t, clip, "y");
    // A smaller y is higher. Once the plate has reached its topping height this test fails and the
    // branches below decide, so the plate rests there unless one of them applies.
    if (slots.isTopping() && y > slots.buildToppingY()) {
        const double next = tweenStep(y, slots.buildToppingY(), slots.tweenSpeed());
        setCoord(t, clip, "y", next);
        if (next == slots.buildToppingY())
            info(t, "Done tweening up for toppings.");
    } else if (slots.isMovedForScooping()) {
        if (y < slots.buildScoopingY())
            setCoord(t, clip, "y", easeStep(y, slots.buildScoopingY()));
    } else if (y > slots.buildStartY()) {
        // This only moves the plate upward, back from the dip. A plate standing higher than its
        // start height is left where it is.
        setCoord(t, clip, "y", easeStep(y, slots.buildStartY()));
    }
}

// Off to the right; true when it arrived (and the frame ends there).
bool leaveBuild(BodyScope& s, ScriptObject* self)
{
    Toplevel* t = s.toplevel();
    Slots slots(self);
    const Atom clip = atomOf(slots.clip());
    // The target already includes the right edge of the screen, added once in setupFoodOrder, so
    // nothing is added here.
    const double next = tweenStep(coordOf(t, clip, "x"), slots.buildLeaveTargetX(), slots.tweenSpeed());
    setCoord(t, clip, "x", next);
    if (next != slots.buildLeaveTargetX())
        return false;
    info(t, "Done Tweening away from Build.");
    removeFromParent(t, clip);
    // The flag is cleared before the build screen or the HUD is called, so the order no longer
    // counts as leaving when they run.
    slots.setIsLeavingBuild(false);
    if (slots.isTrashingBuild()) {
        // A trashed order goes back to the build screen for removal and never reaches the customer
        // lookup below, which needs an attached ticket.
        game::call(t, moduleField(self, gamelib::members::GameModule::buildScreen),
            gamelib::members::BuildScreen::removeCurrentOrder, { kTrueAtom });
        return true;
    }
    // A waiter's or a phone order is served in the dining scene.
    const Atom ticket = atomOf(slots.attachedTicket());
    // The customer is found by the type written on the ticket. If none is waiting under that type,
    // dining stays false and the normal serving scene is used.
    const Atom customer = call(t, moduleField(self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::getWaitingCustomer,
        { get(t, ticket, gamelib::members::Ticket::customerType) });
    const bool dining = !atomIsNullOrUndefined(customer)
        && (get(t, customer, gamelib::members::Customer::isWaiter) == kTrueAtom
            || get(t, customer, gamelib::members::Customer::isPhoneOrder) == kTrueAtom);
    call(t, moduleField(self, gamelib::members::GameModule::hud), gamelib::members::GameHUD::startTransition,
        { textAtom(t, dining ? "diningGiveOrder" : "giveOrder"), number(t, 1) });
    return true;
}

void showOnServing(ScriptObject* self, MovieClipObject* p_holder, double x, double y, double scale)
{
    // Both serving scenes share this path and differ only in position and scale. The move is
    // immediate, with no tween.
    Toplevel* t = self->toplevel();
    Slots slots(self);
    slots.setContainer(p_holder);
    const Atom clip = atomOf(slots.clip());
    call(t, atomOf(p_holder), "addChild", { clip });
    place(t, clip, x, y, scale);
    slots.setIsGivingOrder(true);
    slots.setIsLeavingBuild(false);
    // The ticket holder and the ticket's clip are only hidden. The order keeps both, and destroy
    // later takes the holder off the clip and the ticket off its manager.
    if (slots.ticketHolderClip())
        set(t, atomOf(slots.ticketHolderClip()), "visible", kFalseAtom);
    if (ScriptObject* ticket = slots.attachedTicket())
        set(t, get(t, ticket->toAtom(), gamelib::members::Ticket::clip), "visible", kFalseAtom);
}

void startLeavingBuild(ScriptObject* self, bool trash)
{
    Slots slots(self);
    // isOnBuild has to go false, because updateOnBuildScreen tests it before isLeavingBuild. If it
    // stayed true, workOnBuild would keep holding the plate at its working x and it would never
    // leave.
    slots.setIsOnBuild(false);
    slots.setIsLeavingBuild(true);
    // The trash flag does not change the slide itself. leaveBuild reads it on arrival to choose
    // between removal and serving.
    slots.setIsTrashingBuild(trash);
    playSound(self, "trayslide.wav");
}

// Each element's destroy, last to first, each entry cleared and spliced out.
void emptyList(BodyScope& s, Atom list)
{
    Toplevel* t = s.toplevel();
    if (atomIsNullOrUndefined(list))
        return;
    // Going from the end means a splice never shifts an entry that is still to be visited. For
    // three entries i takes 2, 1, 0. The test runs before the decrement, so the unsigned index
    // ends the loop cleanly at zero and an empty list does nothing.
    for (uint32_t i = game::lengthOf(t, list); i-- > 0;) {
        const Atom element = game::elementAt(t, list, i);
        if (!atomIsNullOrUndefined(element))
            game::call(t, element, gamelib::members::any::destroy);
        // The entry is emptied before it is spliced, so the list no longer refers to the destroyed
        // element at any point after this.
        game::setElement(t, list, i, kNullAtom);
        call(t, list, "splice", { number(t, i), number(t, 1) });
    }
}

} // namespace foodjourney

void FoodOrder_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // These are the same two values that moveToBakeScreen passes as the narrow layout's positions.
    // They stand in the slot until that method replaces them.
    const double positions[] = { 55, 224 };
    slots.setBakePositionsX(game::numbers(t, positions));
    // The module must be stored before setupFoodOrder runs, since the setup reads the screen's
    // edges through it.
    slots.setGameObj(p_gameObj);
    game::call(t, self->toAtom(), gamelib::members::FoodOrder::setupFoodOrder);
}

void FoodOrder_setupFoodOrder(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // The order's clip on its plate.
    const Atom clip = foodjourney::newClip(t);
    // The slot keeps the typed clip while the local atom is used for the calls that follow.
    slots.setClip(foodjourney::clipOf(clip));
    const Atom plate = game::construct(t, "bake_plates");
    slots.setPlateClip(foodjourney::clipOf(plate));
    game::set(t, plate, "scaleX", game::number(t, 1.5));
    game::set(t, plate, "scaleY", game::number(t, 1.5));
    game::call(t, plate, "stop");
    game::set(t, clip, "mouseEnabled", kFalseAtom);
    // Holders for toppings and placeables, above the plate.
    const Atom toppings = foodjourney::newClip(t);
    const Atom placeables = foodjourney::newClip(t);
    slots.setToppingHolder(foodjourney::clipOf(toppings));
    slots.setPlaceableHolder(foodjourney::clipOf(placeables));
    // The order of adding is the stacking order: the plate at the bottom, toppings over it,
    // placeables on top.
    for (const Atom child : { plate, toppings, placeables })
        game::call(t, clip, "addChild", { child });
    // The build station's edges are the screen's.
    const Atom module = foodorder::moduleOf(self);
    // The edges are added to the values already in the slots, so this setup must run just once for
    // each order. A second run would add the offsets again and move the start and leaving points
    // further out.
    slots.setBuildStartX(
        slots.buildStartX() + foodorder::numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
    slots.setBuildLeaveTargetX(slots.buildLeaveTargetX()
        + foodorder::numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT));
    // The order starts with no cookies, scoops or placeables.
    slots.setCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    slots.setScoops(game::objectOf(game::newVectorOf(t, "verodIred.models.IceCream")));
    slots.setPlaceables(game::objectOf(game::newVectorOf(t, "verodIred.models.PlaceableTopping")));
}

void FoodOrder_moveToBakeScreen(
    ScriptObject* self, MovieClipObject* p_holder, double p_position, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    slots.setIsOnBake(true);
    // Each entry is picked from three layout values, narrow to wide. If the wide layout is in use,
    // the list becomes 25, 254, and position 1 puts the plate at 254.
    const double positions[]
        = { foodjourney::layoutX(t, 55, 39, 25), foodjourney::layoutX(t, 224, 240, 254) };
    slots.setBakePositionsX(game::numbers(t, positions));
    slots.setBakePosition(p_position);
    // The list and the position are both read by bakePositionX, so they have to be set before this
    // line.
    slots.setBakeTargetX(foodjourney::bakePositionX(t, slots));
    const Atom clip = foodorder::atomOf(slots.clip());
    // The plate starts at its start height and stays there until updateOnBakeScreen has run out
    // the appear timer.
    foodjourney::place(t, clip, slots.bakeTargetX(), slots.bakeStartY(), slots.bakeScale());
    slots.setContainer(p_holder);
    foodjourney::playSound(self, "trayslide.wav");
    game::call(t, foodorder::atomOf(p_holder), "addChild", { clip });
}

void FoodOrder_updateOnBakeScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // The plate fits its cookies and each cookie bakes.
    if (slots.cookies()) {
        foodjourney::sizePlate(t, slots);
        foodjourney::eachCookie(s, self, gamelib::members::FoodOrder::updateOnBakeScreen);
    }
    // The order keeps its place on the bake screen, or slides to it.
    const Atom clip = foodorder::atomOf(slots.clip());
    if (slots.isOnBake()) {
        const double x = foodjourney::bakePositionX(t, slots);
        if (foodjourney::coordOf(t, clip, "x") != x) { // a new layout moved the positions
            // The plate jumps to the new x without a tween. The next frame compares against the
            // same list, so this runs again only when the position or the layout values change.
            foodjourney::setCoord(t, clip, "x", x);
            slots.setBakeTargetX(foodjourney::coordOf(t, clip, "x"));
        }
        // The timer holds the plate still at first. With a maximum of 10, the tenth call sets
        // isReadyForCookies and the eleventh is the first that can move the plate up, so cookies
        // are allowed before the rise has finished.
        if (slots.bakeAppearTimer() < slots.bakeAppearTimerMax()) {
            slots.setBakeAppearTimer(slots.bakeAppearTimer() + 1);
            if (slots.bakeAppearTimer() == slots.bakeAppearTimerMax())
                slots.setIsReadyForCookies(true);
            return;
        }
        const double y = foodjourney::coordOf(t, clip, "y");
        if (y > slots.bakeTargetY())
            foodjourney::setCoord(
                t, clip, "y", foodjourney::tweenStep(y, slots.bakeTargetY(), slots.bakeTweenSpeed()));
        return;
    }
    // This is reached only when isOnBake is false, so an order that is still on station never
    // starts to leave.
    if (slots.isLeavingBake())
        foodjourney::leaveOven(s, self);
}

void FoodOrder_leaveBakeScreen(ScriptObject* self, MovieClipObject* p_holder, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // isOnBake must be cleared here, because updateOnBakeScreen handles that state first and
    // returns before it looks at isLeavingBake.
    slots.setIsOnBake(false);
    slots.setIsLeavingBake(true);
    slots.setContainer(p_holder);
    const Atom clip = foodorder::atomOf(slots.clip());
    // A clip that is already in the holder is not added again and so keeps its place among the
    // holder's children.
    if (game::get(t, clip, "parent") != foodorder::atomOf(p_holder))
        game::call(t, foodorder::atomOf(p_holder), "addChild", { clip });
    // From here on neither the clip nor anything on it takes mouse input while the plate slides
    // away.
    game::set(t, clip, "mouseEnabled", kFalseAtom);
    game::set(t, clip, "mouseChildren", kFalseAtom);
    foodjourney::eachCookie(s, self, gamelib::members::Cookie::leavingBakeScreen);
}

void FoodOrder_moveToBuildScreen(ScriptObject* self, MovieClipObject* p_holder, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    game::logDebug(t, game::text(t, "Move plate to Build Screen"));
    slots.setIsOnBake(false);
    slots.setIsOnBuild(true);
    const Atom clip = foodorder::atomOf(slots.clip());
    // The start x lies beyond the left edge added in setupFoodOrder, and workOnBuild brings the
    // plate in from there on later frames.
    foodjourney::place(t, clip, slots.buildStartX(), slots.buildStartY(), slots.buildScale());
    slots.setContainer(p_holder);
    foodjourney::playSound(self, "trayslide.wav");
    game::call(t, foodorder::atomOf(p_holder), "addChild", { clip });
    foodjourney::eachCookie(s, self, gamelib::members::Cookie::moveToBuild);
}

void FoodOrder_updateOnBuildScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // Each scoop's drips move.
    foodorder::forEachPresent(t, foodorder::atomOf(slots.scoops()),
        [&](Atom darid, uint32_t) { game::call(t, darid, gamelib::members::IceCream::updateDarid); });
    // The order slides in and follows the topping drag.
    foodjourney::slideHolderIn(t, slots);
    const Atom clip = foodorder::atomOf(slots.clip());
    // Dragging comes before isOnBuild, so the pull toward the dragger and the tween to the working
    // x never act on the plate in one frame. When the drag ends, workOnBuild brings the plate
    // back.
    if (slots.isToppingDragging()) {
        // The plate follows the dragger a third of the way a frame.
        const Atom build = foodorder::moduleField(self, gamelib::members::GameModule::buildScreen);
        // The dragger's distance from its own rest position is carried over to the plate's. With
        // the dragger at 350, its rest at 300 and the plate's working x at 200, d is 250.
        const double d
            = foodorder::numberOf(t, game::get(t, build, gamelib::members::BuildScreen::orderDragger), "x")
            - (foodorder::numberOf(t, build, gamelib::members::BuildScreen::orderTargetX)
                - slots.buildTargetX());
        const double x = foodjourney::coordOf(t, clip, "x");
        // There is no snap here, as the target may change each frame. A plate at 220 heading for
        // 250 moves 10 units to 230.
        foodjourney::setCoord(t, clip, "x", x + (d - x) / 3);
        foodjourney::counterMoveHolder(t, slots);
    } else if (slots.isOnBuild()) {
        foodjourney::workOnBuild(t, slots);
    } else if (slots.isLeavingBuild() && foodjourney::coordOf(t, clip, "x") < slots.buildLeaveTargetX()) {
        // An order leaving the build screen goes once it is past its mark.
        if (foodjourney::leaveBuild(s, self))
            return;
    }
    // The topping being poured moves on.
    if (ScriptObject* topping = slots.topping())
        game::call(t, topping->toAtom(), gamelib::members::SundaeTopping::screenUpdate, { kFalseAtom });
}

void FoodOrder_movePlateForScooping(ScriptObject* self, MethodEnv*)
{
    // Only the flag changes. workOnBuild reads it on the next update and eases the plate down to
    // buildScoopingY.
    foodorder::Slots(self).setIsMovedForScooping(true);
}

void FoodOrder_returnPlateAfterScooping(ScriptObject* self, MethodEnv*)
{
    // With the flag cleared, workOnBuild falls through to its last branch and eases the plate back
    // up to buildStartY.
    foodorder::Slots(self).setIsMovedForScooping(false);
}

void FoodOrder_updateTicketHolderCoords(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // Both values are in the plate clip's coordinates, and in each layout the start lies further
    // left than the target, so the holder slides to the right. Only the slots change here; a
    // holder already on the plate is not moved by this call.
    slots.setTicketHolderStartX(foodjourney::layoutX(t, -240, -300, -375));
    slots.setTicketHolderTargetX(foodjourney::layoutX(t, -67, -100, -125));
}

// Behind everything on the plate, off to the left; the build update slides it in.
void FoodOrder_addTicketHolder(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    // An order has at most one holder, and asking again changes nothing.
    if (slots.ticketHolderClip())
        return;
    // The coordinates must be refreshed before place uses the start x below.
    game::call(t, self->toAtom(), gamelib::members::FoodOrder::updateTicketHolderCoords);
    const Atom holder = game::construct(t, "ticketHolderMC");
    slots.setTicketHolderClip(foodjourney::clipOf(holder));
    // Index 0 puts the holder under the plate, the topping holder and the placeable holder, which
    // setupFoodOrder added earlier.
    game::call(t, foodorder::atomOf(slots.clip()), "addChildAt", { holder, game::number(t, 0) });
    foodjourney::place(
        t, holder, slots.ticketHolderStartX(), slots.ticketHolderTargetY(), slots.ticketHolderScale());
}

void FoodOrder_attachTicket(ScriptObject* self, ScriptObject* p_ticket, MethodEnv* env)
{
    BodyScope s(env);
    foodorder::Slots slots(self);
    game::call(s.toplevel(), foodorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::hideStationButtons);
    // The ticket stays with the order from here until destroy. leaveBuild reads the customer type
    // from it, so it should be attached before the order is sent to serving.
    slots.setAttachedTicket(p_ticket);
    slots.setIsAddingTicket(false);
}

void FoodOrder_leaveBuildScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    foodjourney::startLeavingBuild(self, false);
}

void FoodOrder_moveToBuildTrash(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    foodjourney::startLeavingBuild(self, true);
}

void FoodOrder_moveToGiveOrder(ScriptObject* self, MovieClipObject* p_holder, MethodEnv* env)
{
    BodyScope s(env);
    foodorder::Slots slots(self);
    // The order's clip is taken into p_holder at the giving position, and isGivingOrder is set
    // along the way.
    foodjourney::showOnServing(self, p_holder, slots.giveTargetX(), slots.giveTargetY(), slots.giveScale());
}

void FoodOrder_moveToGiveDiningOrder(ScriptObject* self, MovieClipObject* p_holder, MethodEnv* env)
{
    BodyScope s(env);
    foodorder::Slots slots(self);
    // Only the three slots differ from moveToGiveOrder; both end in the same state.
    foodjourney::showOnServing(
        self, p_holder, slots.diningTargetX(), slots.diningTargetY(), slots.diningScale());
}

// Everything on the plate, the plate, and the ticket off the rail.
void FoodOrder_destroy(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    foodorder::Slots slots(self);
    game::logDebug(t, game::text(t, "DESTROY ORDER!"));
    // The poured topping has its own slot outside the three lists, so it is destroyed separately.
    if (ScriptObject* topping = slots.topping()) {
        game::call(t, topping->toAtom(), gamelib::members::any::destroy);
        slots.setTopping(nullptr);
    }
    // The contents go first, while the plate's clips and the module are still in place, and each
    // list slot is then cleared so that later counts see no list.
    foodjourney::emptyList(s, foodorder::atomOf(slots.cookies()));
    slots.setCookies(nullptr);
    foodjourney::emptyList(s, foodorder::atomOf(slots.scoops()));
    slots.setScoops(nullptr);
    foodjourney::emptyList(s, foodorder::atomOf(slots.placeables()));
    slots.setPlaceables(nullptr);
    foodorder::removeFromParent(t, foodorder::atomOf(slots.plateClip()));
    foodorder::removeFromParent(t, foodorder::atomOf(slots.toppingHolder()));
    foodorder::removeFromParent(t, foodorder::atomOf(slots.placeableHolder()));
    slots.setPlateClip(nullptr);
    slots.setToppingHolder(nullptr);
    slots.setPlaceableHolder(nullptr);
    // The ticket manager is found through gameObj, so this has to happen before that slot is
    // cleared on the last line.
    if (ScriptObject* ticket = slots.attachedTicket()) {
        game::call(t, foodorder::moduleField(self, gamelib::members::GameModule::ticketManager),
            gamelib::members::TicketManager::removeTicket, { ticket->toAtom() });
        slots.setAttachedTicket(nullptr);
    }
    foodorder::removeFromParent(t, foodorder::atomOf(slots.ticketHolderClip()));
    slots.setTicketHolderClip(nullptr);
    // The order's own clip comes off its parent after its children have been taken out of it.
    foodorder::removeFromParent(t, foodorder::atomOf(slots.clip()));
    slots.setContainer(nullptr);
    slots.setClip(nullptr);
    // Clearing the module comes last because moduleField depends on it. After this the order can
    // no longer reach the sound manager, the HUD or the screens.
    slots.setGameObj(nullptr);
}

} // namespace tvmplus
