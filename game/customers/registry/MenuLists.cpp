// game/customers/registry/MenuLists.cpp: the lists the menus and the gallery
// show: the count of met customers, the gallery's records in a sort order,
// whether a gift box waits, and the menu's lineup by unlock rank.
#include "game/core/GameLog.h"
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/CustomerData.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/TypedVectorClasses.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <chrono>

namespace tvmplus {

using namespace registry;

// Kept apart from the folder's other files, which may share one unit.
namespace registry_menus {

// The platform's sort options.
constexpr int32_t kNumeric = 16;
// OR-ed with kNumeric this makes 18, the option value for sorting numbers from highest to lowest.
// The name sort passes no options at all.
constexpr int32_t kDescending = 2;
// Stands in for a first day of 0. Under the descending "new" sort such a record comes ahead of
// every real day.
constexpr int32_t kLargestInt = 2147483647;

// What the save record holds of customer i, by its per-customer lists.
struct Records {
    // t and user must stay declared before the three lists, because members are initialised in
    // declaration order and each list is read through both.
    Toplevel* t;
    Atom user;
    Atom unlocked;
    Atom visits;
    Atom firstVisit;

    // The three lists are fetched once here, so a loop over the customers doesn't look them up
    // again for each index.
    Records(ScriptObject* self)
        : t(self->toplevel())
        , user(userData(self))
        , unlocked(game::get(t, user, gamelib::members::UserData::customersUnlocked))
        , visits(game::get(t, user, gamelib::members::UserData::customerVisits))
        , firstVisit(game::get(t, user, gamelib::members::UserData::customerFirstVisit))
    {
    }
    // The unlocked list alone sets the bound for all three lists. Callers loop from 1, so entry 0
    // is never read as a customer.
    uint32_t count() const { return lengthOf(t, unlocked); }
    double entry(Atom list, uint32_t i) const { return numberOf(t, elementAt(list, i)); }
    // Unlocked, and met: a first visit after day 1 or an order served.
    bool available(uint32_t i) const
    {
        // Unlocked has to equal exactly 1 here, while the tally of met customers takes any nonzero
        // value. For an unlocked customer, first visit 1 with 0 visits is not available; first
        // visit 1 with 1 visit is, and so is first visit 4 with 0 visits.
        return entry(unlocked, i) == 1 && (entry(firstVisit, i) > 1 || entry(visits, i) > 0);
    }
    Atom index(uint32_t i) const { return intToAtom(int32_t(i)); }
};

// Both callers hold a ClassLookups local while they build records through this; keep that when
// adding another caller.
Atom newObject(Toplevel* t)
{
    return game::construct(roster::ClassLookups::find(t, "Object"));
}

// A waiting gift box: three stickers earned and the second outfit not yet
// given.
bool hasGiftBox(ScriptObject* self, const Records& r, uint32_t i)
{
    // The sticker amount is asked first, so below three stickers the outfit is never looked up.
    const Atom index = r.index(i);
    return numberOf(r.t,
               game::call(
                   r.t, self->toAtom(), gamelib::members::CustomerData::getCustomerStickerAmount, { index }))
        >= 3
        && !callTruth(r.t, r.user, gamelib::members::UserData::hasAlternateOutfit, { index });
}

} // namespace registry_menus

using namespace registry_menus;

// Stricter than Records::available about visits: a customer with first visit 4 but 0 visits is
// available there and yet is not counted here.
double CustomerData_getNumCustomersUnlocked(ScriptObject* self, MethodEnv*)
{
    const Records r(self);
    double met = 0;
    for (uint32_t i = 1; i < r.count(); ++i)
        if (r.entry(r.unlocked, i) != 0 && r.entry(r.visits, i) != 0)
            ++met;
    return met;
}

// Builds one record per customer and splits them into available and others. Only the available
// ones are sorted; the others follow in index order whatever the key. A key that matches none of
// the four known ones leaves the available ones in index order too.
ArrayObject* CustomerData_getCustomersForMenu(ScriptObject* self, String* p_sortKey, MethodEnv*)
{
    const roster::ClassLookups lookups(self->toplevel());
    const Records r(self);
    Toplevel* t = r.t;
    const Atom me = self->toAtom();
    ArrayObject* available = arrayClassOf(t)->newArray();
    ArrayObject* others = arrayClassOf(t)->newArray();
    for (uint32_t i = 1; i < r.count(); ++i) {
        const Atom index = r.index(i);
        const Atom record = newObject(t);
        game::set(t, record, "idx", index);
        game::set(t, record, "name",
            game::call(t, me, gamelib::members::CustomerData::getCustomerName, { index, kFalseAtom }));
        const double day = callNumber(t, r.user, gamelib::members::UserData::getCustomerFirstDay, { index });
        // A day of 0 becomes the largest int, and any other day is stored as it is.
        game::set(t, record, "day", day == 0 ? intToAtom(kLargestInt) : game::number(t, day));
        // Each seal weighs as much as five stars, so both fit in one sortable number: seal 2 with
        // 3 stars gives 13.
        const double stars = callNumber(t, r.user, gamelib::members::UserData::getCustomerSeal, { index }) * 5
            + callNumber(t, r.user, gamelib::members::UserData::getCustomerStars, { index });
        game::set(t, record, gamelib::members::miniGameScreenMC::stars, game::number(t, stars));
        const double stickers
            = callNumber(t, me, gamelib::members::CustomerData::getCustomerStickerAmount, { index });
        const bool alternate
            = callTruth(t, r.user, gamelib::members::UserData::hasAlternateOutfit, { index });
        // A waiting gift box ranks above three plain stickers.
        game::set(t, record, gamelib::members::any::stickers,
            game::number(t, stickers + (stickers >= 3 && !alternate ? 1 : 0)));
        game::set(t, record, "alt", alternate ? kTrueAtom : kFalseAtom);
        (r.available(i) ? available : others)->push(record);
    }
    // sortOn reorders the array in place, so its result is not needed and the same list is joined
    // with the others afterwards.
    const Atom list = available->toAtom();
    if (sameText(p_sortKey, "abc"))
        game::call(t, list, "sortOn", { game::textAtom(t, "name") });
    else if (sameText(p_sortKey, "new") || sameText(p_sortKey, "stars") || sameText(p_sortKey, "stickers"))
        game::call(t, list, "sortOn",
            { sameText(p_sortKey, "new") ? game::textAtom(t, "day") : p_sortKey->toAtom(),
                intToAtom(kDescending | kNumeric) });
    // concat makes a new array with the sorted available records first, then the others. The cast
    // gives null if the result is not an Array.
    return dynamic_cast<ArrayObject*>(game::objectOf(game::call(t, list, "concat", { others->toAtom() })));
}

// With p_checkTraining set, the answer is false once both lessons are seen, without looking at any
// customer. With only one seen, or the flag off, the customers are searched.
bool CustomerData_anyCustomersHaveGiftBox(ScriptObject* self, bool p_checkTraining, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom user = userData(self);
    // Both sticker lessons seen: the player knows about gift boxes already.
    if (p_checkTraining
        && callTruth(
            t, user, gamelib::members::UserData::hasTrained, { game::textAtom(t, "stickeropenmenu") })
        && callTruth(
            t, user, gamelib::members::UserData::hasTrained, { game::textAtom(t, "stickeropencustomers") }))
        return false;
    const roster::ClassLookups lookups(t);
    const auto start = std::chrono::steady_clock::now();
    game::logDebug(t, game::text(t, "    (((Checking if any customers have a gift box available)))"));
    // Read only after the training check, so the early return costs no list lookups.
    const Records r(self);
    bool found = false;
    // Stops at the first customer that passes both tests. A full gift box does not count while its
    // customer is unavailable.
    for (uint32_t i = 1; i < r.count() && !found; ++i)
        found = hasGiftBox(self, r, i) && r.available(i);
    // Whole milliseconds, rounded down: a search of 0.9 ms is logged as 0.
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
              .count();
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "     (((Took "), game::number(t, double(elapsed)),
                game::textAtom(t, " ms.)))") }));
    return found;
}

// Every customer in the menu's order: those met first, the most recently
// unlocked first; then the others in unlock order. Within a rank the index
// decides (i / 300 stays below 1).
ScriptObject* CustomerData_getCustomerLineupForMenu(ScriptObject* self, MethodEnv*)
{
    const roster::ClassLookups lookups(self->toplevel());
    const Records r(self);
    Toplevel* t = r.t;
    const Atom catalogue = gameData(self);
    ArrayObject* entries = arrayClassOf(t)->newArray();
    for (uint32_t i = 1; i < r.count(); ++i) {
        // A definition without a name still makes a call, with the null string as its tag.
        String* name = Definition(definitionAt(self, i)).customerName();
        const Atom unlock = game::call(t, catalogue, gamelib::members::GameData::getUnlockByTag,
            { name ? name->toAtom() : kNullStringAtom });
        // A customer without an unlock entry uses its own index as the rank, so customer 12 sorts
        // as if its rank were 12.
        const double rank = atomIsNullOrUndefined(unlock)
            ? double(i)
            : numberOf(t, game::get(t, unlock, gamelib::members::UnlockData::rank));
        const Atom entry = newObject(t);
        game::set(t, entry, "num", r.index(i));
        // Customers 30 and 60 at rank 4 get 4.1 and 4.2, so they keep index order and both stay
        // below rank 5. This relies on whole-number ranks and on indexes under 300.
        game::set(t, entry, gamelib::members::any::rank, game::number(t, double(i) / 300 + rank));
        entries->push(entry);
    }
    // The numeric option matters: compared as text, 10.1 would come before 9.2.
    game::call(t, entries->toAtom(), "sortOn", { game::textAtom(t, "rank"), intToAtom(kNumeric) });
    auto* vectors = static_cast<IntVectorClass*>(t->builtinClass(builtinlib::classes::Vector_int));
    IntVectorObject* lineup = vectors->newVector(0, false);
    // The walk goes up the ranks. Unmet customers are added at the end and keep that order; met
    // ones are put at the front, which reverses theirs. With A met, B unmet and C met in rising
    // rank, the lineup goes [A], [A, B], [C, A, B].
    for (uint32_t e = 0; e < entries->getLength(); ++e) {
        const Atom num = game::get(t, entries->getUintProperty(e), "num");
        const uint32_t i = uint32_t(numberOf(t, num));
        if (r.entry(r.unlocked, i) == 0 || r.entry(r.visits, i) == 0)
            lineup->pushValues(&num, 1);
        else
            lineup->unshiftValues(&num, 1);
    }
    return lineup;
}

} // namespace tvmplus
