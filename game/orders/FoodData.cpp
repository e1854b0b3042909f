// game/orders/FoodData.cpp: the least form of FoodData: the class initialiser
// fills the holiday lists and the six kind lists, and the kind tests answer
// membership of them (what the roster's order check asks). The month getters
// and labels are declared and grow here.
#include "gen/game/FoodData.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <initializer_list>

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

constexpr Constant kAllDough[] = { &Food::DOUGH_FUDGE, &Food::DOUGH_REGULAR, &Food::DOUGH_REDVELVET,
    &Food::DOUGH_OATMEAL, &Food::DOUGH_LEMONCRINKLE, &Food::DOUGH_PEANUTBUTTER, &Food::DOUGH_GINGERBREAD,
    &Food::DOUGH_SNICKERDOODLE };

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

constexpr Constant kAllSyrups[] = { &Food::SYRUP_CHOCOLATE, &Food::SYRUP_WHIPPEDCREAM,
    &Food::SYRUP_STRAWBERRY, &Food::SYRUP_BUTTERSCOTCH, &Food::SYRUP_CHOCOLATEVADEZI, &Food::SYRUP_FLAVORX,
    &Food::SYRUP_CHERRYCHEESECAKE, &Food::SYRUP_KANJI, &Food::SYRUP_LAVENDERLEMONADE,
    &Food::SYRUP_CHAMPURRADO, &Food::SYRUP_LUAUPUNCH, &Food::SYRUP_CHERRYBOMB, &Food::SYRUP_PEANUTBUTTERFLUFF,
    &Food::SYRUP_COTTONCANDY, &Food::SYRUP_WITCHSBREW, &Food::SYRUP_CREMEBRULEE, &Food::SYRUP_SANTASCOOKIE };

constexpr Constant kAllShakers[] = { &Food::SHAKER_SPRINKLES, &Food::SHAKER_SHAVEDCHOCOLATE,
    &Food::SHAKER_ROCKCANDY, &Food::SHAKER_COOKIEDOUGH, &Food::MIXABLE_PEANUTS, &Food::SHAKER_MINIMALLOWS,
    &Food::SHAKER_PISTACHIOS,
    // The first holiday mixable of months 1 to 12.
    &Food::MIXABLE_LICORICEALLSORTS, &Food::MIXABLE_CANDYHEART, &Food::MIXABLE_HOLISUGAR,
    &Food::MIXABLE_JELLYBEANS, &Food::MIXABLE_CINCOSWIRLS, &Food::MIXABLE_TROPICALCHARMS,
    &Food::MIXABLE_STARSPRINKLES, &Food::MIXABLE_CANDYJACK, &Food::MIXABLE_CHOCOLATEBACON,
    &Food::MIXABLE_SHADOWBERRYDERPS, &Food::MIXABLE_CANDYCORN, &Food::MIXABLE_HOLIDAYYUMNMS };

constexpr Constant kAllDrops[] = { &Food::DROP_CHERRY, &Food::DROP_BANANA, &Food::DROP_LADYFINGER,
    &Food::DROP_SWIZZLE, &Food::DROP_WAFFLECONE, &Food::DROP_SALTEDCARAMEL, &Food::DROP_MINT,
    &Food::DROP_MACARON, &Food::DROP_SUGARPLUM, &Food::DROP_RAINBOWMERINGUE, &Food::DROP_CHOCOSTRAWBERRY,
    &Food::DROP_KAJUKATLI, &Food::DROP_CHEEP, &Food::DROP_CHURRO, &Food::DROP_LEMONWEDGE,
    &Food::DROP_CANDYROCKET, &Food::DROP_CANDYBASEBALL, &Food::DROP_CHOCOLATEBANANA, &Food::DROP_GUMMYSPIDER,
    &Food::DROP_BUCKEYE, &Food::DROP_CANDYCANE };

constexpr Constant kLongDrops[]
    = { &Food::DROP_BANANA, &Food::DROP_CHOCOLATEBANANA, &Food::DROP_CANDYCANE, &Food::DROP_CHURRO };

// A new script Array of the constants' values, in order. Each element is
// pushed as it is made; the array, on the stack, holds the ones before.
template <size_t N> ArrayObject* listOf(ClassClosure* self, const Constant (&constants)[N])
{
    ArrayObject* list = game::texts(self->toplevel(), {});
    for (const Constant constant : constants)
        list->push((Food(self).*constant)()->toAtom());
    return list;
}

// Whether a list holds the item, by string equality; never for null.
bool holds(ArrayObject* list, String* item)
{
    if (!item || !list)
        return false;
    const uint32_t length = list->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(item))
            return true;
    }
    return false;
}

} // namespace

// The holiday lists first (the inner ones, then the outer), then the kind
// lists, in declaration order.
void FoodData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    Food food(self);
    ArrayObject* holidays = game::texts(s.toplevel(), {});
    for (const auto& month : kHolidayItems) {
        ArrayObject* items = game::texts(s.toplevel(), {});
        for (const Constant constant : month)
            if (constant)
                items->push((food.*constant)()->toAtom());
        holidays->push(items->toAtom());
    }
    food.setHolidayItems(holidays);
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

bool FoodData_isLongDrop(ClassClosure* self, String* p_item, MethodEnv*)
{
    if (!p_item)
        return false;
    for (const Constant constant : kLongDrops)
        if ((Food(self).*constant)()->equals(p_item))
            return true;
    return false;
}

} // namespace tvmplus
