// game/orders/CustomerOrder.cpp: one customer's sundae as plain data: its
// sections (dough, mix-in, ice cream, drop), the toppings over them, and the
// readers that turn it into spoken steps, placeable lists and a log line.
#include "gen/game/CustomerOrder.h"
#include "game/core/ScriptCalls.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using gamelib::CustomerOrderSlotsAccess;

namespace customerorder {

using game::call;
using game::definition;

// list.push(value), as the script's field read does it: a list a script set
// to null raises the null-reference error.
void append(ScriptObject* self, ArrayObject* list, Atom value)
{
    if (!list)
        self->toplevel()->throwTypeError(errors::kError1009);
    list->push(value);
}

Atom textOrNull(String* value)
{
    return value ? value->toAtom() : kNullStringAtom;
}

// A list field as script reads it: reading a null list raises the
// null-reference error.
ArrayObject* listOf(ScriptObject* self, ArrayObject* list)
{
    if (!list)
        self->toplevel()->throwTypeError(errors::kError1009);
    return list;
}

// A drop entry of "" or null (or undefined) is a section without a drop.
bool isEmptyDrop(TvmCore* core, Atom drop)
{
    return atomIsNullOrUndefined(drop) || core->equals(drop, core->emptyString()->toAtom()) == kTrueAtom;
}

bool isLongDrop(Toplevel* t, Atom name)
{
    return call(t, definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::isLongDrop, { name })
        == kTrueAtom;
}

ArrayObject* newList(Toplevel* t)
{
    return game::texts(t, {});
}

ArrayObject* stepOf(Toplevel* t, std::initializer_list<Atom> names)
{
    ArrayObject* step = newList(t);
    for (Atom name : names)
        step->push(name);
    return step;
}

// String(value), as script's `+` turns each part of the log line to text.
String* textOf(Toplevel* t, Atom value)
{
    return t->core()->atomToString(value);
}

} // namespace customerorder

void CustomerOrder_construct(ScriptObject* self, double p_month, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    CustomerOrderSlotsAccess<> order(self);
    Toplevel* t = self->toplevel();
    order.setCookies(game::texts(t, {}));
    order.setMixables(game::texts(t, {}));
    order.setIcecreams(game::texts(t, {}));
    order.setDrops(game::texts(t, {}));
    order.setToppings(game::texts(t, {}));
    order.setMonth(p_month);
}

// No checks: an empty text is stored like any other value.
void CustomerOrder_addSection(
    ScriptObject* self, String* p_cookie, String* p_mixable, String* p_icecream, String* p_drop, MethodEnv*)
{
    CustomerOrderSlotsAccess<> order(self);
    customerorder::append(self, order.cookies(), customerorder::textOrNull(p_cookie));
    customerorder::append(self, order.mixables(), customerorder::textOrNull(p_mixable));
    customerorder::append(self, order.icecreams(), customerorder::textOrNull(p_icecream));
    customerorder::append(self, order.drops(), customerorder::textOrNull(p_drop));
}

void CustomerOrder_addTopping(ScriptObject* self, String* p_name, MethodEnv*)
{
    customerorder::append(
        self, CustomerOrderSlotsAccess<>(self).toppings(), customerorder::textOrNull(p_name));
}

// A long drop is applied after the other toppings, so it is one of them.
void CustomerOrder_addLongDrop(ScriptObject* self, String* p_name, MethodEnv*)
{
    customerorder::append(
        self, CustomerOrderSlotsAccess<>(self).toppings(), customerorder::textOrNull(p_name));
}

// Each argument as it comes, in argument order.
void CustomerOrder_addToppings(ScriptObject* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    for (uint32_t i = 0; i < argc; ++i)
        customerorder::append(self, CustomerOrderSlotsAccess<>(self).toppings(), argv[i]);
}

// Doughs with their mix-ins, then ice creams, then the toppings in the order
// they go on (long drops among them), then the drops: the order in which
// the customer speaks and the ticket's panels are drawn.
ArrayObject* CustomerOrder_getOrderAsArray(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CustomerOrderSlotsAccess<> order(self);
    ArrayObject* steps = customerorder::newList(t);
    ArrayObject* cookies = customerorder::listOf(self, order.cookies());
    ArrayObject* mixables = customerorder::listOf(self, order.mixables());
    for (uint32_t i = 0; i < cookies->getLength(); ++i)
        steps->push(customerorder::stepOf(t, { cookies->element(i), mixables->element(i) })->toAtom());
    ArrayObject* icecreams = customerorder::listOf(self, order.icecreams());
    for (uint32_t i = 0; i < icecreams->getLength(); ++i)
        steps->push(customerorder::stepOf(t, { icecreams->element(i) })->toAtom());
    ArrayObject* toppings = customerorder::listOf(self, order.toppings());
    for (uint32_t i = 0; i < toppings->getLength(); ++i)
        steps->push(customerorder::stepOf(t, { toppings->element(i) })->toAtom());
    ArrayObject* drops = customerorder::listOf(self, order.drops());
    for (uint32_t i = 0; i < drops->getLength(); ++i)
        if (!customerorder::isEmptyDrop(t->core(), drops->element(i)))
            steps->push(customerorder::stepOf(t, { drops->element(i) })->toAtom());
    return steps;
}

// A special is spoken as its logo alone; its ticket shows that one panel.
ArrayObject* CustomerOrder_getOrderAsGivingArray(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    if (CustomerOrderSlotsAccess<>(self).isSpecial()) {
        ArrayObject* steps = customerorder::newList(t);
        steps->push(customerorder::stepOf(t, { game::textAtom(t, "speciallogo") })->toAtom());
        return steps;
    }
    return CustomerOrder_getOrderAsArray(self, env);
}

ArrayObject* CustomerOrder_getPlaceablesAsList(
    ScriptObject* self, bool p_withLongDrops, bool p_keepEmptyDrops, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CustomerOrderSlotsAccess<> order(self);
    ArrayObject* list = customerorder::newList(t);
    ArrayObject* drops = customerorder::listOf(self, order.drops());
    for (uint32_t i = 0; i < drops->getLength(); ++i) {
        const Atom drop = drops->element(i);
        if (p_keepEmptyDrops || !customerorder::isEmptyDrop(t->core(), drop))
            list->push(drop);
    }
    if (!p_withLongDrops)
        return list;
    ArrayObject* toppings = customerorder::listOf(self, order.toppings());
    for (uint32_t i = 0; i < toppings->getLength(); ++i)
        if (customerorder::isLongDrop(t, toppings->element(i)))
            list->push(toppings->element(i));
    return list;
}

double CustomerOrder_getPlaceableTotal(ScriptObject* self, bool p_withLongDrops, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CustomerOrderSlotsAccess<> order(self);
    double total = 0;
    ArrayObject* drops = customerorder::listOf(self, order.drops());
    for (uint32_t i = 0; i < drops->getLength(); ++i)
        total += customerorder::isEmptyDrop(t->core(), drops->element(i)) ? 0 : 1;
    if (p_withLongDrops) {
        ArrayObject* toppings = customerorder::listOf(self, order.toppings());
        for (uint32_t i = 0; i < toppings->getLength(); ++i)
            total += customerorder::isLongDrop(t, toppings->element(i)) ? 1 : 0;
    }
    return total;
}

ArrayObject* CustomerOrder_getToppingsWithoutLongDrops(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* list = customerorder::newList(t);
    ArrayObject* toppings = customerorder::listOf(self, CustomerOrderSlotsAccess<>(self).toppings());
    for (uint32_t i = 0; i < toppings->getLength(); ++i)
        if (!customerorder::isLongDrop(t, toppings->element(i)))
            list->push(toppings->element(i));
    return list;
}

// Null for a null or empty list (the serving check asks before any topping).
String* CustomerOrder_getLastTopping(ScriptObject* self, MethodEnv*)
{
    ArrayObject* toppings = CustomerOrderSlotsAccess<>(self).toppings();
    if (!toppings || toppings->getLength() == 0)
        return nullptr;
    const Atom last = toppings->element(toppings->getLength() - 1);
    return atomIsNullOrUndefined(last) ? nullptr : self->toplevel()->core()->atomToString(last);
}

bool CustomerOrder_hasAnyStandardPlaceables(ScriptObject* self, MethodEnv*)
{
    TvmCore* core = self->toplevel()->core();
    ArrayObject* drops = customerorder::listOf(self, CustomerOrderSlotsAccess<>(self).drops());
    for (uint32_t i = 0; i < drops->getLength(); ++i)
        if (!customerorder::isEmptyDrop(core, drops->element(i)))
            return true;
    return false;
}

// Loose equality, so "" finds a section's empty drop.
bool CustomerOrder_hasIngredient(ScriptObject* self, String* p_name, MethodEnv*)
{
    TvmCore* core = self->toplevel()->core();
    CustomerOrderSlotsAccess<> order(self);
    const Atom name = customerorder::textOrNull(p_name);
    for (ArrayObject* list :
        { order.toppings(), order.cookies(), order.mixables(), order.icecreams(), order.drops() }) {
        customerorder::listOf(self, list);
        for (uint32_t i = 0; i < list->getLength(); ++i)
            if (core->equals(name, list->element(i)) == kTrueAtom)
                return true;
    }
    return false;
}

// A copy with arrays of its own; it is never the special, whatever this is.
ScriptObject* CustomerOrder_clone(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CustomerOrderSlotsAccess<> order(self);
    const Atom copy = game::construct(t, "verodIred.data.CustomerOrder", { game::number(t, order.month()) });
    CustomerOrderSlotsAccess<> into(game::objectOf(copy));
    const auto copyList = [&](ArrayObject* from, ArrayObject* to) {
        customerorder::listOf(self, from);
        for (uint32_t i = 0; i < from->getLength(); ++i)
            to->push(from->element(i));
    };
    copyList(order.cookies(), into.cookies());
    copyList(order.mixables(), into.mixables());
    copyList(order.icecreams(), into.icecreams());
    copyList(order.drops(), into.drops());
    ArrayObject* toppings = customerorder::listOf(self, order.toppings());
    for (uint32_t i = 0; i < toppings->getLength(); ++i)
        game::call(t, copy, gamelib::members::CustomerOrder::addTopping,
            { customerorder::textOf(t, toppings->element(i))->toAtom() });
    return game::objectOf(copy);
}

// "dough with mix, cream, drop | " a section, then "topped with a, b".
String* CustomerOrder_output(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CustomerOrderSlotsAccess<> order(self);
    String* line = t->core()->emptyString();
    const auto add = [&](Atom part) { line = String::concatStrings(line, customerorder::textOf(t, part)); };
    ArrayObject* cookies = customerorder::listOf(self, order.cookies());
    ArrayObject* mixables = customerorder::listOf(self, order.mixables());
    ArrayObject* icecreams = customerorder::listOf(self, order.icecreams());
    ArrayObject* drops = customerorder::listOf(self, order.drops());
    for (uint32_t i = 0; i < cookies->getLength(); ++i) {
        add(cookies->element(i));
        add(game::textAtom(t, " with "));
        add(mixables->element(i));
        add(game::textAtom(t, ", "));
        add(icecreams->element(i));
        add(game::textAtom(t, ", "));
        add(drops->element(i));
        add(game::textAtom(t, " | "));
    }
    add(game::textAtom(t, "topped with "));
    ArrayObject* toppings = customerorder::listOf(self, order.toppings());
    for (uint32_t i = 0; i < toppings->getLength(); ++i) {
        if (i > 0)
            add(game::textAtom(t, ", "));
        add(toppings->element(i));
    }
    return line;
}

} // namespace tvmplus
