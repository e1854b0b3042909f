// game/customers/roster/RosterBuild.cpp: the one initCustomerData and the one
// setupOrder that every roster class runs on its own row (RosterRows.h).
// They say what each class's script would say: fields assigned by public
// name, setupOrder reached through the method table (so a class without
// orders of its own keeps the base's), each order built through
// CustomerOrder's own methods and appended with addCustomerOrder, each call
// dispatched as a script call on a typed receiver is.
#include "game/core/ScriptCalls.h"
#include "game/customers/roster/ClassLookups.h"
#include "game/customers/roster/RosterRows.h"
#include "gen/game/CustomerDataFile.h"
#include "gen/game/CustomerOrder.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {
namespace roster {

namespace {

ScriptObject* namedClass(BodyScope& s, std::string_view name)
{
    return game::objectOf(ClassLookups::find(s.toplevel(), name));
}

Atom ingredient(ScriptObject* foodData, FoodConstant constant)
{
    if (!constant)
        return foodData->core()->emptyString()->toAtom();
    String* value = (Food(foodData).*constant)();
    return value ? value->toAtom() : kNullStringAtom;
}

double monthOf(ScriptObject* gameData, MonthConstant constant)
{
    return constant ? (Months(gameData).*constant)() : 0;
}

Atom valueOf(BodyScope& s, const Assignment& assignment, ScriptObject* gameData)
{
    switch (assignment.kind) {
    case Assigned::kText:
        return literal(s.toplevel(), assignment.texts[0])->toAtom();
    case Assigned::kTexts:
        return literals(s.toplevel(), assignment.texts)->toAtom();
    case Assigned::kBoolean:
        return booleanToAtom(assignment.number != 0);
    case Assigned::kNumber:
        return s.atom(assignment.number);
    case Assigned::kMonth:
        return s.atom(monthOf(gameData, assignment.month));
    }
    return kUndefinedAtom;
}

} // namespace

String* literal(Toplevel* toplevel, std::string_view value)
{
    return toplevel->core()->internStringUTF8(
        reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size()));
}

ArrayObject* literals(Toplevel* toplevel, std::span<const std::string_view> values)
{
    ArrayObject* list = arrayClassOf(toplevel)->newArray(uint32_t(values.size()));
    for (const std::string_view value : values)
        list->push(literal(toplevel, value)->toAtom());
    return list;
}

void initCustomerData(ScriptObject* self, const RosterEntry& entry, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* gameData = namedClass(s, "verodIred.data.GameData");
    for (const Assignment& assignment : entry.fields)
        s.set(self->toAtom(), std::string(assignment.field).c_str(), valueOf(s, assignment, gameData));
    // setupOrder reads none of the fields above, so calling it last changes
    // nothing in the finished definition.
    callByDispatchId(s.toplevel(), self, gamelib::CustomerDataFileDispatch::setupOrder);
}

void setupOrder(ScriptObject* self, std::span<const OrderRow> orders, MethodEnv* env)
{
    using gamelib::CustomerOrderDispatch;
    BodyScope s(env);
    Toplevel* t = s.toplevel();
    ScriptObject* foodData = namedClass(s, "verodIred.data.FoodData");
    ScriptObject* gameData = namedClass(s, "verodIred.data.GameData");
    const Atom orderClass = ClassLookups::find(t, "verodIred.data.CustomerOrder");
    // Every call goes through the method table, as the script's calls do.
    for (const OrderRow& row : orders) {
        ScriptObject* order
            = game::objectOf(s.construct(orderClass, { s.atom(monthOf(gameData, row.month)) }));
        for (const Section& section : row.sections)
            callByDispatchId(t, order, CustomerOrderDispatch::addSection, ingredient(foodData, section.dough),
                ingredient(foodData, section.mixable), ingredient(foodData, section.icecream),
                ingredient(foodData, section.drop));
        // One call with every topping, as the class's script passes them.
        Atom argv[1 + kMaxToppings] = { order->toAtom() };
        for (uint32_t i = 0; i < row.toppingCount; ++i)
            argv[1 + i] = ingredient(foodData, row.toppings[i]);
        callDispatchedMethod(
            order->vtable(), CustomerOrderDispatch::addToppings, int32_t(row.toppingCount), argv);
        if (row.longDrop)
            callByDispatchId(
                t, order, CustomerOrderDispatch::addLongDrop, ingredient(foodData, row.longDrop));
        callByDispatchId(t, self, gamelib::CustomerDataFileDispatch::addCustomerOrder, order->toAtom());
    }
}

} // namespace roster
} // namespace tvmplus
