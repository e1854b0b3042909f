// game/customers/roster/CustomerDataFile.cpp: the base of every customer
// definition: construction (defaults, the order vector, then the class's own
// initCustomerData through the method table), the order list and its lookup
// by month, the placeholder orders, and the development check of a
// definition's orders against the monthly ingredient lists.
#include "gen/game/CustomerDataFile.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/customers/roster/ClassLookups.h"
#include "game/customers/roster/RosterRows.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/CustomerOrder.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <string_view>

namespace tvmplus {

using gamelib::CustomerDataFileDispatch;
using gamelib::CustomerDataFileSlotsAccess;
using gamelib::CustomerOrderSlotsAccess;
using roster::Food;

// Kept apart from the folder's other files, which may share one unit.
namespace roster {
namespace {

constexpr std::string_view kDefaultStickers[] = { "musicnote", "burger", "tomato" };

// The ingredients allowed in every month: list 0 of verifyMonth. Lists 1 to
// 12 are FoodData.holidayItems' entries.
constexpr FoodConstant kYearRound[] = { &Food::DOUGH_FUDGE, &Food::DOUGH_REGULAR, &Food::DOUGH_LEMONCRINKLE,
    &Food::DOUGH_GINGERBREAD, &Food::DOUGH_OATMEAL, &Food::DOUGH_PEANUTBUTTER, &Food::DOUGH_REDVELVET,
    &Food::DOUGH_SNICKERDOODLE, &Food::MIXABLE_RAISINS, &Food::MIXABLE_TOFFEE, &Food::MIXABLE_PRETZELBITES,
    &Food::MIXABLE_WHITECHOCOLATECHIPS, &Food::MIXABLE_PEANUTS, &Food::MIXABLE_COCONUT,
    &Food::MIXABLE_MINTBAR, &Food::MIXABLE_CHOCOLATECHIPS, &Food::MIXABLE_POMEGRANATES,
    &Food::MIXABLE_HOTRODS, &Food::MIXABLE_CITRUSZEST, &Food::MIXABLE_YUMNMS, &Food::MIXABLE_BUTTERZINGER,
    &Food::MIXABLE_BLUEBERRIES, &Food::MIXABLE_BLACKBERRYBARK, &Food::MIXABLE_SUGAR,
    &Food::MIXABLE_POTATOCHIPS, &Food::MIXABLE_KIWI, &Food::SYRUP_CHOCOLATE, &Food::SYRUP_WHIPPEDCREAM,
    &Food::SYRUP_STRAWBERRY, &Food::SYRUP_BUTTERSCOTCH, &Food::SYRUP_CHOCOLATEVADEZI, &Food::SHAKER_SPRINKLES,
    &Food::SHAKER_SHAVEDCHOCOLATE, &Food::SHAKER_ROCKCANDY, &Food::SHAKER_COOKIEDOUGH,
    &Food::SHAKER_MINIMALLOWS, &Food::SHAKER_PISTACHIOS, &Food::DROP_CHERRY, &Food::DROP_BANANA,
    &Food::DROP_LADYFINGER, &Food::DROP_SWIZZLE, &Food::DROP_WAFFLECONE, &Food::DROP_SALTEDCARAMEL,
    &Food::DROP_MINT, &Food::DROP_MACARON, &Food::DROP_SUGARPLUM, &Food::ICECREAM_CHOCOLATE,
    &Food::ICECREAM_VANILLA, &Food::ICECREAM_STRAWBERRY, &Food::ICECREAM_BLUEMOON, &Food::ICECREAM_RASPBERRY,
    &Food::ICECREAM_PISTACHIO, &Food::ICECREAM_COOKIEDOUGH, &Food::ICECREAM_MINTCHOCOLATECHIP,
    &Food::ICECREAM_COOKIESANDCREAM, &Food::ICECREAM_ROCKYROAD, &Food::ICECREAM_MOCHA,
    &Food::ICECREAM_SPUMONI, &Food::ICECREAM_WATERMELON, &Food::ICECREAM_TIGERTAIL, &Food::ICECREAM_MOONMIST,
    &Food::ICECREAM_AMBROSIA, &Food::ICECREAM_HOKEYPOKEY, &Food::ICECREAM_COCOCOOLADA,
    &Food::ICECREAM_PURPLEBURPLE };
static_assert(std::size(kYearRound) == 65);

ScriptObject* gameClass(Toplevel* toplevel, std::string_view name)
{
    return game::objectOf(ClassLookups::find(toplevel, name));
}

// this.customerOrders, which a finished definition always has.
ScriptObject* ordersOf(ScriptObject* self)
{
    ScriptObject* orders = CustomerDataFileSlotsAccess<>(self).customerOrders();
    if (!orders)
        self->toplevel()->throwTypeError(errors::kError1009);
    return orders;
}

// A new empty Vector.<CustomerOrder>.
ScriptObject* newOrderVector(Toplevel* toplevel)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* orderClass = static_cast<ClassClosure*>(gameClass(toplevel, "verodIred.data.CustomerOrder"));
    return vectors->newTypedVector(orderClass, 0);
}

// The field's type holds only such vectors.
ObjectVectorObject* vectorOf(ScriptObject* orders)
{
    return static_cast<ObjectVectorObject*>(orders);
}

uint32_t lengthOf(BodyScope& s, Atom list)
{
    return s.get<uint32_t>(list, "length");
}

bool listHolds(ScriptObject* list, String* item)
{
    if (!item || !list)
        return false;
    const uint32_t length = list->getLengthProperty();
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(item))
            return true;
    }
    return false;
}

} // namespace
} // namespace roster

using namespace roster;

void CustomerDataFile_construct(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    CustomerDataFileSlotsAccess<> definition(self);
    // The declared defaults are in the slots already; the stickers are a
    // new array of their own.
    definition.setStickers(roster::literals(s.toplevel(), kDefaultStickers));
    // The base object.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // An empty Vector.<CustomerOrder>.
    definition.setCustomerOrders(newOrderVector(s.toplevel()));
    // The class's own hook, through the method table: a roster class's
    // override runs before anyone holds the definition.
    callByDispatchId(s.toplevel(), self, CustomerDataFileDispatch::initCustomerData);
}

// The base sets nothing: a plain definition keeps the defaults and no orders.
void CustomerDataFile_initCustomerData(ScriptObject*, MethodEnv*)
{
}

// Appends as it comes: a null order or a second order of one month too.
void CustomerDataFile_addCustomerOrder(ScriptObject* self, ScriptObject* p_order, MethodEnv* env)
{
    BodyScope s(env);
    CustomerDataFileSlotsAccess<> definition(self);
    if (!definition.customerOrders())
        definition.setCustomerOrders(newOrderVector(s.toplevel()));
    Atom order = p_order ? p_order->toAtom() : kNullObjectAtom;
    vectorOf(definition.customerOrders())->push(&order, 1);
}

// The stored order itself, not a copy.
ScriptObject* CustomerDataFile_getCustomerOrder(
    ScriptObject* self, double p_month, bool p_isNewYear, bool p_preferHolidayOrder, MethodEnv* env)
{
    BodyScope s(env);
    ObjectVectorObject* orders = vectorOf(ordersOf(self));
    const uint32_t count = orders->getLength();
    const double starter = roster::Months(gameClass(s.toplevel(), "verodIred.data.GameData")).STARTER_MONTH();
    const auto orderAt = [&](uint32_t i) { return game::objectOf(orders->getUintProperty(i)); };
    // order.month of a CustomerOrder; a null entry is the null-reference error.
    const auto monthOf = [&](uint32_t i) {
        ScriptObject* order = orderAt(i);
        if (!order)
            s.toplevel()->throwTypeError(errors::kError1009);
        return CustomerOrderSlotsAccess<>(order).month();
    };
    ScriptObject* found = nullptr;
    // The first order of the month; the starter month's only from the
    // second year on.
    for (uint32_t i = 0; i < count && !found; ++i)
        if (monthOf(i) == p_month && (p_month != starter || p_isNewYear))
            found = orderAt(i);
    // Else the first regular order, or none.
    for (uint32_t i = 0; i < count && !found; ++i)
        if (monthOf(i) == 0)
            found = orderAt(i);
    // The first holiday order of any month, when asked to prefer one.
    if (p_preferHolidayOrder)
        for (uint32_t i = 0; i < count; ++i)
            if (monthOf(i) != 0) {
                found = orderAt(i);
                break;
            }
    return found;
}

void CustomerDataFile_setupOrder(ScriptObject* self, MethodEnv* env)
{
    roster::setupOrder(self, roster::placeholderOrders(), env);
}

void CustomerDataFile_verifyOrder(ScriptObject* self, ScriptObject*, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    ScriptObject* orders = ordersOf(self);
    const uint32_t count = lengthOf(s, orders->toAtom());
    CustomerDataFileSlotsAccess<> definition(self);
    String* name = definition.customerName();
    if (name && name->equalsLatin1("Vuro"))
        return; // the food critic keeps the placeholder orders
    const Atom nameAtom = name ? name->toAtom() : kNullStringAtom;
    const auto report = [&](std::initializer_list<Atom> pieces) {
        std::vector<Atom> all { nameAtom };
        all.insert(all.end(), pieces.begin(), pieces.end());
        String* message = t->core()->emptyString();
        for (const Atom piece : all)
            message = t->core()->concatStrings(message, t->core()->atomToString(piece));
        game::logError(t, message);
    };
    const auto text = [&](const char* piece) { return game::textAtom(t, piece); };

    if (definition.isCloser() && count != 13)
        report({ text(" - CLOSER: Only has "), s.atom(count), text(" orders.") });
    if (!definition.isCloser() && count != 2)
        report({ text(" - Customer only has "), s.atom(count), text(" orders.") });

    const Atom food = ClassLookups::find(t, "verodIred.data.FoodData");
    const auto is = [&](const char* test, Atom item) { return s.to<bool>(s.call(food, test, { item })); };
    const auto allowed = [&](Atom item, Atom month) {
        return callByDispatchId(t, self, CustomerDataFileDispatch::verifyMonth, item, month) == kTrueAtom;
    };
    // cookies, mixables and ice creams: the kind, then the month.
    struct Kind {
        const char* list;
        const char* test;
        const char* notKind;
        const char* wrongMonth;
    };
    constexpr Kind kKinds[] = {
        { gamelib::members::CustomerOrder::cookies, gamelib::members::FoodData::isDough,
            " - ERROR: THIS ISN'T A COOKIE: ", " - ERROR: COOKIE IN THE WRONG MONTH: " },
        { gamelib::members::CustomerOrder::mixables, gamelib::members::FoodData::isMixable,
            " - ERROR: THIS ISN'T A MIXABLE: ", " - ERROR: MIXABLE IN THE WRONG MONTH: " },
        { gamelib::members::CustomerOrder::icecreams, gamelib::members::FoodData::isIceCream,
            " - ERROR: THIS ISN'T AN ICE CREAM: ", " - ERROR: ICE CREAM IN THE WRONG MONTH: " },
    };
    for (uint32_t o = 0; o < count; ++o) {
        const Atom order = orders->getUintProperty(o);
        const Atom month = s.get(order, "month");
        const Atom toppings = s.get(order, gamelib::members::CustomerOrder::toppings);
        const uint32_t toppingCount = lengthOf(s, toppings);
        if (toppingCount == 0)
            report({ text(" - ERROR: doesn't have any toppings.") });
        // Any list not of 3 is a fault; the message gives the smallest count.
        uint32_t smallest = UINT32_MAX;
        bool notThree = false;
        for (const Kind& kind : kKinds) {
            const Atom list = s.get(order, kind.list);
            const uint32_t length = lengthOf(s, list);
            smallest = std::min(smallest, length);
            notThree |= length != 3;
            for (uint32_t i = 0; i < length; ++i) {
                const Atom item = game::objectOf(list)->getUintProperty(i);
                if (!is(kind.test, item))
                    report({ text(kind.notKind), item });
                else if (!allowed(item, month))
                    report({ text(kind.wrongMonth), item, text(", "), month });
            }
        }
        // Drops: none given is no fault; a long drop belongs with the
        // toppings, so it gets no month test here.
        const Atom drops = s.get(order, gamelib::members::CustomerOrder::drops);
        const uint32_t dropCount = lengthOf(s, drops);
        smallest = std::min(smallest, dropCount);
        notThree |= dropCount != 3;
        for (uint32_t i = 0; i < dropCount; ++i) {
            const Atom item = game::objectOf(drops)->getUintProperty(i);
            if (atomIsString(item) && atomPointer<String>(item)->length() == 0)
                continue;
            if (!is(gamelib::members::FoodData::isDrop, item))
                report({ text(" - ERROR: THIS ISN'T A DROP: "), item });
            else if (is(gamelib::members::any::isLongDrop, item))
                report({ text(" - ERROR: "), item,
                    text(" WAS ADDED AS A REGULAR DROP INSTEAD OF A LONG DROP.") });
            else if (!allowed(item, month))
                report({ text(" - ERROR: DROP IN THE WRONG MONTH: "), item, text(", "), month });
        }
        for (uint32_t i = 0; i < toppingCount; ++i) {
            const Atom item = game::objectOf(toppings)->getUintProperty(i);
            if (!is(gamelib::members::FoodData::isShaker, item)
                && !is(gamelib::members::FoodData::isSyrup, item)
                && !is(gamelib::members::any::isLongDrop, item))
                report({ text(" - ERROR: THIS ISN'T A TOPPING: "), item });
            else if (!allowed(item, month))
                report({ text(" - ERROR: TOPPING IN THE WRONG MONTH: "), item, text(", "), month });
        }
        if (toppingCount > 4)
            report({ text(" - ERROR: TOO MANY TOPPINGS IN THIS ORDER!") });
        if (notThree)
            report({ text(" - ERROR: You have "), s.atom(smallest), text(" scoops, you need 3!") });
    }
}

// The first list holding the ingredient decides: the year-round list allows
// every month, a holiday list its own month only; an ingredient in no list
// is never allowed.
bool CustomerDataFile_verifyMonth(ScriptObject*, String* p_ingredient, double p_month, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_ingredient)
        return false;
    ScriptObject* foodData = gameClass(s.toplevel(), "verodIred.data.FoodData");
    const Food food(foodData);
    for (const roster::FoodConstant constant : kYearRound)
        if ((food.*constant)()->equals(p_ingredient))
            return true;
    ArrayObject* holidays = food.holidayItems();
    const uint32_t months = holidays ? holidays->getLength() : 0;
    for (uint32_t m = 1; m < months; ++m)
        if (listHolds(game::objectOf(holidays->getUintProperty(m)), p_ingredient))
            return double(m) == p_month;
    return false;
}

} // namespace tvmplus
