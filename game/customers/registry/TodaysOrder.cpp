// game/customers/registry/TodaysOrder.cpp: what a customer orders today: the
// stored order of the month cut to the customer's level and adapted,
// ingredient by ingredient, to what the player has unlocked; the special's
// recipe; the food critic's order, drawn from the seeded generator so that it
// holds all day; and the unadapted stored orders.
#include "game/core/GameLog.h"
#include "game/customers/registry/RegistryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "game/customers/roster/RosterRows.h"
#include "gen/game/CustomerData.h"
#include "gen/game/CustomerOrder.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace tvmplus {

using namespace registry;
using roster::Food;
using roster::FoodConstant;

// Kept apart from the folder's other files, which may share one unit.
namespace registry_orders {

// The stored sections a level orders, in order.
constexpr uint32_t kLevel1[] = { 1 };
// Stored section 1 is in each of the three lists. Level 2 adds the section after it and level 3
// the one before it, and the new order receives them in the sequence written here.
constexpr uint32_t kLevel2[] = { 1, 2 };
constexpr uint32_t kLevel3[] = { 0, 1, 2 };

// Levels need not be whole: 2.5 gives the level 2 list. Anything below 2 gives section 1 alone.
// The spans point at constants of static lifetime, so they stay valid after the return.
std::span<const uint32_t> sectionsOf(double level)
{
    if (level >= 3)
        return kLevel3;
    return level >= 2 ? std::span<const uint32_t>(kLevel2) : std::span<const uint32_t>(kLevel1);
}

// What an adaptation reads: the game's ingredient constants and the save
// record's unlocks.
struct Pantry {
    // This must stay the first member. Members are initialised in the order they are declared, and
    // the initialiser of food already reads t.
    Toplevel* t;
    Food food;
    Atom user;

    explicit Pantry(ScriptObject* self)
        : t(self->toplevel())
        , food(game::objectOf(roster::ClassLookups::find(t, "verodIred.data.FoodData")))
        , user(userData(self))
    {
    }
    // The constant is a pointer to a getter of Food, so the rules below can name ingredients and
    // have the text read from the game's data when it is needed.
    Atom of(FoodConstant constant) const
    {
        String* value = (food.*constant)();
        return value ? value->toAtom() : kNullStringAtom;
    }
    // A value that is not a string matches no constant. An undefined entry, from an order that
    // stops short, therefore passes by the named substitutions and ends at the last default of its
    // rule.
    bool is(Atom value, FoodConstant constant) const
    {
        return atomIsString(value) && sameText(atomPointer<String>(value), (food.*constant)());
    }
    bool isAny(Atom value, std::initializer_list<FoodConstant> constants) const
    {
        for (const FoodConstant constant : constants)
            if (is(value, constant))
                return true;
        return false;
    }
    // hasTopping of the value as text; a value an order lacks is not unlocked.
    bool unlocked(Atom value) const
    {
        if (value == kUndefinedAtom)
            return false;
        return callTruth(
            t, user, gamelib::members::UserData::hasTopping, { t->core()->atomToString(value)->toAtom() });
    }
    bool unlocked(FoodConstant constant) const { return unlocked(of(constant)); }
};

// order.list[at], undefined where the list stops short.
Atom entryOf(Toplevel* t, Atom order, const char* list, uint32_t at)
{
    // A customer may lack the order asked for. Reading it as undefined here spares the adaptation
    // a null check for each list it takes from the year-round order.
    if (atomIsNullOrUndefined(order))
        return kUndefinedAtom;
    const Atom values = game::get(t, order, list);
    return at < lengthOf(t, values) ? elementAt(values, at) : kUndefinedAtom;
}

// Both null and a text of length 0 count as no drop. Callers compare the result for two sections,
// so both forms have to give the same answer.
bool isEmptyDrop(Atom drop)
{
    return atomIsNull(drop) || (atomIsString(drop) && atomPointer<String>(drop)->length() == 0);
}

// The month's cookie is kept if unlocked. A locked gingerbread becomes fudge when fudge is
// unlocked; with fudge locked as well it becomes regular dough, which is returned without asking
// the save record.
Atom cookieFor(const Pantry& p, Atom m)
{
    if (p.unlocked(m))
        return m;
    if (p.isAny(m, { &Food::DOUGH_GINGERBREAD, &Food::DOUGH_REDVELVET }) && p.unlocked(&Food::DOUGH_FUDGE))
        return p.of(&Food::DOUGH_FUDGE);
    return p.of(&Food::DOUGH_REGULAR);
}

// Here m is the month's entry and d the year-round entry of the same section. Once both are
// locked, the substitute is chosen by what d is, and m no longer matters.
Atom mixableFor(const Pantry& p, Atom m, Atom d)
{
    if (p.unlocked(m))
        return m;
    if (p.unlocked(d))
        return d;
    // This has to come before the peanut rule, which also covers potato chips. With d as locked
    // potato chips, unlocked pretzel bites win, then unlocked peanuts, and failing both the result
    // is white chocolate chips.
    if (p.is(d, &Food::MIXABLE_POTATOCHIPS) && p.unlocked(&Food::MIXABLE_PRETZELBITES))
        return p.of(&Food::MIXABLE_PRETZELBITES);
    if (p.is(d, &Food::MIXABLE_TOFFEE))
        return p.of(&Food::MIXABLE_CHOCOLATECHIPS);
    if (p.isAny(d, { &Food::MIXABLE_PRETZELBITES, &Food::MIXABLE_POTATOCHIPS })
        && p.unlocked(&Food::MIXABLE_PEANUTS))
        return p.of(&Food::MIXABLE_PEANUTS);
    if (p.isAny(d, { &Food::MIXABLE_BUTTERZINGER, &Food::MIXABLE_RAISINS, &Food::MIXABLE_MINTBAR }))
        return p.of(&Food::MIXABLE_CHOCOLATECHIPS);
    if (p.isAny(d, { &Food::MIXABLE_BLUEBERRIES, &Food::MIXABLE_HOTRODS, &Food::MIXABLE_POMEGRANATES }))
        return p.of(&Food::MIXABLE_YUMNMS);
    return p.of(&Food::MIXABLE_WHITECHOCOLATECHIPS);
}

// This takes the same steps as mixableFor: the month's entry, the year-round entry, then a flavour
// picked by the year-round one. The chosen flavours are checked for being unlocked, except vanilla
// at the end.
Atom iceCreamFor(const Pantry& p, Atom m, Atom d)
{
    if (p.unlocked(m))
        return m;
    if (p.unlocked(d))
        return d;
    if (p.isAny(d,
            { &Food::ICECREAM_ROCKYROAD, &Food::ICECREAM_MOCHA, &Food::ICECREAM_COCOCOOLADA,
                &Food::ICECREAM_SPUMONI })
        && p.unlocked(&Food::ICECREAM_CHOCOLATE))
        return p.of(&Food::ICECREAM_CHOCOLATE);
    // Moon mist and blue moon stand in this test and in the next, so the order counts. A locked
    // moon mist gives purple burple if unlocked, else strawberry if unlocked, else vanilla.
    if (p.isAny(d, { &Food::ICECREAM_MOONMIST, &Food::ICECREAM_BLUEMOON })
        && p.unlocked(&Food::ICECREAM_PURPLEBURPLE))
        return p.of(&Food::ICECREAM_PURPLEBURPLE);
    if (p.isAny(d,
            { &Food::ICECREAM_RASPBERRY, &Food::ICECREAM_WATERMELON, &Food::ICECREAM_MOONMIST,
                &Food::ICECREAM_PURPLEBURPLE, &Food::ICECREAM_BLUEMOON })
        && p.unlocked(&Food::ICECREAM_STRAWBERRY))
        return p.of(&Food::ICECREAM_STRAWBERRY);
    if (p.is(d, &Food::ICECREAM_TIGERTAIL) && p.unlocked(&Food::ICECREAM_HOKEYPOKEY))
        return p.of(&Food::ICECREAM_HOKEYPOKEY);
    return p.of(&Food::ICECREAM_VANILLA);
}

// An empty drop stays empty.
Atom dropFor(const Pantry& p, Atom m, Atom d)
{
    // An undefined entry is a section the month's order lacks, not an empty drop, so it goes on to
    // the year-round entry. That entry gets no exemption for being empty: unless hasTopping
    // accepts it, the cherry is used.
    if (p.unlocked(m) || (m != kUndefinedAtom && isEmptyDrop(m)))
        return m;
    if (p.unlocked(d))
        return d;
    return p.of(&Food::DROP_CHERRY);
}

// The kept or replacing topping; undefined when it is left out.
Atom toppingFor(const Pantry& p, Atom topping, Atom yearRound)
{
    // Unlike the section rules, this one looks for a substitute by the month's topping itself. The
    // year-round topping at the same position matters for SYRUP_PEANUTBUTTERFLUFF alone.
    if (p.unlocked(topping))
        return topping;
    if (p.is(topping, &Food::SYRUP_CHOCOLATEVADEZI) && p.unlocked(&Food::SYRUP_WHIPPEDCREAM))
        return p.of(&Food::SYRUP_WHIPPEDCREAM);
    if (p.is(topping, &Food::SYRUP_PEANUTBUTTERFLUFF)) {
        // The year-round topping is preferred to whipped cream here, but must be
        // SYRUP_CHOCOLATEVADEZI and unlocked. When neither can be used, control runs on to the end
        // and the topping is left out.
        if (p.is(yearRound, &Food::SYRUP_CHOCOLATEVADEZI) && p.unlocked(yearRound))
            return yearRound;
        if (p.unlocked(&Food::SYRUP_WHIPPEDCREAM))
            return p.of(&Food::SYRUP_WHIPPEDCREAM);
    }
    if (p.is(topping, &Food::DROP_CHOCOLATEBANANA) && p.unlocked(&Food::DROP_BANANA))
        return p.of(&Food::DROP_BANANA);
    return kUndefinedAtom;
}

// The month is stored with the order. Adapted orders pass on the month of their stored order,
// while the special's and the critic's pass 0, which getCustomerFavoriteHoliday does not count as
// a holiday.
Atom newOrder(Toplevel* t, double month)
{
    return game::construct(
        roster::ClassLookups::find(t, "verodIred.data.CustomerOrder"), { game::number(t, month) });
}

// The customer's stored order of the month (the starter month's only from the
// second year on), or the first holiday order of any month.
Atom storedOrder(ScriptObject* self, double customer, bool preferHoliday)
{
    Toplevel* t = self->toplevel();
    const Atom user = userData(self);
    const Atom month = game::call(t, user, gamelib::members::UserData::getMonth);
    const Atom newYear = game::call(t, user, gamelib::members::UserData::isNewYear);
    return game::call(t, definitionAt(self, customer)->toAtom(), gamelib::members::any::getCustomerOrder,
        { month, newYear, preferHoliday ? kTrueAtom : kFalseAtom });
}

double sealOf(ScriptObject* self, double customer)
{
    Toplevel* t = self->toplevel();
    return callNumber(
        t, userData(self), gamelib::members::UserData::getCustomerSeal, { game::number(t, customer) });
}

// The rules that pick today's order; `secret` -1 for none. `forRecord` names
// the trace of the special as getCustomerOrderData writes it.
Atom todaysOrder(ScriptObject* self, double customer, double secret, bool forRecord)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom index = game::number(t, customer);
    // The critic is tested first, so a secret special asked for this customer is ignored. The -1
    // leaves the generator on the seed of the current day.
    if (customer == kFoodCritic)
        return game::call(t, me, gamelib::members::CustomerData::getFoodCriticOrder, { intToAtom(-1) });
    if (secret != -1) {
        game::logDebug(t,
            game::join(t,
                { game::textAtom(t, "Checking for a SECRET SPECIAL ORDER ("), game::number(t, secret),
                    game::textAtom(t, ")") }));
        return game::call(
            t, me, gamelib::members::CustomerData::getSpecialOrder, { index, game::number(t, secret) });
    }
    // Without a customer manager the special and dining room rules are skipped, and the customer
    // gets the plain order for the seal at the end.
    const Atom manager = customerManager(self);
    if (!atomIsNullOrUndefined(manager)) {
        // This is asked before the test for bringing a special, so a customer for whom both hold
        // gets the recipe and not an adapted order.
        if (callTruth(t, manager, gamelib::members::CustomerManager::isOrderingSpecial, { index })) {
            game::logDebug(t,
                game::join(t,
                    { game::textAtom(t,
                          forRecord ? "Get a SPECIAL order data for customer "
                                    : "Get a SPECIAL order for customer "),
                        index }));
            return game::call(
                t, me, gamelib::members::CustomerData::getSpecialOrder, { index, intToAtom(-1) });
        }
        // These customers order one level above their usual one. With a seal of 0 they order at
        // level 2, stored sections 1 and 2, where the last return would give level 1, section 1
        // alone. Levels past 3 are clamped in getAvailableOrder.
        if (callTruth(t, manager, gamelib::members::CustomerManager::isBringingSpecial, { index })
            || callTruth(t, manager, gamelib::members::CustomerManager::isInDiningRoom, { index }))
            return game::call(t, me, gamelib::members::CustomerData::getAvailableOrder,
                { index, game::number(t, sealOf(self, customer) + 2), kFalseAtom });
    }
    return game::call(t, me, gamelib::members::CustomerData::getAvailableOrder,
        { index, game::number(t, sealOf(self, customer) + 1), kFalseAtom });
}

// The value as an Array; anything else reads as null.
ArrayObject* arrayOf(Atom value)
{
    return dynamic_cast<ArrayObject*>(game::objectOf(value));
}

// The critic's candidates: a list's unlocked entries.
std::vector<Atom> unlockedOf(const Pantry& p, Atom list)
{
    // List order is kept, and the critic's draws pick by position. The same seed therefore gives
    // the same order just as long as the unlocked lists stay the same.
    std::vector<Atom> kept;
    const uint32_t length = lengthOf(p.t, list);
    for (uint32_t i = 0; i < length; ++i)
        if (p.unlocked(elementAt(list, i)))
            kept.push_back(elementAt(list, i));
    return kept;
}

} // namespace registry_orders

using namespace registry_orders;

// Passing true changes the wording of one trace line and nothing else; the choice of order is the
// same as for getCustomerOrder when no secret is given.
ScriptObject* CustomerData_getCustomerOrderData(
    ScriptObject* self, double p_customer, double p_secret, MethodEnv*)
{
    return game::objectOf(todaysOrder(self, p_customer, p_secret, true));
}

ArrayObject* CustomerData_getCustomerOrder(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return arrayOf(game::call(
        t, todaysOrder(self, p_customer, -1, false), gamelib::members::CustomerOrder::getOrderAsArray));
}

// A special orderer is served the special's logo alone.
ArrayObject* CustomerData_getCustomerOrderForGiving(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom index = game::number(t, p_customer);
    // This test is made ahead of getCustomerOrder because that method would flatten the special
    // with getOrderAsArray, while giving needs getOrderAsGivingArray.
    const Atom manager = customerManager(self);
    if (!atomIsNullOrUndefined(manager)
        && callTruth(t, manager, gamelib::members::CustomerManager::isOrderingSpecial, { index }))
        return arrayOf(game::call(t,
            game::call(t, me, gamelib::members::CustomerData::getSpecialOrder, { index, intToAtom(-1) }),
            gamelib::members::CustomerOrder::getOrderAsGivingArray));
    return arrayOf(game::call(t, me, gamelib::members::CustomerData::getCustomerOrder, { index }));
}

// No random draws: the same inputs always give the same order. The
// replacements themselves are used unchecked.
ScriptObject* CustomerData_getAvailableOrder(
    ScriptObject* self, double p_customer, double p_level, bool p_preferHoliday, MethodEnv*)
{
    const Pantry p(self);
    Toplevel* t = p.t;
    // A closer orders all three sections; NaN clamps to 1.
    const double level
        = Definition(definitionAt(self, p_customer)).isCloser() ? 3 : std::fmin(3, std::fmax(1, p_level));
    const Atom month = storedOrder(self, p_customer, p_preferHoliday);
    // Month 0 without a holiday preference asks for the year-round order. It supplies the second
    // choice, section by section, for mixables, ice creams and drops, and the hint for toppings.
    const Atom yearRound = game::call(t, definitionAt(self, p_customer)->toAtom(),
        gamelib::members::any::getCustomerOrder, { intToAtom(0), kFalseAtom, kFalseAtom });
    // The adaptation fills a new order, so the stored one can be read again for another day or
    // another level.
    const Atom order = newOrder(t, numberOf(t, game::get(t, month, "month")));
    // The index s counts stored sections, not those of the new order. At level 1, stored section 1
    // is the first and sole section added. Both stored orders are read at the same s, so their
    // entries belong together.
    for (const uint32_t s : sectionsOf(level)) {
        // Cookies have no year-round second choice; cookieFor decides from the month's entry
        // alone.
        const Atom cookie = cookieFor(p, entryOf(t, month, gamelib::members::any::cookies, s));
        const Atom mixable = mixableFor(p, entryOf(t, month, gamelib::members::CustomerOrder::mixables, s),
            entryOf(t, yearRound, gamelib::members::CustomerOrder::mixables, s));
        const Atom iceCream = iceCreamFor(p, entryOf(t, month, gamelib::members::CustomerOrder::icecreams, s),
            entryOf(t, yearRound, gamelib::members::CustomerOrder::icecreams, s));
        const Atom drop = dropFor(p, entryOf(t, month, gamelib::members::CustomerOrder::drops, s),
            entryOf(t, yearRound, gamelib::members::CustomerOrder::drops, s));
        game::call(
            t, order, gamelib::members::CustomerOrder::addSection, { cookie, mixable, iceCream, drop });
    }
    // The level cuts sections but not toppings: the whole stored list is walked at each level.
    const Atom toppings = game::get(t, month, gamelib::members::any::toppings);
    const uint32_t toppingCount = lengthOf(t, toppings);
    for (uint32_t k = 0; k < toppingCount; ++k) {
        const Atom kept = toppingFor(
            p, elementAt(toppings, k), entryOf(t, yearRound, gamelib::members::any::toppings, k));
        if (kept != kUndefinedAtom)
            game::call(t, order, gamelib::members::CustomerOrder::addTopping, { kept });
    }
    // Two sections, one without a drop: both carry the other's.
    ScriptObject* drops = game::objectOf(game::get(t, order, gamelib::members::CustomerOrder::drops));
    // An order has two sections at level 2. If the first drop is empty and the second a cherry,
    // slot 0 is set to the cherry. Two filled or two empty drops are left alone.
    if (drops->getLengthProperty() == 2) {
        const Atom first = drops->getUintProperty(0);
        const Atom second = drops->getUintProperty(1);
        if (isEmptyDrop(first) != isEmptyDrop(second))
            drops->setUintProperty(isEmptyDrop(first) ? 0 : 1, isEmptyDrop(first) ? second : first);
    }
    // This must follow the topping loop, where locked toppings without a substitute are dropped
    // and may leave the list empty. Sprinkles are added without asking whether they are unlocked.
    if (lengthOf(t, game::get(t, order, gamelib::members::any::toppings)) == 0)
        game::call(t, order, gamelib::members::CustomerOrder::addTopping, { p.of(&Food::SHAKER_SPRINKLES) });
    return game::objectOf(order);
}

// The special's recipe as it stands, whatever the customer or the unlocks.
ScriptObject* CustomerData_getSpecialOrder(
    ScriptObject* self, double p_customer, double p_special, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom user = userData(self);
    const Atom catalogue = gameData(self);
    const Atom current = game::get(t, user, gamelib::members::UserData::currentSpecial);
    // A p_special of -1 stands for the save record's current special; any other number asks for
    // that special, as the secret ones do.
    const Atom item = game::call(t, catalogue, gamelib::members::GameData::getSpecial,
        { p_special != -1 ? game::number(t, p_special) : current });
    if (atomIsNullOrUndefined(item)) {
        game::logError(t,
            game::join(t,
                { game::textAtom(t, "Error getting the Special Order for "), game::number(t, p_customer),
                    game::textAtom(t, " (Special = "), current,
                    game::textAtom(t, "). Use default order instead.") }));
        // With no such special the customer still gets an order: the month's, with three sections,
        // adapted to the unlocks and without the isSpecial mark set below.
        return game::objectOf(game::call(t, self->toAtom(), gamelib::members::CustomerData::getAvailableOrder,
            { game::number(t, p_customer), intToAtom(3), kFalseAtom }));
    }
    const Atom order = newOrder(t, 0);
    const Atom ingredients = game::get(t, item, gamelib::members::SpecialItem::ingredients);
    const uint32_t count = lengthOf(t, ingredients);
    const auto asText
        = [&](Atom entry, uint32_t at) { return t->core()->atomToString(elementAt(entry, at))->toAtom(); };
    for (uint32_t i = 0; i < count; ++i) {
        const Atom entry = elementAt(ingredients, i);
        // The length of an ingredient entry tells its kind. More than one element is a section,
        // read as cookie, mixable, ice cream and drop in that order; otherwise the first element
        // is a topping.
        if (lengthOf(t, entry) > 1)
            game::call(t, order, gamelib::members::CustomerOrder::addSection,
                { asText(entry, 0), asText(entry, 1), asText(entry, 2), asText(entry, 3) });
        else
            game::call(t, order, gamelib::members::CustomerOrder::addTopping, { asText(entry, 0) });
    }
    game::set(t, order, gamelib::members::any::isSpecial, kTrueAtom);
    return game::objectOf(order);
}

// Drawn at random but the same all day: the generator starts from the day
// (or the seed given) at every call.
ScriptObject* CustomerData_getFoodCriticOrder(ScriptObject* self, double p_seed, MethodEnv* env)
{
    const Pantry p(self);
    Toplevel* t = p.t;
    // This overwrites the random seed that randomize and getRandom also use, so a seeded sequence
    // under way elsewhere ends here. Callers that need their own sequence must seed again
    // afterwards.
    CustomerData_setRandomSeed(
        self, numberOf(t, game::get(t, p.user, gamelib::members::UserData::currentDay)), env);
    // Any seed above -1 replaces the day's, 0 included. The day's seeding leaves no trace then,
    // because the seed is the generator's whole state.
    if (p_seed > -1)
        CustomerData_setRandomSeed(self, p_seed, env);
    const Atom month = game::call(t, p.user, gamelib::members::UserData::getMonth);
    const Atom newYear = game::call(t, p.user, gamelib::members::UserData::isNewYear);
    const Atom foodData = roster::ClassLookups::find(t, "verodIred.data.FoodData");
    const auto listOf = [&](const char* getter, bool byMonth) {
        return unlockedOf(p,
            byMonth ? game::call(t, foodData, getter, { month, newYear }) : game::call(t, foodData, getter));
    };
    const std::vector<Atom> doughs = listOf(gamelib::members::FoodData::getDoughs, false);
    const std::vector<Atom> mixables = listOf(gamelib::members::FoodData::getMixables, true);
    const std::vector<Atom> iceCreams = listOf(gamelib::members::FoodData::getIceCream, true);
    std::vector<Atom> whipped;
    std::vector<Atom> others;
    // Sorting into the two groups draws nothing from the generator and keeps the order within each
    // group, so it does not disturb the sequence.
    for (const Atom topping : listOf(gamelib::members::FoodData::getSyrupsAndShakers, true))
        (callTruth(t, foodData, gamelib::members::FoodData::isWhippedTopping, { topping }) ? whipped : others)
            .push_back(topping);
    std::vector<Atom> longDrops;
    std::vector<Atom> drops;
    for (const Atom drop : listOf(gamelib::members::FoodData::getDrops, true))
        (callTruth(t, foodData, gamelib::members::FoodData::isLongDrop, { drop }) ? longDrops : drops)
            .push_back(drop);
    // Each draw advances the generator, an empty list's too (it gives null).
    const auto random = [&] { return CustomerData_randomize(self, true, env); };
    const auto draw = [&](const std::vector<Atom>& list) -> Atom {
        const double r = random();
        if (list.empty())
            return kNullAtom;
        // The index stays below the size. For a whole seed the largest value is 1 - 1/2147483647 +
        // 2.33e-10, still under 1. With five entries, 0.5 gives floor(2.5), the third entry.
        return t->core()->atomToString(list[size_t(std::floor(r * double(list.size())))])->toAtom();
    };
    // Entries in braces are evaluated from left to right, so the twelve draws have a fixed
    // sequence. Swapping these lines would change the order a given day produces. Nothing is
    // removed after a draw, so an ingredient can come up twice.
    const Atom c[] = { draw(doughs), draw(doughs), draw(doughs) };
    const Atom x[] = { draw(mixables), draw(mixables), draw(mixables) };
    const Atom i[] = { draw(iceCreams), draw(iceCreams), draw(iceCreams) };
    const Atom d[] = { draw(drops), draw(drops), draw(drops) };
    // The sections by pattern u: cookie, mixable, ice cream and drop indexes.
    static constexpr uint8_t kPatterns[6][3][4] = {
        { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 2, 2, 2, 2 } },
        { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 0, 0, 0, 0 } },
        { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 2, 2, 0, 0 } },
        { { 0, 0, 0, 0 }, { 0, 1, 1, 1 }, { 0, 2, 0, 0 } },
        { { 0, 0, 0, 0 }, { 1, 0, 1, 1 }, { 2, 0, 2, 0 } },
        { { 0, 0, 0, 0 }, { 1, 1, 0, 1 }, { 0, 0, 0, 0 } },
    };
    // The value is above 0, so rounding up gives 1 to 6: 0.5 gives 3 and row 2, while 0.51 gives 4
    // and row 3. The clamp keeps the row inside the table whatever the draw.
    const double u = std::ceil(random() * 6);
    const auto& pattern = kPatterns[size_t(std::clamp(u, 1.0, 6.0)) - 1];
    const Atom order = newOrder(t, 0);
    // The pattern picks among ingredients already drawn. In row 3 the last section is 0, 2, 0, 0:
    // the first cookie, the third mixable, the first ice cream and the first drop.
    for (const auto& section : pattern)
        game::call(t, order, gamelib::members::CustomerOrder::addSection,
            { c[section[0]], x[section[1]], i[section[2]], d[section[3]] });
    // Four is the most an order gets, with the whipped topping and the long drop counted in. When
    // both are present, two are left for the loop below.
    int toppings = 4;
    // The random test stands on the left so that its draw is made even when no whipped topping is
    // unlocked. Turning the two conditions round would shift the later draws.
    if (random() < 0.5 && !whipped.empty()) {
        game::call(t, order, gamelib::members::CustomerOrder::addTopping, { draw(whipped) });
        toppings = 3;
    }
    bool longDrop = false;
    // The long drop is decided here, since it lowers the number of plain toppings, but it is drawn
    // and added after them. Drawing it here would change which toppings the loop picks.
    if (random() < 0.3 && !longDrops.empty()) {
        longDrop = true;
        --toppings;
    }
    // No topping twice.
    for (int n = 0; n < toppings; ++n) {
        // Once the list runs out nothing more is drawn, and the order keeps the fewer toppings it
        // has.
        if (others.empty())
            continue;
        const size_t at = size_t(std::floor(random() * double(others.size())));
        game::call(t, order, gamelib::members::CustomerOrder::addTopping,
            { t->core()->atomToString(others[at])->toAtom() });
        // Erasing shortens the list for the next draw as well, so the index above must be worked
        // out from the current size each time round.
        others.erase(others.begin() + std::ptrdiff_t(at));
    }
    if (longDrop)
        game::call(t, order, gamelib::members::CustomerOrder::addLongDrop, { draw(longDrops) });
    game::logInfo(t,
        game::join(t,
            { game::textAtom(t, "Food Critic Order: "),
                game::call(t, order, gamelib::members::CustomerOrder::getOrderAsArray) }));
    return game::objectOf(order);
}

// The stored order itself, unadapted and not copied; null without orders.
ScriptObject* CustomerData_getCustomerCompleteOrderData(ScriptObject* self, double p_customer, MethodEnv*)
{
    return game::objectOf(storedOrder(self, p_customer, false));
}

ArrayObject* CustomerData_getCustomerCompleteOrder(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The critic has no stored order to show, so the generated one stands in. With -1 it is seeded
    // by the day, as in todaysOrder.
    const Atom order = p_customer == kFoodCritic
        ? game::call(t, self->toAtom(), gamelib::members::CustomerData::getFoodCriticOrder, { intToAtom(-1) })
        : game::call(t, self->toAtom(), gamelib::members::CustomerData::getCustomerCompleteOrderData,
            { game::number(t, p_customer) });
    return arrayOf(game::call(t, order, gamelib::members::CustomerOrder::getOrderAsArray));
}

} // namespace tvmplus
