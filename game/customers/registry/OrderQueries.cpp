// game/customers/registry/OrderQueries.cpp: what the lineup decision asks of
// the customers' orders for today (a holiday order of the month, an
// ingredient, the best match for the special) and the development tallies.
// Every answer is made from the order each customer will really place.
#include "game/core/GameLog.h"
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/CustomerData.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

using namespace registry;

// Kept apart from the folder's other files, which may share one unit.
namespace registry_queries {

// The log line of names and the returned array both stop at this many customers.
constexpr uint32_t kMostForSpecial = 8;
// Makes 18: compare as numbers, highest first.
constexpr int32_t kNumericDescending = 16 | 2;

// A single customer index or an Array of them; anything else is no customer.
ArrayObject* customersOf(Toplevel* t, Atom customers)
{
    // An Array is returned as it is, not copied, so callers must only read it.
    if (auto* list = dynamic_cast<ArrayObject*>(game::objectOf(customers)))
        return list;
    // The number 12 becomes [12]. Null or a string becomes an empty array, for which the callers'
    // loops do not run and the answer is false.
    ArrayObject* one = newArray(t);
    if (atomIsNumber(customers))
        one->push(customers);
    return one;
}

// Fetches the customer's order data, passing -1 as the second argument, and compares its month by
// plain equality. A month argument of 0 therefore matches an order whose month is 0.
bool hasHolidayOrder(ScriptObject* self, Atom customer, double month)
{
    Toplevel* t = self->toplevel();
    const Atom order = game::call(
        t, self->toAtom(), gamelib::members::CustomerData::getCustomerOrderData, { customer, intToAtom(-1) });
    return numberOf(t, game::get(t, order, "month")) == month;
}

// How many entries of the customer's order today name the ingredient: as an
// entry's first element, or as the second of a [cookie, mixable] entry.
uint32_t matchesOf(ScriptObject* self, Atom customer, String* ingredient)
{
    Toplevel* t = self->toplevel();
    const Atom entries
        = game::call(t, self->toAtom(), gamelib::members::CustomerData::getCustomerOrder, { customer });
    // Counts entries, not mentions: an entry naming the ingredient in both places adds one, while
    // two separate entries add two.
    uint32_t matches = 0;
    const uint32_t count = lengthOf(t, entries);
    for (uint32_t e = 0; e < count; ++e) {
        const Atom entry = elementAt(entries, e);
        const uint32_t size = lengthOf(t, entry);
        // Strings are compared by their text. A null element matches only a null ingredient, and
        // an element of another kind matches nothing.
        const auto is = [&](uint32_t at) {
            const Atom value = elementAt(entry, at);
            return atomIsString(value) ? sameText(atomPointer<String>(value), ingredient)
                                       : atomIsNull(value) && !ingredient;
        };
        // The size is checked before the second element is read, because an entry may have just
        // one.
        if (is(0) || (size > 1 && is(1)))
            ++matches;
    }
    return matches;
}

// The ingredients of one category of an order: its list, read by position.
bool listHolds(Toplevel* t, Atom list, Atom value)
{
    // Values are compared with the runtime's own equals, which answers with an atom; hence the
    // test against kTrueAtom rather than a plain truth test.
    const uint32_t length = lengthOf(t, list);
    for (uint32_t i = 0; i < length; ++i)
        if (t->core()->equals(elementAt(list, i), value) == kTrueAtom)
            return true;
    return false;
}

} // namespace registry_queries

using namespace registry_queries;

// The result keeps the order of the given list, and a customer listed twice there appears twice
// here.
ArrayObject* CustomerData_getCustomersWithHolidayOrder(
    ScriptObject* self, double p_month, ArrayObject* p_customers, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* found = newArray(t);
    // A null list raises the script's TypeError, unlike an empty one, which gives an empty result.
    if (!p_customers)
        t->throwTypeError(errors::kError1009);
    for (uint32_t i = 0; i < p_customers->getLength(); ++i)
        if (hasHolidayOrder(self, p_customers->getUintProperty(i), p_month))
            found->push(p_customers->getUintProperty(i));
    return found;
}

// Takes the first match in list order, so the caller's ordering decides who is chosen. When nobody
// matches the answer is -1, which callers must test before using it as an index.
double CustomerData_getCustomerWithHolidayOrder(
    ScriptObject* self, double p_month, ArrayObject* p_customers, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_customers)
        t->throwTypeError(errors::kError1009);
    for (uint32_t i = 0; i < p_customers->getLength(); ++i)
        if (hasHolidayOrder(self, p_customers->getUintProperty(i), p_month))
            return numberOf(t, p_customers->getUintProperty(i));
    return -1;
}

// Accepts one index or an Array through customersOf, so null gives false here instead of the
// TypeError its two neighbours raise.
bool CustomerData_customersHaveHolidayOrder(ScriptObject* self, Atom p_customers, double p_month, MethodEnv*)
{
    ArrayObject* customers = customersOf(self->toplevel(), p_customers);
    for (uint32_t i = 0; i < customers->getLength(); ++i)
        if (hasHolidayOrder(self, customers->getUintProperty(i), p_month))
            return true;
    return false;
}

// A customer whose order uses the ingredient twice is listed twice.
ArrayObject* CustomerData_getCustomersWithTopping(
    ScriptObject* self, String* p_ingredient, ArrayObject* p_customers, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_customers)
        t->throwTypeError(errors::kError1009);
    ArrayObject* found = newArray(t);
    for (uint32_t i = 0; i < p_customers->getLength(); ++i) {
        const Atom customer = p_customers->getUintProperty(i);
        // matchesOf runs once, as the loop's starting value, and the loop counts it down: two
        // matching entries push the customer twice in a row.
        for (uint32_t m = matchesOf(self, customer, p_ingredient); m > 0; --m)
            found->push(customer);
    }
    return found;
}

// Stops at the first customer with at least one matching entry, so later orders are not fetched.
// The answer is -1 if none has one.
double CustomerData_getCustomerWithTopping(
    ScriptObject* self, String* p_ingredient, ArrayObject* p_customers, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_customers)
        t->throwTypeError(errors::kError1009);
    for (uint32_t i = 0; i < p_customers->getLength(); ++i)
        if (matchesOf(self, p_customers->getUintProperty(i), p_ingredient) > 0)
            return numberOf(t, p_customers->getUintProperty(i));
    return -1;
}

// A lone index works as well as an Array, and the search ends at the first match.
bool CustomerData_customersHaveTopping(ScriptObject* self, Atom p_customers, String* p_ingredient, MethodEnv*)
{
    ArrayObject* customers = customersOf(self->toplevel(), p_customers);
    for (uint32_t i = 0; i < customers->getLength(); ++i)
        if (matchesOf(self, customers->getUintProperty(i), p_ingredient) > 0)
            return true;
    return false;
}

// The pool customers whose orders today share most with the special's
// recipe, a dominant ingredient counting twice; a customer whose order today
// is the current holiday's is not asked.
ArrayObject* CustomerData_getCustomersForSpecial(ScriptObject* self, double p_special, MethodEnv*)
{
    // The work runs in three steps: find the special and its recipe, score each pool customer's
    // order against the recipe, then sort the scores and keep the best few.
    Toplevel* t = self->toplevel();
    const roster::ClassLookups lookups(t);
    const Atom me = self->toAtom();
    const Atom user = userData(self);
    ArrayObject* result = newArray(t);
    const Atom candidates = game::call(
        t, user, gamelib::members::UserData::getCustomerPool, { intToAtom(2147483647), kFalseAtom });
    // An argument of -1 means the current special from the user data; any other number is used
    // directly.
    const double special = p_special == -1
        ? numberOf(t, game::get(t, user, gamelib::members::UserData::currentSpecial))
        : p_special;
    // Also covers a current special that is itself negative. The result is then an empty array,
    // never null.
    if (special < 0)
        return result;
    const Atom item
        = game::call(t, gameData(self), gamelib::members::GameData::getSpecial, { game::number(t, special) });
    // A number with no special behind it ends here, before a recipe is made or anything is logged.
    if (atomIsNullOrUndefined(item))
        return result;
    const Atom recipe = game::call(
        t, me, gamelib::members::CustomerData::getSpecialOrder, { intToAtom(25), game::number(t, special) });
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "Trying to match Special: "),
                game::call(t, recipe, gamelib::members::any::output) }));
    const Atom dominant = game::get(t, item, gamelib::members::SpecialItem::dominantIngredients);
    // Read once before the loop, since it is the same for every candidate.
    const double holidayMonth = callNumber(t, user, gamelib::members::UserData::getHolidayMonth);
    struct Category {
        const char* list;
        const char* match;
    };
    // Each list name is used as a property of both the recipe and the order, so the two must share
    // these names. A category added here needs its list on both.
    static constexpr Category kCategories[] = { { "cookies", "(MATCH COOKIE)" },
        { "mixables", "(MATCH MIXABLE)" }, { "icecreams", "(MATCH ICE CREAM)" }, { "drops", "(MATCH DROP)" },
        { "toppings", "(MATCH TOPPING)" } };
    ArrayObject* records = newArray(t);
    const uint32_t count = lengthOf(t, candidates);
    for (uint32_t c = 0; c < count; ++c) {
        const Atom customer = elementAt(candidates, c);
        const double seal = callNumber(t, user, gamelib::members::UserData::getCustomerSeal, { customer });
        // The order is asked for at one above the customer's seal: seal 2 asks with 3.
        const Atom order = game::call(t, me, gamelib::members::CustomerData::getAvailableOrder,
            { customer, game::number(t, seal + 1), kFalseAtom });
        const double month = numberOf(t, game::get(t, order, "month"));
        // Month 0 marks an order with no holiday, so it is never skipped, even when the holiday
        // month is 0 as well.
        if (month != 0 && month == holidayMonth)
            continue;
        double score = 0;
        for (const Category& category : kCategories) {
            // A string_view compares the characters; comparing the two char pointers would test
            // addresses instead.
            const bool drops = std::string_view(category.list) == "drops";
            const Atom wanted = game::get(t, recipe, category.list);
            const Atom ordered = game::get(t, order, category.list);
            // Starts empty for each category, so an ingredient scores once per category but could
            // score again under another one.
            std::vector<Atom> scored;
            for (uint32_t i = 0; i < lengthOf(t, wanted); ++i) {
                const Atom x = elementAt(wanted, i);
                // Only drops may hold blank places. Without this skip, a blank in the recipe could
                // match a blank in the order and earn a point.
                if (drops && (atomIsNull(x) || (atomIsString(x) && atomPointer<String>(x)->length() == 0)))
                    continue;
                const bool already = std::any_of(scored.begin(), scored.end(),
                    [&](Atom y) { return t->core()->equals(x, y) == kTrueAtom; });
                // Both tests come before the score. With recipe [a, a, b], order [a, b] and a
                // dominant, the first a gives 2, the second is skipped and b gives 1, making 3.
                if (already || !listHolds(t, ordered, x))
                    continue;
                scored.push_back(x);
                game::logDebug(t, game::text(t, category.match));
                score += listHolds(t, dominant, x) ? 2 : 1;
            }
        }
        // Customers who share nothing with the recipe get no record, so the result can be shorter
        // than the limit, or empty.
        if (score > 0) {
            const Atom record = game::construct(roster::ClassLookups::find(t, "Object"));
            game::set(t, record, gamelib::members::Challenge::customer, customer);
            game::set(t, record, "matches", game::number(t, score));
            records->push(record);
        }
    }
    // Sorts the records in place by score, best first, which the cut-off in the next loop depends
    // on.
    game::call(
        t, records->toAtom(), "sortOn", { game::textAtom(t, "matches"), intToAtom(kNumericDescending) });
    String* names = game::text(t, "");
    // Ends at the limit or at the last record, whichever comes first.
    for (uint32_t r = 0; r < records->getLength() && r < kMostForSpecial; ++r) {
        const Atom customer
            = game::get(t, records->getUintProperty(r), gamelib::members::Challenge::customer);
        result->push(customer);
        const Atom name
            = game::call(t, me, gamelib::members::CustomerData::getCustomerName, { customer, kFalseAtom });
        // The first name starts the text and later ones add a comma before themselves, giving "A,
        // B, C" with no comma at either end.
        names = r == 0 ? game::join(t, { name })
                       : game::join(t, { names->toAtom(), game::textAtom(t, ", "), name });
    }
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, " -- "), game::get(t, item, "title"), game::textAtom(t, ": "),
                names->toAtom() }));
    return result;
}

// Tallies names in three parallel arrays: slot n of the types, the amounts and the closers'
// amounts belong to the same item. Anything that adds to or removes from one must do the same to
// the others.
void CustomerData_addVerifyItems(ScriptObject* self, ArrayObject* p_names, bool p_isCloser, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::CustomerDataSlotsAccess<> data(self);
    ArrayObject* types = data.verifyTypes();
    ArrayObject* amounts = data.verifyAmounts();
    ArrayObject* closers = data.verifyAmountsClosers();
    // All four are checked before anything changes, so a null one leaves the tallies as they were.
    if (!p_names || !types || !amounts || !closers)
        t->throwTypeError(errors::kError1009);
    for (uint32_t i = 0; i < p_names->getLength(); ++i) {
        const Atom item = p_names->getUintProperty(i);
        double at = callNumber(t, types->toAtom(), "indexOf", { item });
        if (at < 0) {
            // The new slot is the length before the push: with three types held it is 3, exactly
            // where the item lands. Taken after the push, it would point one past it.
            at = types->getLength();
            types->push(item);
            // Both counts start at 0 for a new item, even when it is not a closer's, so that the
            // arrays stay equally long.
            amounts->push(intToAtom(0));
            closers->push(intToAtom(0));
        }
        const auto add = [&](ArrayObject* list) {
            list->setUintProperty(
                uint32_t(at), game::number(t, numberOf(t, list->getUintProperty(uint32_t(at))) + 1));
        };
        // The total grows for every name and the closers' count only for a closer, so the closers'
        // figure is a part of the total, not an addition to it.
        add(amounts);
        if (p_isCloser)
            add(closers);
    }
}

// The development check of every definition but the placeholder and the
// critic; the tallies start over and are never printed.
void CustomerData_outputTallies(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::CustomerDataSlotsAccess<> data(self);
    game::logDebug(t, game::text(t, " ---- ---- VERIFY ORDERS ---- ----"));
    // Fresh arrays go in before the first verifyOrder call, because addVerifyItems throws when one
    // of them is null.
    data.setVerifyTypes(newArray(t));
    data.setVerifyAmounts(newArray(t));
    data.setVerifyAmountsClosers(newArray(t));
    ArrayObject* files = definitions(self);
    // Starting at 2 passes over the definitions at 0 and 1. With fewer than three definitions
    // nothing is checked and just the two log lines appear.
    for (uint32_t k = 2; k < files->getLength(); ++k)
        game::call(t, definitionAt(self, k)->toAtom(), gamelib::members::CustomerDataFile::verifyOrder,
            { self->toAtom() });
    game::logDebug(t, game::text(t, " ---- ---- ---- DONE ---- ---- ----"));
}

} // namespace tvmplus
