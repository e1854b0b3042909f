// game/customers/flow/LineupSpecials.cpp: the second half of the day's
// lineup decision: who orders the current special and where they stand, a
// second customer for a holiday topping being introduced, the coupon
// customer, the dining seats with their buddies, and who brings a new
// special; then the day's summary in the trace.
#include "game/customers/flow/LineupDecision.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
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
using game::textAtom;

namespace flow_specials {

constexpr double kDayToHire = 5;
constexpr double kDaysBetweenSpecials = 3;

double pick(Toplevel* t, const std::vector<double>& values)
{
    // The list must not be empty; each caller checks that before the draw.
    return values[flow::randomIndex(t, values.size())];
}

} // namespace flow_specials

namespace flow {

void LineupDecision::placeSpecialOrderers()
{
    specialCustomers.clear();
    const double special = numberOf(t, get(t, user, gamelib::members::UserData::currentSpecial));
    // No special today leaves specialCustomers empty, and the rest of the decision works with
    // that.
    if (special == -1)
        return;
    std::vector<double> orderers = numbersOf(t,
        game::call(
            t, customers, gamelib::members::CustomerData::getCustomersForSpecial, { number(t, special) }));
    // Whoever stands first is dropped from the candidates, so he is neither reused nor picked for
    // the special.
    if (!lineup.empty() && contains(orderers, lineup[0])) {
        trace(t,
            { textAtom(t,
                "--- first customer was in the lineup of possible guys ordering specials.  remove him!") });
        removeValue(orderers, lineup[0]);
        if (orderers.empty())
            traceError(t, { textAtom(t, " --- UH OH, now NOBODY will order it!  This isn't good...") });
    }
    // A second orderer needs both the bonus and the sign switched on; either one alone leaves it
    // at one.
    const bool twoWanted
        = call(t, user, gamelib::members::UserData::hasBonus, { textAtom(t, "specialsign") }) == kTrueAtom
        && numberOf(t, get(t, user, gamelib::members::UserData::showSpecialSign)) == 1;
    const int wanted = twoWanted ? 2 : 1;
    const bool trained
        = call(t, user, gamelib::members::UserData::hasTrained, { textAtom(t, "cheatsheet") }) == kTrueAtom;
    // Holds the place the first orderer got, so that the fallbacks for the second can avoid it.
    double previous = -1;
    for (int k = 0; k < wanted; ++k) {
        if (orderers.empty()) {
            traceError(t,
                { textAtom(t,
                    "ERROR: Needed another customer to order a special, but there was nobody left!  "
                    "Yikes!") });
            continue;
        }
        // A customer already in the lineup (not first) orders it where he stands.
        if (trained || k > 0) {
            bool reused = false;
            for (size_t i = 0; i < orderers.size() && !reused; ++i) {
                const double g = orderers[i];
                const int p = positionIn(lineup, g);
                // p > 0 rules out both a customer who is absent (-1) and the one who stands first
                // (0).
                if (p > 0 && !contains(specialCustomers, g)) {
                    trace(t,
                        { textAtom(t, " -- "), number(t, g),
                            textAtom(t, " was already in today's lineup, use him for the special!") });
                    specialCustomers.push_back(g);
                    reserved.push_back(p);
                    setTag(size_t(p), "special");
                    // Erasing inside the loop is harmless here because reused ends it before the
                    // index is used again.
                    orderers.erase(orderers.begin() + long(i));
                    previous = p;
                    reused = true;
                }
            }
            if (reused)
                continue;
        }
        const size_t r = randomIndex(t, orderers.size());
        const double g = orderers[r];
        std::vector<double> freeSlots;
        // Free places are those nobody reserved. In a lineup of 6 with a new customer at 0, a
        // topping customer at 1 and the closer at 5, they are 2, 3 and 4. Regular draws are not
        // reserved, even those tagged "holiday", so they can be replaced.
        for (size_t p = 0; p < lineup.size(); ++p)
            if (!contains(reserved, double(p)))
                freeSlots.push_back(double(p));
        size_t placed;
        // Without the training the first orderer always goes to the second place, reserved or not.
        if (!trained && k == 0) {
            trace(t, { textAtom(t, " ---- SPECIAL ---- FIRST TIME ---- MAKE SECOND CUSTOMER ORDER IT") });
            // The old position and the customer about to be displaced must both be read before put
            // overwrites the place; afterwards the search would find the new spot.
            const int p = positionIn(lineup, g);
            placed = fixedPlace(1);
            const double old = placed < lineup.size() ? lineup[placed] : -1;
            put(placed, g);
            setTag(placed, "special");
            reserved.push_back(double(placed));
            // If he was already in the lineup, the two change places, or he would stand there
            // twice. With 10, 4, 7, 9, 8 and g = 9, p is 3 and placed is 1, which gives 10, 9, 7,
            // 4, 8.
            if (p >= 0 && size_t(p) != placed) {
                trace(t,
                    { textAtom(t,
                          " ------------- UH OH, this customer was already in the lineup!  Do a switcheroo "
                          "between "),
                        number(t, g), textAtom(t, " and "), number(t, old) });
                put(size_t(p), old);
                reserved.push_back(p);
            }
        } else if (!freeSlots.empty()) {
            // The search above found nobody to reuse, so this brings in a customer from outside,
            // and the one who held the place drops out of the day.
            placed = size_t(flow_specials::pick(t, freeSlots));
            trace(t,
                { textAtom(t, " -- Add a special-ordering guy at "), number(t, double(placed)),
                    textAtom(t, ". (Customer "), number(t, g), textAtom(t, ")") });
            put(placed, g);
            reserved.push_back(double(placed));
            setTag(placed, "special");
        } else if (k == 1 && previous == 2) {
            trace(t,
                { textAtom(t,
                      " -- SECOND special, nowhere to squeeze him, first guy was already at 2.  make this "
                      "guy at 3. (Customer +"),
                    number(t, g), textAtom(t, ")") });
            placed = fixedPlace(3);
            put(placed, g);
            setTag(placed, "special");
        } else if (k == 1 && previous == 3) {
            trace(t,
                { textAtom(t,
                      " -- SECOND special, nowhere to squeeze him, first guy was already at 3.  make this "
                      "guy at 2. (Customer +"),
                    number(t, g), textAtom(t, ")") });
            placed = fixedPlace(2);
            put(placed, g);
            setTag(placed, "special");
        } else if (lineup.size() > 4 && previous != 3) {
            trace(t,
                { textAtom(t,
                      " -- Nowhere to squeeze a special-ordering guy?  I guess make him at index 3. "
                      "(Customer "),
                    number(t, g), textAtom(t, ")") });
            placed = fixedPlace(3);
            put(placed, g);
            reserved.push_back(double(placed));
            setTag(placed, "special");
        } else {
            trace(t,
                { textAtom(t,
                      " -- Nowhere at all to squeeze a special-ordering guy?  I guess make him at index 2. "
                      "(Customer "),
                    number(t, g), textAtom(t, ")") });
            placed = fixedPlace(2);
            put(placed, g);
            reserved.push_back(double(placed));
            setTag(placed, "special");
        }
        specialCustomers.push_back(g);
        // r still points at g, because orderers has not changed since the draw. Erasing him makes
        // the second turn choose someone else.
        orderers.erase(orderers.begin() + long(r));
        previous = double(placed);
    }
}

// Aims for two customers who order a holiday topping on the day it is revealed, replacing at most
// one. Any other topping, or none, leaves the lineup alone.
void LineupDecision::topUpHolidayTopping()
{
    const Atom topping = call(t, user, gamelib::members::UserData::getToppingToReveal);
    if (isText(topping, "none")
        || call(t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::isHolidayItem,
               { topping })
            != kTrueAtom)
        return;
    // Santa carries the tag "holiday" if he came in through the pool or a swap, so he is told
    // apart by number to keep him from being replaced.
    const double santa
        = numberOf(t, call(t, customers, gamelib::members::any::getCustomerIndex, { textAtom(t, "Santa") }));
    double count = 0;
    std::vector<double> orderers;
    std::vector<double> replaceable;
    for (size_t j = 0; j < lineup.size(); ++j) {
        const bool has = [&] {
            return game::call(t, customers, gamelib::members::CustomerData::customersHaveTopping,
                       { number(t, lineup[j]), topping })
                == kTrueAtom;
        }();
        // Two kinds of place count: those tagged "holiday", and the first place under whatever tag
        // it has. The first place can count but is never offered for replacement. Both lists hold
        // places, not customer numbers.
        if (tags[j] == "holiday") {
            if (has) {
                count += 1;
                orderers.push_back(double(j));
            } else if (lineup[j] != santa && j > 0) {
                replaceable.push_back(double(j));
            }
        } else if (j == 0 && has) {
            count += 1;
            orderers.push_back(0);
        }
    }
    if (count < 2) {
        std::vector<double> candidates = numbersOf(t,
            game::call(t, customers, gamelib::members::CustomerData::getCustomersWithTopping,
                { topping, list(possible) }));
        // Runs backwards so that an erase moves only entries already checked. The test comes
        // before the decrement takes effect, so the unsigned index stops at 0 without wrapping.
        for (size_t i = candidates.size(); i-- > 0;)
            if (contains(lineup, candidates[i]))
                candidates.erase(candidates.begin() + long(i));
        // A swap needs both someone to bring in and a place to give him; if either is missing, the
        // lineup stays as it is.
        if (!candidates.empty() && !replaceable.empty()) {
            const size_t slot = size_t(flow_specials::pick(t, replaceable));
            const double g = flow_specials::pick(t, candidates);
            trace(t,
                { textAtom(t, "-- Adding Customer "), number(t, g), textAtom(t, " to also order "), topping,
                    textAtom(t, " (Replace "), number(t, lineup[slot]), textAtom(t, " at "),
                    number(t, double(slot)), textAtom(t, ")") });
            put(slot, g);
            setTag(slot, "holiday");
            // He is in the lineup now, so he leaves both candidate lists.
            removeValue(possible, g);
            removeValue(holidayOrders, g);
        } else {
            trace(t, { textAtom(t, "-- Couldn't find a Second Customer to order "), topping });
        }
        return;
    }
    trace(t, { textAtom(t, "-- Already have enough customers ordering "), topping });
    std::vector<double> who;
    // names expects customer numbers, so the places are turned back into customers first.
    for (const double j : orderers)
        who.push_back(lineup[size_t(j)]);
    trace(t, { names(who) });
}

void LineupDecision::placeCouponCustomer()
{
    const double coupon = numberOf(t, get(t, user, gamelib::members::UserData::couponCustomer));
    // The coupon counts only on its own day; with no coupon customer the number is -1.
    if (!(coupon > -1)
        || numberOf(t, get(t, user, gamelib::members::UserData::couponDay))
            != numberOf(t, get(t, user, gamelib::members::UserData::currentDay)))
        return;
    if (contains(lineup, coupon)) {
        trace(t, { textAtom(t, " -- Coupon Customer is already in this lineup!  Awesome!") });
        return;
    }
    static constexpr struct {
        const char* tag;
        const char* replacing;
    } kPreference[] = {
        { "none", ", replacing regular customer." },
        { "holiday", ", replacing holiday customer." },
        { "special", ", replacing special-ordering customer." },
    };
    // The tag is the outer loop, so every regular place is tried before any holiday place, and
    // those before the special ones. With tags new, holiday, none, special, closer the coupon
    // customer goes to place 2, not 1. Places tagged otherwise are passed over.
    for (const auto& choice : kPreference)
        for (size_t j = 0; j < tags.size(); ++j)
            if (tags[j] == choice.tag) {
                trace(t,
                    { textAtom(t, " -- Add Coupon Customer at "), number(t, double(j)),
                        textAtom(t, choice.replacing) });
                put(j, coupon);
                return;
            }
    trace(t, { textAtom(t, " -- Add Coupon Customer as #2, couldn't find a better spot.") });
    // Reached only if no place has one of the three tags; the second place is then taken whatever
    // its tag.
    put(fixedPlace(1), coupon);
}

// The second customer dines, and on days of five or more the one before
// the closer; the first and the closer never do.
void LineupDecision::seatDiners()
{
    // Both lists get the lineup's length before the early return, so they stay parallel to it on
    // days without diners too. chooseBringer indexes dining by lineup place and depends on this.
    dining.assign(lineup.size(), false);
    buddies.assign(lineup.size(), -1);
    if (!(flow_specials::kDayToHire <= userNumber(gamelib::members::UserData::getDay)))
        return;
    std::vector<double> pool = numbersOf(
        t, call(t, user, gamelib::members::UserData::getCustomerPool, { number(t, 99), kTrueAtom }));
    // A buddy must not also come as a customer of the day, so everyone in the lineup leaves the
    // pool.
    for (size_t i = pool.size(); i-- > 0;)
        if (contains(lineup, pool[i]))
            pool.erase(pool.begin() + long(i));
    for (size_t j = 1; j + 1 < lineup.size(); ++j) {
        // In a lineup of 4 only place 1 dines; in a lineup of 6, places 1 and 4 do.
        if (!(j == 1 || (j == lineup.size() - 2 && lineup.size() > 4)))
            continue;
        dining[j] = true;
        // With nobody left in the pool the customer still dines, and his buddy stays -1.
        if (!pool.empty()) {
            const size_t r = randomIndex(t, pool.size());
            buddies[j] = pool[r];
            // Removed so that the second dining seat cannot get the same buddy.
            pool.erase(pool.begin() + long(r));
        }
    }
}

void LineupDecision::chooseBringer()
{
    // Both slots are reset first, so each early return below leaves no bringer from the day
    // before.
    manager.setCustomerBringingSpecial(-1);
    manager.setWhichSpecialToEarn(-1);
    const double today = numberOf(t, get(t, user, gamelib::members::UserData::currentDay));
    // With the last special on day 4, day 6 is too early (2) and day 7 is the first that qualifies
    // (3).
    if (!(today - numberOf(t, get(t, user, gamelib::members::UserData::lastDaySpecialEarned))
            >= flow_specials::kDaysBetweenSpecials)) {
        trace(t, { textAtom(t, " -- (Can't earn a new special yet)") });
        return;
    }
    trace(t, { textAtom(t, " -- You can earn a new special today!") });
    const std::vector<double> possibleSpecials
        = numbersOf(t, game::call(t, catalogue, gamelib::members::GameData::getPossibleSpecialsToEarn));
    if (possibleSpecials.empty()) {
        trace(t, { textAtom(t, " -- -- BUT NONE ARE AVAILABLE!  Wait to get a new one later.") });
        return;
    }
    manager.setWhichSpecialToEarn(flow_specials::pick(t, possibleSpecials));
    trace(t, { textAtom(t, " -- -- Will Possibly Earn Special #"), number(t, manager.whichSpecialToEarn()) });
    std::vector<double> candidates;
    // The bringer does not dine, does not order the current special, and is neither first nor the
    // closer. This needs seatDiners and placeSpecialOrderers to have run.
    for (size_t j = 1; j + 1 < lineup.size(); ++j)
        if (!dining[j] && !contains(specialCustomers, lineup[j]))
            candidates.push_back(lineup[j]);
    if (candidates.empty()) {
        traceError(t,
            { textAtom(
                t, " -- -- Couldn't find anyone to bring a new Special -- make the first guy do it.") });
        // The first customer steps in when nobody qualifies. Only an empty lineup still leaves no
        // candidate, and then the special is chosen but has no bringer.
        if (!lineup.empty())
            candidates.push_back(lineup[0]);
    }
    if (candidates.empty())
        return;
    manager.setCustomerBringingSpecial(flow_specials::pick(t, candidates));
    trace(t,
        { textAtom(t, " -- -- Customer "), number(t, manager.customerBringingSpecial()),
            textAtom(t, " will bring the new Special.") });
    // The wait restarts from today as soon as a bringer is chosen. The early returns above leave
    // the stored day alone, so a day with no special available does not use up the chance.
    game::set(t, user, gamelib::members::UserData::lastDaySpecialEarned, number(t, today));
}

void LineupDecision::traceSummary()
{
    trace(t, { textAtom(t, "Chosen Customers Today: "), list(lineup) });
    trace(t, { names(lineup) });
    trace(t, { textAtom(t, "Dining Lineup: "), listOf(t, dining)->toAtom() });
    trace(t, { textAtom(t, "Dining Buddies: "), list(buddies) });
    trace(t, { textAtom(t, "Customers Ordering Special: "), list(specialCustomers) });
    // Reads back the slot chooseBringer has set, so it must run after it; -1 means nobody brings a
    // special and the line is left out.
    if (manager.customerBringingSpecial() > -1)
        trace(t,
            { textAtom(t, "Customer bringing a new Special: "),
                number(t, manager.customerBringingSpecial()) });
}

} // namespace flow
} // namespace tvmplus
