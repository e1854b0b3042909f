// game/customers/flow/CustomerMoves.cpp: a customer's way through the shop:
// walking in to the order line, from the counter along the leave line to the
// wait line (or, for a phone order, to the dining waiting place), moving up,
// into and out of the order and serving scenes, parked while the waiter is
// busy, and the walk itself, a few pixels a frame towards its target.
#include "game/customers/flow/FlowParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace flow_moves {

using flow::Manager;
using flow::Model;

// What a move needs, gathered once at the start of each method here and dropped at its end. The
// atoms are a snapshot: a method that gives the customer a new clip must also update the clip
// here, as startCustomerEntering does.
struct Scene {
    Toplevel* t;
    ScriptObject* self;
    // Mutable so that the const helpers below can still call the model's setters.
    mutable Model c;
    Atom me;
    Atom module;
    Atom clip;
    Atom manager;
    Atom station; // the counter

    // Members are initialised in the order they are declared: the module and clip need c, and the
    // manager and counter need the module. Moving a declaration above one it depends on would read
    // an unset value.
    explicit Scene(ScriptObject* customer)
        : t(customer->toplevel())
        , self(customer)
        , c(customer)
        , me(customer->toAtom())
        , module(flow::moduleOf(c))
        , clip(c.clip() ? c.clip()->toAtom() : kNullAtom)
        , manager(get(t, module, gamelib::members::GameModule::customerManager))
        , station(get(t, module, gamelib::members::GameModule::orderScreen))
    {
    }
    double stationNumber(const char* name) const { return flow::fieldNumber(t, station, name); }
    Manager lines() const { return Manager(game::objectOf(manager)); }
    // Also true while the screen is still changing to the counter, so customers are already moving
    // when it comes into view.
    bool counterShown() const
    {
        const Atom hud = get(t, module, gamelib::members::GameModule::hud);
        return flow::isText(get(t, hud, gamelib::members::GameHUD::currentStation), "order")
            || flow::isText(get(t, hud, gamelib::members::GameHUD::transitionToScreen), "order");
    }
    // The small screen shows one station; away from the counter, walks are
    // cut short.
    bool awayOnSmallScreen() const
    {
        // Looks only at the current station, unlike counterShown. While a small screen is changing
        // to the counter, both can be true at once.
        const Atom hud = get(t, module, gamelib::members::GameModule::hud);
        return flow::fieldTruth(t, module, gamelib::members::GameModule::isSmallScreen)
            && !flow::isText(get(t, hud, gamelib::members::GameHUD::currentStation), "order");
    }
    bool training() const { return flow::fieldTruth(t, module, gamelib::members::GameModule::training); }
    double ahead(const char* line) const
    {
        // Callers ask before they join the line, so the customer does not count itself.
        // resetContainer, whose customer is already in the line, passes its own index instead of
        // 999.
        return flow::numberOf(t,
            call(t, manager, gamelib::members::CustomerManager::getHowManyAhead,
                { textAtom(t, line), number(t, 999) }));
    }
    // Only the clip's own animation depends on the counter being shown. The walk goes on out of
    // sight, because walkCustomer is driven by enterFrame, which a stopped clip still gets.
    void walkOrStand(const char* label) const
    {
        if (counterShown())
            call(t, me, gamelib::members::any::playAnimation, { textAtom(t, label) });
        else
            call(t, me, gamelib::members::any::stopAnimation);
    }
    // Needs a clip: callers either test for one first or run inside a tryCatch.
    void setX(double x) const { set(t, clip, "x", number(t, x)); }
    double x() const { return flow::fieldNumber(t, clip, "x"); }
    void intoHolder(const char* holder, double scaleX, double scaleY) const
    {
        // addChild also takes the clip out of the holder it was in before. Index 0 puts it behind
        // the others there, so a later arrival does not cover those in front. A negative scaleX
        // mirrors the clip.
        const Atom h = get(t, get(t, station, gamelib::members::any::clip), holder);
        call(t, h, "addChild", { clip });
        call(t, h, "setChildIndex", { clip, number(t, 0) });
        set(t, clip, "scaleX", number(t, scaleX));
        set(t, clip, "scaleY", number(t, scaleY));
    }
    void listenToWalk() const
    {
        if (atomIsNull(clip))
            return;
        // Moves from one line to the next call this with the listener still on, so it is added
        // only if the clip has no enterFrame listener yet.
        if (call(t, clip, "hasEventListener", { textAtom(t, "enterFrame") }) != kTrueAtom)
            call(t, clip, "addEventListener",
                { textAtom(t, "enterFrame"), game::method(t, me, gamelib::members::Customer::walkCustomer) });
    }
    void stopListening() const
    {
        // Removing a listener that is not there does nothing, so this may be called for a customer
        // that is standing still.
        if (!atomIsNull(clip))
            call(t, clip, "removeEventListener",
                { textAtom(t, "enterFrame"), game::method(t, me, gamelib::members::Customer::walkCustomer) });
    }
    // The customer leaves the line it stood in: itself, wherever it stands
    // (a customer served from the middle of the leave line, or one that a
    // phone order overtook, is not the line's first).
    void leave(ArrayObject* line) const { flow::removeAt(line, flow::indexOfObject(line, me)); }
    void join(ArrayObject* line, const char* name) const
    {
        // walkCustomer and resetContainer compare this name as text to decide what to do, so the
        // spelling must match theirs. It is set even when the line is null.
        c.setCurrentLine(game::text(t, name));
        if (line)
            line->push(me);
    }
    // Being first in the order line is what counts, not having arrived: this is already true while
    // the first customer is walking in.
    bool atCounter() const { return flow::at(lines().orderline(), 0) == me; }
    void showBubble() const
    {
        call(t, station, gamelib::members::OrderScreen::showTakeOrderBubble,
            { c.isCloser() ? kTrueAtom : kFalseAtom, c.isPhoneOrder() ? kTrueAtom : kFalseAtom });
    }
    // These go to the dining waiting place after ordering; the others go to the wait line.
    bool phoneOrWaiter() const { return c.isPhoneOrder() || c.isWaiter(); }
    // The body's logo, mirrored (2) while the customer faces right.
    void showLogo(double frame) const
    {
        const Atom body = get(t, clip, gamelib::members::any::body);
        // An empty body is left alone, since getChildAt(0) would throw on it. A body without a
        // logo is fine too.
        if (atomIsNullOrUndefined(body) || flow::fieldNumber(t, body, "numChildren") == 0)
            return;
        const Atom logo = get(t, call(t, body, "getChildAt", { number(t, 0) }), "logo");
        if (!atomIsNullOrUndefined(logo))
            call(t, logo, "gotoAndStop", { number(t, frame) });
    }
    // Into a scene's holder with its placement.
    void intoScreen(const char* screen) const
    {
        const Atom s = get(t, module, screen);
        call(t, get(t, get(t, s, gamelib::members::any::clip), "customer_holder"), "addChild", { clip });
        set(t, clip, "scaleX", get(t, s, gamelib::members::any::customerScale));
        set(t, clip, "scaleY", get(t, s, gamelib::members::any::customerScale));
        set(t, clip, "x", get(t, s, gamelib::members::any::customerX));
        set(t, clip, "y", get(t, s, gamelib::members::any::customerY));
        c.setIsWalking(false);
        // Target and position are made equal, so a walk step that still comes finds the customer
        // at its target and does not carry it out of the scene.
        c.setTargetX(flow::fieldNumber(t, s, gamelib::members::any::customerX));
    }
    void noteOrderTaken() const
    {
        Manager m = lines();
        c.setTimeOrderTaken(flow::fieldNumber(t, get(t, module, gamelib::members::GameModule::controls),
            gamelib::members::GameControls::gameplayTimer));
        // The order line is left out, and with it the customer now ordering. With 2 in the wait
        // line, 1 leaving and 1 waiting for the dining room, this gives 4.
        c.setCustomersAlreadyWaiting(double(flow::lengthOf(m.waitline()) + flow::lengthOf(m.leaveline())
            + flow::lengthOf(m.dining_wait_line())));
    }
};

Atom nameOf(Model c)
{
    return c.customerName() ? c.customerName()->toAtom() : kNullAtom;
}

} // namespace flow_moves

using flow_moves::Scene;

void Customer_startCustomerEntering(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Scene sc(self);
    Toplevel* t = sc.t;
    // Errors in placing the customer are held here, so the HUD alert below still goes out.
    s.tryCatch([&] {
        // A phone order gets an empty clip of its own.
        if (sc.c.isPhoneOrder()) {
            // The scene took its clip before this one existed, so both the scene and the model
            // must be given the new one.
            sc.clip = game::construct(t, "vexa.display.MovieClip");
            sc.c.setClip(static_cast<MovieClipObject*>(game::objectOf(sc.clip)));
        }
        // Scale, place and spacing come from the counter. With a target of 200, a spacing of 80
        // and two customers ahead, this one walks to 200 + 2 * 80 = 360.
        const double scale = sc.stationNumber(gamelib::members::OrderScreen::orderLineScale);
        sc.intoHolder("orderline_holder", scale, scale);
        // The day's first customer starts nearer.
        sc.c.setTargetX(sc.stationNumber(gamelib::members::OrderScreen::orderLineTargetX)
            + sc.ahead("order") * sc.stationNumber(gamelib::members::OrderScreen::customerSpacing));
        set(t, sc.clip, "y", number(t, sc.stationNumber(gamelib::members::OrderScreen::orderLineTargetY)));
        // The lineup holds customer types, so the day's first customer is known by type and not by
        // being first in the line at the moment.
        const bool first = flow::numberOf(t, flow::at(sc.lines().customerLineup(), 0)) == sc.c.customerType();
        sc.setX(first ? sc.stationNumber(gamelib::members::OrderScreen::firstCustomerStartX)
                      : sc.stationNumber(gamelib::members::OrderScreen::offScreenX) + 50);
        sc.c.setWalkDir(-1);
        sc.c.setIsWalking(true);
        // The customer walks to the order line.
        sc.walkOrStand("walk");
        // Joins only after the target is worked out; otherwise the customer could be counted among
        // those ahead of it.
        sc.join(sc.lines().orderline(), "orderline");
        sc.listenToWalk();
        game::call(t, get(t, sc.module, "userData"), gamelib::members::UserData::addToCustomersToday,
            { number(t, sc.c.customerType()) });
    });
    // The HUD tells of the customer, first at the counter or not.
    const bool first = sc.atCounter();
    // Whether it is first was read after joining, so a customer entering an empty line counts as
    // first.
    game::call(t, get(t, sc.module, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::showCustomerAlert,
        { sc.c.isWaiter() ? kTrueAtom : kFalseAtom, sc.c.isPhoneOrder() ? kTrueAtom : kFalseAtom,
            first ? kTrueAtom : kFalseAtom });
    if (flow::fieldTruth(t, sc.module, gamelib::members::GameModule::isSmallScreen) && !sc.training()) {
        // With the counter out of sight, the customer is put 80 or 5 pixels short of its target,
        // which leaves only the end of the walk to do.
        if (sc.awayOnSmallScreen() && !atomIsNull(sc.clip)) {
            const bool dayFirst
                = flow::numberOf(t, flow::at(sc.lines().customerLineup(), 0)) == sc.c.customerType();
            sc.setX(sc.c.targetX() + (dayFirst ? 80 : 5));
        }
        // On a small screen the bubble does not wait for the walk to end. During training this is
        // skipped, and walkCustomer shows the bubble on arrival.
        if (first)
            sc.showBubble();
    }
}

void Customer_moveToLeaveLine(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Scene sc(self);
    Toplevel* t = sc.t;
    s.tryCatch([&] {
        const double scale = sc.stationNumber(gamelib::members::OrderScreen::leaveLineScale);
        // The negative x scale turns the customer to face right, the way it now walks.
        sc.intoHolder("leaveline_holder", -scale, scale);
        // Measured after the scale is set, because a clip's width includes its scale.
        const double width = flow::fieldNumber(t, sc.clip, "width");
        // Start and end are both moved by the width. With leaveLineTargetX 100, offScreenX 600 and
        // a width of 80, the walk runs from 180 to 680; leaveLineTargetX is thus where it starts.
        sc.c.setTargetX(sc.stationNumber(gamelib::members::OrderScreen::offScreenX) + width);
        sc.setX(sc.stationNumber(gamelib::members::OrderScreen::leaveLineTargetX) + width);
        set(t, sc.clip, "y", number(t, sc.stationNumber(gamelib::members::OrderScreen::leaveLineTargetY)));
        sc.c.setWalkDir(1);
        sc.c.setIsWalking(true);
        sc.walkOrStand("walk");
        sc.showLogo(2);
    });
    // Outside the try, so the lines are brought up to date even if the drawing part failed.
    sc.leave(sc.lines().orderline());
    sc.join(sc.lines().leaveline(), "leaveline");
    // Called once this customer is out of the order line, so that those behind it can close up.
    call(t, sc.manager, gamelib::members::CustomerManager::shiftCustomersInOrderLine);
    sc.listenToWalk();
    // With the counter out of sight the walk along the leave line is skipped, and the customer
    // goes straight to where it would have led.
    if (sc.awayOnSmallScreen())
        call(t, sc.me,
            sc.phoneOrWaiter() ? gamelib::members::Customer::moveToDiningWaiting
                               : gamelib::members::Customer::moveToWaitLine);
}

void Customer_moveToWaitLine(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Scene sc(self);
    Toplevel* t = sc.t;
    s.tryCatch([&] {
        const double scale = sc.stationNumber(gamelib::members::OrderScreen::waitLineScale);
        // Positive scales undo the mirroring of the leave line, as the customer walks left again.
        sc.intoHolder("waitline_holder", scale, scale);
        // The place is worked out before the customer joins the wait line below, so it does not
        // count itself.
        sc.c.setTargetX(sc.stationNumber(gamelib::members::OrderScreen::waitLineTargetX)
            + sc.ahead("wait") * sc.stationNumber(gamelib::members::OrderScreen::customerSpacing));
        set(t, sc.clip, "y", number(t, sc.stationNumber(gamelib::members::OrderScreen::waitLineTargetY)));
        sc.setX(sc.stationNumber(gamelib::members::OrderScreen::offScreenX));
        sc.c.setWalkDir(-1);
        sc.c.setIsWalking(true);
        sc.walkOrStand("walk");
        sc.showLogo(1);
    });
    sc.leave(sc.lines().leaveline());
    sc.join(sc.lines().waitline(), "waitline");
    sc.listenToWalk();
    // As on entering, the unseen walk is cut to its last few pixels: 60 when the order line is
    // empty, otherwise 5.
    if (sc.awayOnSmallScreen() && !atomIsNull(sc.clip))
        sc.setX(sc.c.targetX() + (flow::lengthOf(sc.lines().orderline()) == 0 ? 60 : 5));
}

void Customer_moveToDiningWaiting(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    Toplevel* t = sc.t;
    flow::trace(
        t, { textAtom(t, "I'm a Waiter, move to Dining Waiting instead of the regular waiting line!") });
    // The clip leaves the screen but stays with the model, and destroy copes with its missing
    // parent.
    if (!atomIsNull(sc.clip)) {
        const Atom parent = get(t, sc.clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { sc.clip });
    }
    sc.c.setIsWalking(false);
    sc.leave(sc.lines().leaveline());
    sc.join(sc.lines().dining_wait_line(), "dining_wait_line");
    sc.stopListening();
    // Asked only after joining, so the manager finds this customer in the dining wait line when it
    // looks.
    call(t, sc.manager, gamelib::members::CustomerManager::checkForWaitingDining);
}

void Customer_moveToDiningQueue(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    Toplevel* t = sc.t;
    flow::trace(t,
        { flow_moves::nameOf(sc.c),
            textAtom(t, ": The waiter is already busy in line.  Wait in the queue for the dining room.") });
    // Only a place in the queue is taken; there is no holder, target or walk until
    // removeFromDiningQueue.
    sc.join(sc.lines().dining_order_line(), "dining_order_line");
    sc.c.setIsWalking(false);
}

void Customer_removeFromDiningQueue(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    Toplevel* t = sc.t;
    flow::trace(t, { flow_moves::nameOf(sc.c), textAtom(t, ": Waiter can take my order now.") });
    // Leaves first, because entering puts the customer in the order line and overwrites
    // currentLine.
    sc.leave(sc.lines().dining_order_line());
    call(t, sc.me, gamelib::members::Customer::startCustomerEntering);
}

void Customer_moveToTakeOrder(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    sc.noteOrderTaken();
    // currentLine still says "orderline", which lets resetContainer put the clip back after the
    // scene.
    sc.intoScreen(gamelib::members::GameModule::takeOrderScreen);
    call(sc.t, sc.me, gamelib::members::any::playAnimation, { textAtom(sc.t, "stand") });
}

// A phone order's wait counts from the first ring.
void Customer_moveToDiningTakeOrder(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    sc.noteOrderTaken();
    // The entry time only ever moves later: entered at 100 and ringing from 160, it becomes 160,
    // and the time spent in the queue no longer counts as waiting.
    if (sc.c.isPhoneOrder() && sc.c.timePhoneStartedRinging() > sc.c.timeEntered()) {
        sc.c.setTimeEntered(sc.c.timePhoneStartedRinging());
        flow::trace(sc.t,
            { textAtom(
                sc.t, "(Adjust 'entered' time for phone order to be when the phone started ringing.)") });
    }
}

void Customer_moveToReceiveOrder(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    sc.intoScreen(gamelib::members::GameModule::giveOrderScreen);
    // The clip now belongs to the serving scene, and a walk step would replace its pose with
    // "stand" on reaching the target.
    sc.stopListening();
    call(sc.t, sc.me, gamelib::members::any::playAnimation, { textAtom(sc.t, "looksundae") });
}

// Nothing moves while the game is paused; a step past the target stops on it.
void Customer_walkCustomer(ScriptObject* self, EventObject*, MethodEnv*)
{
    Scene sc(self);
    Toplevel* t = sc.t;
    if (atomIsNull(sc.clip) || atomIsNull(sc.module)
        || call(t, sc.module, gamelib::members::GameModule::isGamePaused) == kTrueAtom)
        return;
    // walkDir is -1 for left and 1 for right, so the step carries its own sign.
    const double step = sc.c.walkDir() * sc.c.walkSpeed();
    const double x = sc.x();
    // The next position is tested, not the present one, so the target is never passed. At 203 with
    // target 200 and a step of -5, the next would be 198, so x becomes 200.
    if (sc.c.walkDir() == -1 && x + step <= sc.c.targetX()) {
        sc.setX(sc.c.targetX());
        sc.c.setIsWalking(false);
        sc.walkOrStand("stand");
        // Only the first in the order line asks to be served on arrival. One that stops further
        // back gets its bubble from shiftInOrderLine when it moves up.
        if (flow::isText(sc.c.currentLine() ? sc.c.currentLine()->toAtom() : kNullAtom, "orderline")
            && sc.atCounter())
            sc.showBubble();
        sc.stopListening();
    } else if (sc.c.walkDir() == 1 && x + step >= sc.c.targetX()) {
        sc.setX(sc.c.targetX());
        sc.walkOrStand("stand");
        // The end of the leave line is a hand-over, not a stop. The listener is left on, because
        // moveToWaitLine sets a new target and walks on with it, while moveToDiningWaiting removes
        // it.
        if (flow::isText(sc.c.currentLine() ? sc.c.currentLine()->toAtom() : kNullAtom, "leaveline")) {
            call(t, sc.me,
                sc.phoneOrWaiter() ? gamelib::members::Customer::moveToDiningWaiting
                                   : gamelib::members::Customer::moveToWaitLine);
        } else {
            sc.c.setIsWalking(false);
            sc.stopListening();
        }
    } else {
        sc.c.setIsWalking(true);
        sc.setX(x + step);
    }
}

void Customer_shiftInOrderLine(ScriptObject* self, double p_x, MethodEnv*)
{
    Scene sc(self);
    // A customer still walking only gets the new target and walks on to it; one that stands is put
    // there at once.
    sc.c.setTargetX(p_x);
    if (!sc.c.isWalking() && !atomIsNull(sc.clip))
        sc.setX(p_x);
    // A walking customer is passed over here, as walkCustomer shows the bubble when it arrives.
    if (!sc.c.isWalking() && sc.atCounter())
        sc.showBubble();
}

void Customer_shiftInWaitLine(ScriptObject* self, double p_x, MethodEnv*)
{
    Scene sc(self);
    // Works as in the order line, but without a bubble, as nobody in this line is waiting to
    // order.
    sc.c.setTargetX(p_x);
    if (!sc.c.isWalking() && !atomIsNull(sc.clip))
        sc.setX(p_x);
}

// Back into its line's holder after a scene borrowed the clip.
void Customer_resetContainer(ScriptObject* self, MethodEnv*)
{
    Scene sc(self);
    Toplevel* t = sc.t;
    const Atom line = sc.c.currentLine() ? sc.c.currentLine()->toAtom() : kNullAtom;
    const bool waiting = flow::isText(line, "waitline");
    // Only these two lines are restored; a customer in the leave line or a dining line is left as
    // it is.
    if (atomIsNull(sc.clip) || (!waiting && !flow::isText(line, "orderline")))
        return;
    const int at = flow::indexOfObject(waiting ? sc.lines().waitline() : sc.lines().orderline(), sc.me);
    // currentLine can still name a line the customer has already been taken out of; then it has no
    // place to go back to.
    if (at < 0)
        return;
    const Atom holder = get(
        t, get(t, sc.station, gamelib::members::any::clip), waiting ? "waitline_holder" : "orderline_holder");
    // A clip already in its holder was not borrowed, and moving it would cut short a walk in
    // progress.
    if (call(t, holder, "contains", { sc.clip }) == kTrueAtom)
        return;
    call(t, holder, "addChild", { sc.clip });
    call(t, holder, "setChildIndex", { sc.clip, number(t, 0) });
    // Counted from the customer's own index, since it is in the line already.
    const double ahead = flow::numberOf(t,
        call(t, sc.manager, gamelib::members::CustomerManager::getHowManyAhead,
            { textAtom(t, waiting ? "wait" : "order"), number(t, at) }));
    // Puts it directly at its standing place, by the same sum as on joining: the line's target
    // plus one spacing for each customer ahead.
    sc.setX(sc.stationNumber(waiting ? gamelib::members::OrderScreen::waitLineTargetX
                                     : gamelib::members::OrderScreen::orderLineTargetX)
        + ahead * sc.stationNumber(gamelib::members::OrderScreen::customerSpacing));
    set(t, sc.clip, "y",
        number(t,
            sc.stationNumber(waiting ? gamelib::members::OrderScreen::waitLineTargetY
                                     : gamelib::members::OrderScreen::orderLineTargetY)));
}

} // namespace tvmplus
