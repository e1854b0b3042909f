// game/orders/FoodData.cpp: the ingredient catalogue. The class initialiser
// fills the holiday lists and the six kind lists; the kind tests answer
// membership of them; the month getters build a fresh Array of a kind's base
// list and its holiday items; the labels and cook times.
#include "gen/game/FoodData.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <span>
#include <string_view>

namespace tvmplus {

namespace {

using Food = gamelib::FoodDataClassSlotsAccess<>;
using Constant = String* (Food::*)() const;

// Each month's five holiday items: first mixable (also a shaker), second
// mixable, ice cream, drop, syrup; index 0 is the empty list.
constexpr Constant kHolidayItems[13][5] = {
    {},
    { &Food::MIXABLE_LICORICEALLSORTS, &Food::MIXABLE_COUNTDOWN, &Food::ICECREAM_TUTTIFRUTTI,
        &Food::DROP_RAINBOWMERINGUE, &Food::SYRUP_FLAVORX },
    { &Food::MIXABLE_CANDYHEART, &Food::MIXABLE_XANDOS, &Food::ICECREAM_CHERRYCORDIAL,
        &Food::DROP_CHOCOSTRAWBERRY, &Food::SYRUP_CHERRYCHEESECAKE },
    { &Food::MIXABLE_HOLISUGAR, &Food::MIXABLE_JACKFRUIT, &Food::ICECREAM_SAFFRONKULFI, &Food::DROP_KAJUKATLI,
        &Food::SYRUP_KANJI },
    { &Food::MIXABLE_JELLYBEANS, &Food::MIXABLE_SPRINGFLOWERS, &Food::ICECREAM_CREMEBURYEGG,
        &Food::DROP_CHEEP, &Food::SYRUP_LAVENDERLEMONADE },
    { &Food::MIXABLE_CINCOSWIRLS, &Food::MIXABLE_CAPIROTADABLEND, &Food::ICECREAM_CHAMOYADA,
        &Food::DROP_CHURRO, &Food::SYRUP_CHAMPURRADO },
    { &Food::MIXABLE_TROPICALCHARMS, &Food::MIXABLE_SPLASHBERRYDERPS, &Food::ICECREAM_PASSIONFRUIT,
        &Food::DROP_LEMONWEDGE, &Food::SYRUP_LUAUPUNCH },
    { &Food::MIXABLE_STARSPRINKLES, &Food::MIXABLE_CRACKLECRUMBS, &Food::ICECREAM_POWSICLE,
        &Food::DROP_CANDYROCKET, &Food::SYRUP_CHERRYBOMB },
    { &Food::MIXABLE_CANDYJACK, &Food::MIXABLE_SUNFLOWERSEEDS, &Food::ICECREAM_CURVEBALLCRUNCH,
        &Food::DROP_CANDYBASEBALL, &Food::SYRUP_PEANUTBUTTERFLUFF },
    { &Food::MIXABLE_CHOCOLATEBACON, &Food::MIXABLE_LOLLIPOPBITS, &Food::ICECREAM_CARAMELAPPLE,
        &Food::DROP_CHOCOLATEBANANA, &Food::SYRUP_COTTONCANDY },
    { &Food::MIXABLE_SHADOWBERRYDERPS, &Food::MIXABLE_SCARYSUGAREYES, &Food::ICECREAM_COBWEB,
        &Food::DROP_GUMMYSPIDER, &Food::SYRUP_WITCHSBREW },
    { &Food::MIXABLE_CANDYCORN, &Food::MIXABLE_PECANS, &Food::ICECREAM_PUMPKIN, &Food::DROP_BUCKEYE,
        &Food::SYRUP_CREMEBRULEE },
    { &Food::MIXABLE_HOLIDAYYUMNMS, &Food::MIXABLE_FROSTCAPS, &Food::ICECREAM_WINTERGREEN,
        &Food::DROP_CANDYCANE, &Food::SYRUP_SANTASCOOKIE },
};

// Doughs have no holiday items, so this one list serves both isDough and getDoughs, and its order
// is the order getDoughs returns.
constexpr Constant kAllDough[] = { &Food::DOUGH_FUDGE, &Food::DOUGH_REGULAR, &Food::DOUGH_REDVELVET,
    &Food::DOUGH_OATMEAL, &Food::DOUGH_LEMONCRINKLE, &Food::DOUGH_PEANUTBUTTER, &Food::DOUGH_GINGERBREAD,
    &Food::DOUGH_SNICKERDOODLE };

// Holds the 19 base flavours and the 12 holiday ones. A new holiday flavour must be added here as
// well as to kHolidayItems: getHolidayItems picks items by the kind tests, so a flavour missing
// here would never reach getIceCream.
constexpr Constant kAllIceCream[] = { &Food::ICECREAM_AMBROSIA, &Food::ICECREAM_BLUEMOON,
    &Food::ICECREAM_CARAMELAPPLE, &Food::ICECREAM_CHERRYCORDIAL, &Food::ICECREAM_CHOCOLATE,
    &Food::ICECREAM_COBWEB, &Food::ICECREAM_COCOCOOLADA, &Food::ICECREAM_COOKIEDOUGH,
    &Food::ICECREAM_COOKIESANDCREAM, &Food::ICECREAM_CURVEBALLCRUNCH, &Food::ICECREAM_CREMEBURYEGG,
    &Food::ICECREAM_HOKEYPOKEY, &Food::ICECREAM_MINTCHOCOLATECHIP, &Food::ICECREAM_MOCHA,
    &Food::ICECREAM_MOONMIST, &Food::ICECREAM_CHAMOYADA, &Food::ICECREAM_PASSIONFRUIT,
    &Food::ICECREAM_PISTACHIO, &Food::ICECREAM_POWSICLE, &Food::ICECREAM_PUMPKIN,
    &Food::ICECREAM_PURPLEBURPLE, &Food::ICECREAM_RASPBERRY, &Food::ICECREAM_ROCKYROAD,
    &Food::ICECREAM_SAFFRONKULFI, &Food::ICECREAM_SPUMONI, &Food::ICECREAM_STRAWBERRY,
    &Food::ICECREAM_TIGERTAIL, &Food::ICECREAM_TUTTIFRUTTI, &Food::ICECREAM_VANILLA,
    &Food::ICECREAM_WATERMELON, &Food::ICECREAM_WINTERGREEN };

// The 18 base mixables come first, then 24 holiday ones, two for each month. MIXABLE_PEANUTS and
// the first of each holiday pair also stand in kAllShakers.
constexpr Constant kAllMixables[] = { &Food::MIXABLE_CHOCOLATECHIPS, &Food::MIXABLE_PEANUTS,
    &Food::MIXABLE_YUMNMS, &Food::MIXABLE_TOFFEE, &Food::MIXABLE_PRETZELBITES,
    &Food::MIXABLE_WHITECHOCOLATECHIPS, &Food::MIXABLE_COCONUT, &Food::MIXABLE_SUGAR, &Food::MIXABLE_RAISINS,
    &Food::MIXABLE_POMEGRANATES, &Food::MIXABLE_MINTBAR, &Food::MIXABLE_CITRUSZEST,
    &Food::MIXABLE_BUTTERZINGER, &Food::MIXABLE_BLUEBERRIES, &Food::MIXABLE_BLACKBERRYBARK,
    &Food::MIXABLE_HOTRODS, &Food::MIXABLE_POTATOCHIPS, &Food::MIXABLE_KIWI,
    // The holiday pairs of months 1 to 12.
    &Food::MIXABLE_LICORICEALLSORTS, &Food::MIXABLE_COUNTDOWN, &Food::MIXABLE_CANDYHEART,
    &Food::MIXABLE_XANDOS, &Food::MIXABLE_HOLISUGAR, &Food::MIXABLE_JACKFRUIT, &Food::MIXABLE_JELLYBEANS,
    &Food::MIXABLE_SPRINGFLOWERS, &Food::MIXABLE_CINCOSWIRLS, &Food::MIXABLE_CAPIROTADABLEND,
    &Food::MIXABLE_TROPICALCHARMS, &Food::MIXABLE_SPLASHBERRYDERPS, &Food::MIXABLE_STARSPRINKLES,
    &Food::MIXABLE_CRACKLECRUMBS, &Food::MIXABLE_CANDYJACK, &Food::MIXABLE_SUNFLOWERSEEDS,
    &Food::MIXABLE_CHOCOLATEBACON, &Food::MIXABLE_LOLLIPOPBITS, &Food::MIXABLE_SHADOWBERRYDERPS,
    &Food::MIXABLE_SCARYSUGAREYES, &Food::MIXABLE_CANDYCORN, &Food::MIXABLE_PECANS,
    &Food::MIXABLE_HOLIDAYYUMNMS, &Food::MIXABLE_FROSTCAPS };

// Five base syrups, then one for each month from 1 to 12. The whipped toppings are in here too, so
// isSyrup is true for them as well.
constexpr Constant kAllSyrups[] = { &Food::SYRUP_CHOCOLATE, &Food::SYRUP_WHIPPEDCREAM,
    &Food::SYRUP_STRAWBERRY, &Food::SYRUP_BUTTERSCOTCH, &Food::SYRUP_CHOCOLATEVADEZI, &Food::SYRUP_FLAVORX,
    &Food::SYRUP_CHERRYCHEESECAKE, &Food::SYRUP_KANJI, &Food::SYRUP_LAVENDERLEMONADE,
    &Food::SYRUP_CHAMPURRADO, &Food::SYRUP_LUAUPUNCH, &Food::SYRUP_CHERRYBOMB, &Food::SYRUP_PEANUTBUTTERFLUFF,
    &Food::SYRUP_COTTONCANDY, &Food::SYRUP_WITCHSBREW, &Food::SYRUP_CREMEBRULEE, &Food::SYRUP_SANTASCOOKIE };

// The entries named MIXABLE_ are the overlap with kAllMixables, and isMixableAndShaker is true for
// exactly these 13: the peanuts and one item for each month.
constexpr Constant kAllShakers[] = { &Food::SHAKER_SPRINKLES, &Food::SHAKER_SHAVEDCHOCOLATE,
    &Food::SHAKER_ROCKCANDY, &Food::SHAKER_COOKIEDOUGH, &Food::MIXABLE_PEANUTS, &Food::SHAKER_MINIMALLOWS,
    &Food::SHAKER_PISTACHIOS,
    // The first holiday mixable of months 1 to 12.
    &Food::MIXABLE_LICORICEALLSORTS, &Food::MIXABLE_CANDYHEART, &Food::MIXABLE_HOLISUGAR,
    &Food::MIXABLE_JELLYBEANS, &Food::MIXABLE_CINCOSWIRLS, &Food::MIXABLE_TROPICALCHARMS,
    &Food::MIXABLE_STARSPRINKLES, &Food::MIXABLE_CANDYJACK, &Food::MIXABLE_CHOCOLATEBACON,
    &Food::MIXABLE_SHADOWBERRYDERPS, &Food::MIXABLE_CANDYCORN, &Food::MIXABLE_HOLIDAYYUMNMS };

// Nine base drops, then the twelve holiday drops in month order.
constexpr Constant kAllDrops[] = { &Food::DROP_CHERRY, &Food::DROP_BANANA, &Food::DROP_LADYFINGER,
    &Food::DROP_SWIZZLE, &Food::DROP_WAFFLECONE, &Food::DROP_SALTEDCARAMEL, &Food::DROP_MINT,
    &Food::DROP_MACARON, &Food::DROP_SUGARPLUM, &Food::DROP_RAINBOWMERINGUE, &Food::DROP_CHOCOSTRAWBERRY,
    &Food::DROP_KAJUKATLI, &Food::DROP_CHEEP, &Food::DROP_CHURRO, &Food::DROP_LEMONWEDGE,
    &Food::DROP_CANDYROCKET, &Food::DROP_CANDYBASEBALL, &Food::DROP_CHOCOLATEBANANA, &Food::DROP_GUMMYSPIDER,
    &Food::DROP_BUCKEYE, &Food::DROP_CANDYCANE };

// A subset of kAllDrops, mixing base and holiday items. isLongDrop compares with these constants
// directly, so no script Array is made for them.
constexpr Constant kLongDrops[]
    = { &Food::DROP_BANANA, &Food::DROP_CHOCOLATEBANANA, &Food::DROP_CANDYCANE, &Food::DROP_CHURRO };

// A subset of kAllSyrups: two base syrups and the holiday syrup of month 8.
constexpr Constant kWhippedToppings[]
    = { &Food::SYRUP_WHIPPEDCREAM, &Food::SYRUP_CHOCOLATEVADEZI, &Food::SYRUP_PEANUTBUTTERFLUFF };

// What the month getters offer before the holiday items, in the order the
// stations show them (not the order of the kind lists).
constexpr Constant kBaseMixables[] = { &Food::MIXABLE_RAISINS, &Food::MIXABLE_TOFFEE,
    &Food::MIXABLE_BLACKBERRYBARK, &Food::MIXABLE_COCONUT, &Food::MIXABLE_POMEGRANATES,
    &Food::MIXABLE_BUTTERZINGER, &Food::MIXABLE_KIWI, &Food::MIXABLE_WHITECHOCOLATECHIPS,
    &Food::MIXABLE_HOTRODS, &Food::MIXABLE_YUMNMS, &Food::MIXABLE_SUGAR, &Food::MIXABLE_PRETZELBITES,
    &Food::MIXABLE_BLUEBERRIES, &Food::MIXABLE_PEANUTS, &Food::MIXABLE_CHOCOLATECHIPS,
    &Food::MIXABLE_CITRUSZEST, &Food::MIXABLE_MINTBAR, &Food::MIXABLE_POTATOCHIPS };

// The same 19 flavours as the non-holiday part of kAllIceCream, in another order. A base flavour
// added to only one of the two lists would be either offered but not recognised as ice cream, or
// recognised but never offered.
constexpr Constant kBaseIceCream[] = { &Food::ICECREAM_AMBROSIA, &Food::ICECREAM_RASPBERRY,
    &Food::ICECREAM_WATERMELON, &Food::ICECREAM_STRAWBERRY, &Food::ICECREAM_TIGERTAIL,
    &Food::ICECREAM_COCOCOOLADA, &Food::ICECREAM_HOKEYPOKEY, &Food::ICECREAM_PISTACHIO,
    &Food::ICECREAM_MINTCHOCOLATECHIP, &Food::ICECREAM_BLUEMOON, &Food::ICECREAM_PURPLEBURPLE,
    &Food::ICECREAM_MOONMIST, &Food::ICECREAM_SPUMONI, &Food::ICECREAM_COOKIEDOUGH, &Food::ICECREAM_MOCHA,
    &Food::ICECREAM_CHOCOLATE, &Food::ICECREAM_ROCKYROAD, &Food::ICECREAM_COOKIESANDCREAM,
    &Food::ICECREAM_VANILLA };

// The same five as at the head of kAllSyrups, with the whipped cream moved back to fourth place.
constexpr Constant kBaseSyrups[] = { &Food::SYRUP_CHOCOLATE, &Food::SYRUP_STRAWBERRY,
    &Food::SYRUP_BUTTERSCOTCH, &Food::SYRUP_WHIPPEDCREAM, &Food::SYRUP_CHOCOLATEVADEZI };

// MIXABLE_PEANUTS is also in kBaseMixables, so the peanuts are offered both as a mixable and as a
// shaker in every month.
constexpr Constant kBaseShakers[] = { &Food::SHAKER_SPRINKLES, &Food::SHAKER_SHAVEDCHOCOLATE,
    &Food::SHAKER_COOKIEDOUGH, &Food::MIXABLE_PEANUTS, &Food::SHAKER_MINIMALLOWS, &Food::SHAKER_PISTACHIOS,
    &Food::SHAKER_ROCKCANDY };

constexpr Constant kBaseDrops[] = { &Food::DROP_CHERRY, &Food::DROP_BANANA, &Food::DROP_WAFFLECONE,
    &Food::DROP_SUGARPLUM, &Food::DROP_SALTEDCARAMEL, &Food::DROP_MINT, &Food::DROP_MACARON,
    &Food::DROP_LADYFINGER, &Food::DROP_SWIZZLE };

// The starting month, whose holiday items wait for the player's second year.
constexpr double kStarterMonth = 2;
// The target time is derived from this value, so changing it moves the target as well.
constexpr double kMaxCookTime = 2000;
constexpr double kSafeRemoveBuffer = 150;

// A new script Array of the constants' values, in order. Each element is
// pushed as it is made; the array, on the stack, holds the ones before.
template <size_t N> ArrayObject* listOf(ClassClosure* self, const Constant (&constants)[N])
{
    // Starts from an empty Array made on each call, so a caller may append to the result without
    // touching the catalogue.
    ArrayObject* list = game::texts(self->toplevel(), {});
    // Each constant is a pointer to an accessor and is read from the class's slots through
    // Food(self), not from a C++ string.
    for (const Constant constant : constants)
        list->push((Food(self).*constant)()->toAtom());
    return list;
}

// Whether a list holds the item, by string equality; never for null.
bool holds(ArrayObject* list, String* item)
{
    // A null item matches nothing, and a missing list counts as empty. The kind tests rely on this
    // and pass their argument on unchecked.
    if (!item || !list)
        return false;
    const uint32_t length = list->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        // Entries that are not strings are passed over. The comparison is by content, so two
        // separate String objects with the same text match.
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(item))
            return true;
    }
    return false;
}

// The counterpart of holds for the short fixed lists that have no script Array; null is refused
// here as well.
bool isOneOf(ClassClosure* self, String* item, std::span<const Constant> constants)
{
    if (!item)
        return false;
    for (const Constant constant : constants)
        if ((Food(self).*constant)()->equals(item))
            return true;
    return false;
}

// The list at index month of holidayItems; a month with no list (beyond
// 0..12, or not whole) fails as the script's read of its length does.
ArrayObject* holidayListOf(ClassClosure* self, double month)
{
    Toplevel* t = self->toplevel();
    // The month becomes a property name, as in a script's index: 3 is looked up as "3" and finds
    // the fourth list, while 2.5 becomes "2.5" and finds none.
    const Atom entry = game::get(t, Food(self).holidayItems()->toAtom(),
        StringUtf8Copy(t->core()->atomToString(game::number(t, month))).c_str());
    // The value is not used. The read is there for its failure when the entry is undefined, before
    // the entry is taken as a list.
    game::get(t, entry, "length");
    ScriptObject* list = game::objectOf(entry);
    return list ? list->asArray() : nullptr;
}

// The kind's base list followed by its holiday items of the month.
template <size_t N>
ArrayObject* monthList(
    ClassClosure* self, const Constant (&base)[N], double month, bool isNewYear, std::string_view kind)
{
    // A fresh Array, which the append below extends in place. The base items therefore always come
    // first and the holiday items last.
    ArrayObject* list = listOf(self, base);
    // The kind must be one of the words in getHolidayItems' table. For "syrup" and month 8 this
    // yields SYRUP_PEANUTBUTTERFLUFF alone, so the finished list has 5 + 1 = 6 items.
    ArrayObject* holiday
        = FoodData_getHolidayItems(self, month, isNewYear, game::text(self->toplevel(), kind), nullptr);
    ArrayObject::appendArray(list, holiday);
    return list;
}

} // namespace

// The holiday lists first (the inner ones, then the outer), then the kind
// lists, in declaration order.
void FoodData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    Food food(self);
    ArrayObject* holidays = game::texts(s.toplevel(), {});
    // One inner list is pushed for each row, empty or not, so the index in the outer list is the
    // month number.
    for (const auto& month : kHolidayItems) {
        ArrayObject* items = game::texts(s.toplevel(), {});
        // Row 0 is written as {}, which leaves its five member pointers null. The test skips them,
        // so month 0 gets an empty list instead of a call through a null pointer.
        for (const Constant constant : month)
            if (constant)
                items->push((food.*constant)()->toAtom());
        holidays->push(items->toAtom());
    }
    food.setHolidayItems(holidays);
    // The kind tests read these six slots, so getHolidayItems and the month getters give full
    // answers only once this initialiser has run.
    food.setAllDough(listOf(self, kAllDough));
    food.setAllIceCream(listOf(self, kAllIceCream));
    food.setAllMixables(listOf(self, kAllMixables));
    food.setAllSyrups(listOf(self, kAllSyrups));
    food.setAllShakers(listOf(self, kAllShakers));
    food.setAllDrops(listOf(self, kAllDrops));
}

// A static utility: nothing beyond the base constructor.
void FoodData_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

double FoodData_getMaxCookTime(ClassClosure*, MethodEnv*)
{
    return kMaxCookTime;
}

// Three quarters of the way to burnt.
double FoodData_getTargetCookTime(ClassClosure* self, MethodEnv* env)
{
    // With the maximum of 2000 this gives 1500. It goes through the getter, so the two cannot
    // drift apart.
    return FoodData_getMaxCookTime(self, env) * 0.75;
}

double FoodData_getSafeRemoveBuffer(ClassClosure*, MethodEnv*)
{
    return kSafeRemoveBuffer;
}

// Takes no month, as there are no holiday doughs; each call returns a new Array.
ArrayObject* FoodData_getDoughs(ClassClosure* self, MethodEnv*)
{
    return listOf(self, kAllDough);
}

// In month 1 the result is the 18 base mixables, then MIXABLE_LICORICEALLSORTS and
// MIXABLE_COUNTDOWN, 20 in all.
ArrayObject* FoodData_getMixables(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv*)
{
    return monthList(self, kBaseMixables, p_month, p_isNewYear, "mixable");
}

ArrayObject* FoodData_getIceCream(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv*)
{
    return monthList(self, kBaseIceCream, p_month, p_isNewYear, "icecream");
}

ArrayObject* FoodData_getSyrups(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv*)
{
    return monthList(self, kBaseSyrups, p_month, p_isNewYear, "syrup");
}

// Only the first mixable of a month passes the shaker test, so month 1 adds
// MIXABLE_LICORICEALLSORTS to the seven base shakers. The same item is also offered by
// getMixables.
ArrayObject* FoodData_getShakers(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv*)
{
    return monthList(self, kBaseShakers, p_month, p_isNewYear, "shaker");
}

ArrayObject* FoodData_getDrops(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv*)
{
    return monthList(self, kBaseDrops, p_month, p_isNewYear, "drop");
}

// Shakers first, then syrups; drops are not included. The append extends the Array that getShakers
// has just made, which nobody else holds. For month 1 that is 8 + 6 = 14 items.
ArrayObject* FoodData_getToppings(ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv* env)
{
    ArrayObject* list = FoodData_getShakers(self, p_month, p_isNewYear, env);
    ArrayObject::appendArray(list, FoodData_getSyrups(self, p_month, p_isNewYear, env));
    return list;
}

ArrayObject* FoodData_getSyrupsAndShakers(
    ClassClosure* self, double p_month, bool p_isNewYear, MethodEnv* env)
{
    // The same items as getToppings with the two groups swapped, for callers that need the syrups
    // first.
    ArrayObject* list = FoodData_getSyrups(self, p_month, p_isNewYear, env);
    ArrayObject::appendArray(list, FoodData_getShakers(self, p_month, p_isNewYear, env));
    return list;
}

// The month's holiday items of one kind, in list order; the starting
// month's are withheld until the player has gone through a whole year.
ArrayObject* FoodData_getHolidayItems(
    ClassClosure* self, double p_month, bool p_isNewYear, String* p_type, MethodEnv* env)
{
    ArrayObject* result = game::texts(self->toplevel(), {});
    // For month 2 with p_isNewYear false the answer is an empty Array, never null, so monthList
    // can append it and return the base list alone.
    if (p_month == kStarterMonth && !p_isNewYear)
        return result;
    // Month 0 gives an empty list and so an empty result; a month such as 13 fails inside this
    // call.
    ArrayObject* items = holidayListOf(self, p_month);
    using Test = bool (*)(ClassClosure*, String*, MethodEnv*);
    // Ties each kind word to its test. An item can pass more than one: a month's first mixable is
    // returned for "shaker" and for "mixable".
    static const struct {
        std::string_view type;
        Test test;
    } kTests[] = { { "shaker", FoodData_isShaker }, { "syrup", FoodData_isSyrup },
        { "drop", FoodData_isDrop }, { "icecream", FoodData_isIceCream }, { "mixable", FoodData_isMixable } };
    // This copy owns the characters that the view below points at, so it has to live until the
    // loop ends. With a null p_type nothing is taken, because each comparison checks p_type first.
    const StringUtf8Copy type(p_type ? p_type : self->core()->emptyString());
    const std::string_view wanted = p_type ? std::string_view(type.c_str()) : std::string_view();
    const uint32_t length = items->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = items->getUintProperty(i);
        // An entry that is not a string becomes null, which the kind tests answer with false.
        String* item = atomIsString(entry) ? atomPointer<String>(entry) : nullptr;
        // The word "all" has no row in the table, so this initial value stands and each item is
        // taken. For a kind word the matching row decides instead, and an unknown word takes
        // nothing.
        bool take = p_type && wanted == "all";
        for (const auto& test : kTests)
            if (p_type && wanted == test.type)
                take = test.test(self, item, env);
        // An item already in the result is skipped, so a repeat in a month's list would appear
        // once, at its first place.
        if (take && !holds(result, item))
            result->push(entry);
    }
    return result;
}

bool FoodData_isHolidayItem(ClassClosure* self, String* p_item, MethodEnv* env)
{
    // Zero can stand for "no holiday" because the list at index 0 is empty, so no item is ever
    // found there.
    return FoodData_getHolidayForItem(self, p_item, env) != 0;
}

// The first month whose list holds the item, whatever the year; 0 for none.
double FoodData_getHolidayForItem(ClassClosure* self, String* p_item, MethodEnv*)
{
    ArrayObject* holidays = Food(self).holidayItems();
    const uint32_t months = holidays->getLength();
    // The index is returned as the month: DROP_CHURRO stands in the fifth row after the empty one
    // and gives 5. The starting month is not withheld here, unlike in getHolidayItems.
    for (uint32_t month = 0; month < months; ++month) {
        ScriptObject* list = game::objectOf(holidays->getUintProperty(month));
        if (list && holds(list->asArray(), p_item))
            return month;
    }
    return 0;
}

// Like the five tests after it, a search of the slot filled by the class initialiser; null and
// unknown items give false.
bool FoodData_isDough(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allDough(), p_item);
}

bool FoodData_isIceCream(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allIceCream(), p_item);
}

bool FoodData_isMixable(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allMixables(), p_item);
}

bool FoodData_isSyrup(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allSyrups(), p_item);
}

bool FoodData_isShaker(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allShakers(), p_item);
}

bool FoodData_isDrop(ClassClosure* self, String* p_item, MethodEnv*)
{
    return holds(Food(self).allDrops(), p_item);
}

bool FoodData_isMixableAndShaker(ClassClosure* self, String* p_item, MethodEnv* env)
{
    // True for MIXABLE_PEANUTS and for a month's first holiday mixable, but false for a second one
    // such as MIXABLE_COUNTDOWN, which is in no shaker list.
    return FoodData_isMixable(self, p_item, env) && FoodData_isShaker(self, p_item, env);
}

bool FoodData_isWhippedTopping(ClassClosure* self, String* p_item, MethodEnv*)
{
    // These items are syrups too, so a caller that treats the two differently must ask this before
    // isSyrup, as the label method below does.
    return isOneOf(self, p_item, kWhippedToppings);
}

bool FoodData_isLongDrop(ClassClosure* self, String* p_item, MethodEnv*)
{
    return isOneOf(self, p_item, kLongDrops);
}

// The kind label the player reads; the first rule that matches wins.
String* FoodData_getIngredientTypeLabel(ClassClosure* self, String* p_item, MethodEnv* env)
{
    // Stays in place when no list holds the item, and for null, which each test refuses.
    const char* label = "???";
    // The order matters where lists overlap. MIXABLE_PEANUTS passes both the shaker and the
    // mixable test, so the combined rule must come before either one. SYRUP_WHIPPEDCREAM is also a
    // syrup and would read "Syrup" if that rule came first. SYRUP_KANJI passes the whipped rule by
    // and becomes "Syrup". Shakers and drops both end up as "Topping".
    if (FoodData_isDough(self, p_item, env))
        label = "Cookie";
    else if (FoodData_isIceCream(self, p_item, env))
        label = "Ice Cream";
    else if (FoodData_isMixableAndShaker(self, p_item, env))
        label = "Mixable / Topping";
    else if (FoodData_isShaker(self, p_item, env))
        label = "Topping";
    else if (FoodData_isWhippedTopping(self, p_item, env))
        label = "Whipped Topping";
    else if (FoodData_isSyrup(self, p_item, env))
        label = "Syrup";
    else if (FoodData_isMixable(self, p_item, env))
        label = "Mixable";
    else if (FoodData_isDrop(self, p_item, env))
        label = "Topping";
    return game::text(self->toplevel(), label);
}

} // namespace tvmplus
