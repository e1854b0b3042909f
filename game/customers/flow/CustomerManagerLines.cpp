// game/customers/flow/CustomerManagerLines.cpp: the least form of the
// customer manager that the stations need: the day's queues, made empty,
// and the questions the counter asks of them (are all customers gone, is the
// waiter busy) and the stop of their animations. The lineup, spawning and
// queue moves are the manager's own and grow here (docs/waits.md).
#include "game/core/ScriptCalls.h"
#include "gen/game/CustomerManager.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <string>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;

// Named, not anonymous: the folder compiles as one unit with the registry.
namespace flow_lines {

uint32_t lengthOf(Toplevel* t, Atom list)
{
    return atomIsNullOrUndefined(list) ? 0 : uint32_t(t->core()->atomToInt32(get(t, list, "length")));
}

bool emptyLines(ScriptObject* self, std::initializer_list<const char*> lines)
{
    Toplevel* t = self->toplevel();
    for (const char* line : lines)
        if (lengthOf(t, get(t, self->toAtom(), line)) != 0)
            return false;
    return true;
}

void setEmpty(ScriptObject* self, std::initializer_list<const char*> fields)
{
    Toplevel* t = self->toplevel();
    for (const char* field : fields)
        set(t, self->toAtom(), field, arrayClassOf(t)->newArray()->toAtom());
}

} // namespace flow_lines

// The lists start empty; the day's lineup fills them.
void CustomerManager_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    flow_lines::setEmpty(self, { "specialCustomers" });
    set(t, self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    call(t, self->toAtom(), "setupManager");
}

void CustomerManager_setupManager(ScriptObject* self, MethodEnv*)
{
    set(self->toplevel(), self->toAtom(), "totalCustomers", number(self->toplevel(), 0));
    flow_lines::setEmpty(self,
        { "orderline", "leaveline", "waitline", "customerLineup", "diningLineup", "diningBuddies",
            "dining_order_line", "dining_wait_line" });
}

// Not before every customer of the lineup has come; then all gone (the
// counter's and display's form) or at most one left waiting for an order
// (the serving screen's).
bool CustomerManager_outOfCustomers(ScriptObject* self, bool p_allGone, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (t->core()->atomToNumber(get(t, me, "totalCustomers"))
        != flow_lines::lengthOf(t, get(t, me, "customerLineup")))
        return false;
    if (p_allGone)
        return flow_lines::emptyLines(
            self, { "waitline", "leaveline", "orderline", "dining_wait_line", "dining_order_line" });
    if (!flow_lines::emptyLines(self, { "leaveline", "orderline", "dining_order_line" }))
        return false;
    const uint32_t waiting = flow_lines::lengthOf(t, get(t, me, "waitline"));
    const uint32_t dining = flow_lines::lengthOf(t, get(t, me, "dining_wait_line"));
    return (waiting <= 1 && dining == 0) || (waiting == 0 && dining <= 1);
}

// The waiter is busy while a phone order or the waiter stands in the order
// or leave line.
bool CustomerManager_isWaiterInLine(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const char* line : { "orderline", "leaveline" }) {
        const Atom list = get(t, self->toAtom(), line);
        for (uint32_t i = 0; i < flow_lines::lengthOf(t, list); ++i) {
            const Atom customer = get(t, list, std::to_string(i));
            if (atomIsNullOrUndefined(customer))
                continue;
            if (get(t, customer, "isWaiter") == kTrueAtom || get(t, customer, "isPhoneOrder") == kTrueAtom)
                return true;
        }
    }
    return false;
}

void CustomerManager_stopAllCustomerAnimations(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const char* line : { "leaveline", "orderline", "waitline" }) {
        const Atom list = get(t, self->toAtom(), line);
        for (uint32_t i = 0; i < flow_lines::lengthOf(t, list); ++i) {
            const Atom customer = get(t, list, std::to_string(i));
            if (!atomIsNullOrUndefined(customer))
                call(t, customer, "stopAnimation");
        }
    }
}

// The customers' furniture activities are the customers' own
// (docs/waits.md); with none yet there is nothing to refresh.
void CustomerManager_updateCustomersForBonuses(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
