// game/orders/CustomerOrder.cpp: the least form of CustomerOrder: an order is
// made and filled (what the customer roster builds its orders with). The
// readers the ticket and serving use are declared and grow here.
#include "gen/game/CustomerOrder.h"
#include "game/core/ScriptCalls.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using gamelib::CustomerOrderSlotsAccess;

namespace {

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

} // namespace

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
    append(self, order.cookies(), textOrNull(p_cookie));
    append(self, order.mixables(), textOrNull(p_mixable));
    append(self, order.icecreams(), textOrNull(p_icecream));
    append(self, order.drops(), textOrNull(p_drop));
}

void CustomerOrder_addTopping(ScriptObject* self, String* p_name, MethodEnv*)
{
    append(self, CustomerOrderSlotsAccess<>(self).toppings(), textOrNull(p_name));
}

// A long drop is applied after the other toppings, so it is one of them.
void CustomerOrder_addLongDrop(ScriptObject* self, String* p_name, MethodEnv*)
{
    append(self, CustomerOrderSlotsAccess<>(self).toppings(), textOrNull(p_name));
}

// Each argument as it comes, in argument order.
void CustomerOrder_addToppings(ScriptObject* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    for (uint32_t i = 0; i < argc; ++i)
        append(self, CustomerOrderSlotsAccess<>(self).toppings(), argv[i]);
}

} // namespace tvmplus
