// game/core/GameModuleHints.cpp: the central check of the order hints that
// from day 2 on explain the closer's order, seals, specials and the cheat
// sheet when they are first needed. Each hint is offered until the action it
// teaches marks it trained; a ticket swap that leaves none of a branch's
// rows holding takes that branch's stale hint off. The tutorial day offers
// none.
#include "game/core/GameHUDParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace gamehints {

using game::call;
using game::get;

// What the check reads, by the names the tables use.
struct Check {
    Toplevel* t;
    // Looked up once and held for a single pass. The hanger is the ticket hanging at that moment
    // and the order is that ticket's orderData. check() fills this struct by position, so the
    // fields must keep this order.
    Atom module, hud, userData, hanger, order;

    double numberOf(Atom value) const { return t->core()->atomToNumber(value); }
    bool yes(Atom value) const { return t->core()->atomToBoolean(value); }
    Atom field(const char* name) const { return get(t, module, name); }
    double count(Atom list) const { return numberOf(get(t, list, "length")); }
    double cookiesOf(Atom food) const { return count(get(t, food, gamelib::members::FoodOrder::cookies)); }
    double orderCookies() const { return cookiesOf(order); }
    bool trained(const char* hint) const
    {
        return yes(call(t, userData, gamelib::members::UserData::hasTrained, { game::textAtom(t, hint) }));
    }
    // Compares a HUD field, named by the caller, with a fixed text. A null or undefined field
    // matches nothing and is never converted to a string.
    bool is(const char* name, const char* value) const
    {
        const Atom held = get(t, hud, name);
        return !atomIsNullOrUndefined(held) && gamehud::is(t->core()->atomToString(held), value);
    }
    // At a station: shown there, or a switch is bringing it.
    bool at(const char* station) const
    {
        return is(gamelib::members::GameHUD::currentStation, station)
            || is(gamelib::members::GameHUD::transitionToScreen, station);
    }
    // The station screen exists and is active.
    bool active(const char* screen) const
    {
        const Atom station = field(screen);
        return !atomIsNullOrUndefined(station) && yes(get(t, station, gamelib::members::any::isActive));
    }
    void show(const char* hint) const
    {
        call(t, hud, gamelib::members::any::showContextTraining, { game::textAtom(t, hint) });
    }
    bool showing(std::initializer_list<const char*> hints) const
    {
        for (const char* hint : hints)
            if (is(gamelib::members::any::whichContextTraining, hint))
                return true;
        return false;
    }
    // Reads through the build screen without testing that it exists, so callers first make sure
    // that active() holds for it. The result may itself be null when no order is being built.
    Atom buildOrder() const
    {
        return get(
            t, field(gamelib::members::GameModule::buildScreen), gamelib::members::BuildScreen::currentOrder);
    }
    // Exactly three cookies on the food being built, whatever number the ticket asks for.
    bool buildHoldsThree() const
    {
        const Atom food = buildOrder();
        return !atomIsNullOrUndefined(food) && cookiesOf(food) == 3;
    }
    // The bake station's plates that exist, in order.
    template <class Each> void eachPlate(Each each) const
    {
        // The callback returns true to go on and false to stop. The length is taken once before
        // the loop, so the callback must not rely on plates added during the walk being visited.
        const Atom plates
            = get(t, field(gamelib::members::GameModule::bakeScreen), gamelib::members::BakeScreen::plates);
        for (double i = 0, n = count(plates); i < n; ++i) {
            const Atom plate = get(t, plates, game::numberText(i));
            if (!atomIsNullOrUndefined(plate) && !each(plate))
                return;
        }
    }
};

// Day 2 once its closer has come: the steps of the three-cookie order. The
// first row that holds is the check's last.
void closerHints(const Check& c, bool fromTicketSwap)
{
    // The rows depend on their order: each returns once it holds, so a later hint is reached only
    // if the earlier ones are trained or their conditions fail.
    if (!c.trained("closerorder") && c.orderCookies() >= 2 && c.at("dough")
        && c.active(gamelib::members::GameModule::doughScreen))
        return c.show("closerorder");
    if (!c.trained("closerplate") && c.orderCookies() == 3 && c.at("bake")
        && c.active(gamelib::members::GameModule::bakeScreen)) {
        // Shown only while a plate is partly filled.
        c.eachPlate([&](Atom plate) {
            // Empty plates and plates of three are passed over. With plates of 3, 0 and 2 cookies
            // the third one triggers the hint, and the walk stops there because one request is
            // enough.
            const double cookies = c.cookiesOf(plate);
            if (cookies != 1 && cookies != 2)
                return true;
            c.show("closerplate");
            return false;
        });
        // Returns even when no plate matched. Until closerplate is trained, a three-cookie order
        // at the active bake station ends the check here, and closerarrangeplate further down has
        // to wait.
        return;
    }
    if (!c.trained("closerscoop") && c.orderCookies() >= 2 && c.at("build")
        && c.active(gamelib::members::GameModule::buildScreen) && c.buildHoldsThree())
        return c.show("closerscoop");
    if (!c.trained("closerarrangeplate") && c.orderCookies() == 3 && c.at("bake")
        && c.active(gamelib::members::GameModule::bakeScreen)) {
        // A plate must hold exactly three cookies. This walk does not stop at the first match, so
        // several full plates request the same hint repeatedly.
        c.eachPlate([&](Atom plate) {
            if (c.cookiesOf(plate) == 3)
                c.show("closerarrangeplate");
            return true;
        });
        return;
    }
    const Atom build = c.field(gamelib::members::GameModule::buildScreen);
    // Needs everything closerscoop needs and the drop mode as well, so it can be reached only
    // after closerscoop has been trained.
    if (!c.trained("closerscoopdrop") && c.orderCookies() >= 2 && c.at("build")
        && c.active(gamelib::members::GameModule::buildScreen)
        && c.t->core()->equals(
               get(c.t, build, "mode"), get(c.t, build, gamelib::members::BuildScreen::MODE_DROPSCOOP))
            == kTrueAtom
        && c.buildHoldsThree())
        return c.show("closerscoopdrop");
    // Asks only for an active build screen, not for the HUD's station. The hint waits until the
    // topping layers are done and placeables are still owed. For an order with 2 toppings and 3
    // placeables, a food with 2 layers, 1 placeable and 2 cookies qualifies: 2 >= 2, 3 > 1 and 2
    // >= 2.
    if (!c.trained("multidrop") && c.active(gamelib::members::GameModule::buildScreen)) {
        const Atom food = c.buildOrder();
        // Missing food yields a null topping, so the single test below covers both cases before
        // either is read.
        const Atom topping
            = atomIsNullOrUndefined(food) ? kNullAtom : get(c.t, food, gamelib::members::FoodOrder::topping);
        if (!atomIsNullOrUndefined(topping)
            && c.count(get(c.t, topping, gamelib::members::SundaeTopping::layerTypes))
                >= c.count(get(c.t, c.order, gamelib::members::any::toppings))
            && c.numberOf(call(c.t, c.order, gamelib::members::any::getPlaceableTotal, { kFalseAtom }))
                > c.count(get(c.t, food, gamelib::members::FoodOrder::placeables))
            && c.cookiesOf(food) >= 2)
            return c.show("multidrop");
    }
    // Reached only when no row above has returned. If closerorder is showing and the player swaps
    // to a one-cookie ticket, the cookie tests fail and, unless multidrop applies, the hint is
    // removed here. Without a swap, a showing hint is left alone.
    if (fromTicketSwap
        && c.showing({ "closerorder", "closerscoop", "closerscoopdrop", "closerarrangeplate" }))
        call(c.t, c.hud, gamelib::members::any::removeContextTraining);
}

// Other days from 2 on: a sealed customer's order, a brought special, a
// special order's cheat sheet.
void orderHints(const Check& c, bool fromTicketSwap)
{
    // The customer type comes from the ticket, while the special flag comes from its order data.
    const Atom customerType = get(c.t, c.hanger, gamelib::members::any::customerType);
    const bool special = c.yes(get(c.t, c.order, gamelib::members::any::isSpecial));
    // Comes before the row for a brought special, so a sealed customer who also brings one gets
    // bronzeorder first, and bringspecialorder only after that is trained. Special orders skip
    // this row.
    if (!c.trained("bronzeorder") && c.orderCookies() >= 2 && !special && c.at("dough")
        && c.active(gamelib::members::GameModule::doughScreen)
        && c.numberOf(call(c.t, c.userData, gamelib::members::UserData::getCustomerSeal, { customerType }))
            > 0)
        return c.show("bronzeorder");
    if (!c.trained("bringspecialorder") && c.orderCookies() >= 2 && c.at("dough")
        && c.active(gamelib::members::GameModule::doughScreen)
        && c.yes(call(c.t, c.field(gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::isBringingSpecial, { customerType })))
        return c.show("bringspecialorder");
    // Depends neither on the cookie count nor on the dough screen being active; being at the
    // station, or on the way there, is enough.
    if (!c.trained("cheatsheet") && special && c.at("dough"))
        return c.show("cheatsheet");
    // As with the closer's hints, only a ticket swap takes a hint down, and only one that belongs
    // to this branch.
    if (fromTicketSwap && c.showing({ "bronzeorder", "bringspecialorder" }))
        call(c.t, c.hud, gamelib::members::any::removeContextTraining);
}

void check(MovieClipObject* self, bool fromTicketSwap)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = "),
                fromTicketSwap ? kTrueAtom : kFalseAtom, game::textAtom(t, "]]") }));
    const Atom userData = get(t, me, gamelib::members::GameModule::userData);
    const double day = t->core()->atomToNumber(get(t, userData, gamelib::members::UserData::currentDay));
    // The log line above is written even on days that offer no hints; nothing is shown or removed
    // past this point while training is on or on day 1.
    if (gamelib::GameModuleSlotsAccess<>(self).training() || day == 1)
        return;
    const Atom hud = get(t, me, gamelib::members::GameModule::hud);
    const Atom hanging = get(t, get(t, me, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::hangerTicket);
    // Only logs the hint now showing. The removal itself is left to the two branches, which need a
    // ticket, so an empty hanger neither shows nor removes anything.
    if (!atomIsNullOrUndefined(hanging) || fromTicketSwap)
        game::logDebug(t,
            game::join(t,
                { game::textAtom(t, "SHOULD CLEANUP CONTEXTUAL TRAINING: "),
                    get(t, hud, gamelib::members::any::whichContextTraining) }));
    if (atomIsNullOrUndefined(hanging))
        return;
    const Check c { t, me, hud, userData, hanging, get(t, hanging, gamelib::members::any::orderData) };
    const Atom customers = get(t, me, gamelib::members::GameModule::customerManager);
    // The closer counts as arrived once the number of customers equals the length of the line-up:
    // with 6 in the line-up, that is at the sixth.
    const bool closerCame = c.numberOf(get(t, customers, gamelib::members::CustomerManager::totalCustomers))
        == c.count(get(t, customers, gamelib::members::CustomerManager::customerLineup));
    // Until then day 2 uses the same rows as later days. Exactly one branch runs per check, so
    // their hints never compete within a pass.
    if (day == 2 && closerCame)
        return closerHints(c, fromTicketSwap);
    if (day >= 2)
        orderHints(c, fromTicketSwap);
}

} // namespace gamehints

// Guarded whole: a hint is never worth stopping the shift for.
void GameModule_checkForContextualTraining(MovieClipObject* self, bool p_fromTicketSwap, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Ordinary script exceptions end here as a log entry. Uncatchable ones are thrown on, because
    // script-level handling must not swallow them.
    try {
        gamehints::check(self, p_fromTicketSwap);
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        // Scripts can throw any value, not just error objects. A thrown string has no message to
        // look up and is logged as it is.
        const Atom message = game::objectOf(e.atom()) ? game::get(t, e.atom(), "message") : e.atom();
        game::logError(
            t, game::join(t, { game::textAtom(t, "Error checking for contextual training: "), message }));
    }
}

} // namespace tvmplus
