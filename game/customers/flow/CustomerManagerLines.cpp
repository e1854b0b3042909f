// game/customers/flow/CustomerManagerLines.cpp: the customer manager's five
// queues: made empty for the day, the questions the stations ask of them
// (who is ahead, who waits for an order, are all customers gone, is the
// waiter busy), moving their customers up, and the removal of served
// customers and of the day's remaining ones.
#include "game/customers/flow/FlowParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <initializer_list>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;

// Named, not anonymous: the folder compiles as one unit with the registry.
namespace flow_lines {

using flow::lengthOf;
using flow::Manager;

// Customers per day by rank; ranks past the table use its last entry.
constexpr double kCustomersByRank[] = { 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7 };

bool emptyLines(std::initializer_list<ArrayObject*> lines)
{
    for (ArrayObject* line : lines)
        if (flow::lengthOf(line) != 0)
            return false;
    return true;
}

bool anyOfType(Toplevel* t, ArrayObject* line, double type)
{
    for (uint32_t i = 0; i < flow::lengthOf(line); ++i) {
        const Atom customer = line->element(i);
        if (!atomIsNullOrUndefined(customer)
            && flow::fieldNumber(t, customer, gamelib::members::Customer::customerType) == type)
            return true;
    }
    return false;
}

// The first customer of that type in the line, or null.
Atom firstOfType(Toplevel* t, ArrayObject* line, double type)
{
    for (uint32_t i = 0; i < flow::lengthOf(line); ++i) {
        const Atom customer = line->element(i);
        if (!atomIsNullOrUndefined(customer)
            && flow::fieldNumber(t, customer, gamelib::members::Customer::customerType) == type)
            return customer;
    }
    return kNullAtom;
}

bool takesNoPlace(Toplevel* t, Atom customer)
{
    return flow::fieldTruth(t, customer, gamelib::members::Customer::isWaiter)
        || flow::fieldTruth(t, customer, gamelib::members::Customer::isPhoneOrder);
}

void callEach(Toplevel* t, ArrayObject* line, const char* method)
{
    // A script copy (a call may change the line, and a C++ container is
    // no root).
    ArrayObject* customers = flow::newList(t);
    for (uint32_t i = 0; i < flow::lengthOf(line); ++i)
        customers->push(line->element(i));
    for (uint32_t i = 0; i < customers->getLength(); ++i) {
        const Atom customer = customers->element(i);
        if (!atomIsNullOrUndefined(customer))
            call(t, customer, method);
    }
}

} // namespace flow_lines

using flow_lines::Manager;

void CustomerManager_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Manager m(self);
    m.setNumberOfCustomers(game::numbers(t, flow_lines::kCustomersByRank));
    m.setSpecialCustomers(flow::newList(t));
    m.setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::CustomerManager::setupManager);
}

void CustomerManager_setupManager(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    m.setTotalCustomers(0);
    m.setOrderline(flow::newList(t));
    m.setLeaveline(flow::newList(t));
    m.setWaitline(flow::newList(t));
    m.setCustomerLineup(flow::newList(t));
    m.setDiningLineup(flow::newList(t));
    m.setDiningBuddies(flow::newList(t));
    m.setDining_order_line(flow::newList(t));
    m.setDining_wait_line(flow::newList(t));
}

// Phone orders stand in the order line as entries but take no place there.
double CustomerManager_getHowManyAhead(ScriptObject* self, String* p_line, double p_position, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom line = p_line ? p_line->toAtom() : kNullAtom;
    ArrayObject* list = flow::isText(line, "order") ? m.orderline()
        : flow::isText(line, "wait")                ? m.waitline()
                                                    : nullptr;
    double ahead = 0;
    for (uint32_t i = 0; i < flow::lengthOf(list) && double(i) < p_position; ++i) {
        const Atom customer = list->element(i);
        if (atomIsObject(customer)
            && !flow::fieldTruth(t, customer, gamelib::members::Customer::isPhoneOrder))
            ahead += 1;
    }
    return ahead;
}

bool CustomerManager_isInRestaurantRightNow(ScriptObject* self, double p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    for (ArrayObject* line : { m.orderline(), m.waitline(), m.leaveline() })
        if (flow_lines::anyOfType(t, line, p_type))
            return true;
    return false;
}

bool CustomerManager_isInDiningRoom(ScriptObject* self, double p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const int index = flow::indexOfNumber(t, m.customerLineup(), p_type);
    return index >= 0 && uint32_t(index) < flow::lengthOf(m.diningLineup())
        && flow::at(m.diningLineup(), uint32_t(index)) == kTrueAtom;
}

bool CustomerManager_isBringingSpecial(ScriptObject* self, double p_type, MethodEnv*)
{
    return Manager(self).customerBringingSpecial() == p_type;
}

bool CustomerManager_isOrderingSpecial(ScriptObject* self, double p_type, MethodEnv*)
{
    return flow::indexOfNumber(self->toplevel(), Manager(self).specialCustomers(), p_type) >= 0;
}

// The waiter is busy while a phone order or the waiter stands in the order
// or leave line.
bool CustomerManager_isWaiterInLine(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    for (ArrayObject* line : { m.orderline(), m.leaveline() })
        for (uint32_t i = 0; i < flow::lengthOf(line); ++i) {
            const Atom customer = line->element(i);
            if (!atomIsNullOrUndefined(customer) && flow_lines::takesNoPlace(t, customer))
                return true;
        }
    return false;
}

// The wait line first, then the dining room's, then a customer still
// walking from the counter, who goes straight on to its waiting place.
ScriptObject* CustomerManager_getWaitingCustomer(ScriptObject* self, double p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    for (ArrayObject* line : { m.waitline(), m.dining_wait_line() }) {
        const Atom found = flow_lines::firstOfType(t, line, p_type);
        if (!atomIsNull(found))
            return game::objectOf(found);
    }
    const Atom leaving = flow_lines::firstOfType(t, m.leaveline(), p_type);
    if (atomIsNull(leaving))
        return nullptr;
    call(t, leaving,
        flow_lines::takesNoPlace(t, leaving) ? gamelib::members::Customer::moveToDiningWaiting
                                             : gamelib::members::Customer::moveToWaitLine);
    return game::objectOf(leaving);
}

void CustomerManager_shiftCustomersInOrderLine(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom station = get(t, flow::moduleOf(m), gamelib::members::GameModule::orderScreen);
    const double x0 = flow::fieldNumber(t, station, gamelib::members::OrderScreen::orderLineTargetX);
    const double spacing = flow::fieldNumber(t, station, gamelib::members::OrderScreen::customerSpacing);
    for (uint32_t i = 0; i < flow::lengthOf(m.orderline()); ++i) {
        const double ahead = flow::numberOf(t,
            call(t, me, gamelib::members::CustomerManager::getHowManyAhead,
                { textAtom(t, "order"), number(t, i) }));
        call(t, m.orderline()->element(i), gamelib::members::Customer::shiftInOrderLine,
            { number(t, x0 + ahead * spacing) });
    }
}

void CustomerManager_shiftCustomersInWaitLine(ScriptObject* self, double p_from, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom station = get(t, flow::moduleOf(m), gamelib::members::GameModule::orderScreen);
    const double x0 = flow::fieldNumber(t, station, gamelib::members::OrderScreen::waitLineTargetX);
    const double spacing = flow::fieldNumber(t, station, gamelib::members::OrderScreen::customerSpacing);
    const double from = std::isfinite(p_from) ? std::max(0.0, std::trunc(p_from)) : 0;
    for (uint32_t i = uint32_t(std::min(from, 4294967295.0)); i < flow::lengthOf(m.waitline()); ++i) {
        const double ahead = flow::numberOf(t,
            call(t, me, gamelib::members::CustomerManager::getHowManyAhead,
                { textAtom(t, "wait"), number(t, i) }));
        call(t, m.waitline()->element(i), gamelib::members::Customer::shiftInWaitLine,
            { number(t, x0 + ahead * spacing) });
    }
}

void CustomerManager_resetAllCustomerContainers(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    flow_lines::callEach(t, m.waitline(), gamelib::members::Customer::resetContainer);
    flow_lines::callEach(t, m.orderline(), gamelib::members::Customer::resetContainer);
}

void CustomerManager_stopAllCustomerAnimations(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    for (ArrayObject* line : { m.leaveline(), m.orderline(), m.waitline() })
        flow_lines::callEach(t, line, gamelib::members::any::stopAnimation);
}

// The waiter has become free: the first parked dining customer comes in.
void CustomerManager_checkForWaitingDining(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    if (flow::lengthOf(m.dining_order_line()) == 0)
        return;
    flow::trace(t,
        { textAtom(t, "There was someone waiting in the dining room!  Bring them in with the waiter now!") });
    call(t, m.dining_order_line()->element(0), gamelib::members::Customer::removeFromDiningQueue);
}

void CustomerManager_deleteCustomer(ScriptObject* self, ScriptObject* p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom customer = p_customer ? p_customer->toAtom() : kNullAtom;
    const int waiting = flow::indexOfObject(m.waitline(), customer);
    if (waiting >= 0) {
        flow::removeAt(m.waitline(), waiting);
        call(t, self->toAtom(), gamelib::members::CustomerManager::shiftCustomersInWaitLine,
            { number(t, waiting) });
    } else if (const int dining = flow::indexOfObject(m.dining_wait_line(), customer); dining >= 0) {
        flow::removeAt(m.dining_wait_line(), dining);
    } else {
        flow::traceError(t,
            { textAtom(t, "Couldn't find this customer in either the waitline OR the dining_wait_line: "),
                get(t, customer, gamelib::members::Customer::customerName) });
    }
    call(t, customer, gamelib::members::Customer::destroy);
}

// The parked dining customers have no art and no walk to end.
void CustomerManager_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    for (ArrayObject* line : { m.waitline(), m.leaveline(), m.orderline(), m.dining_wait_line() }) {
        for (uint32_t i = 0; i < flow::lengthOf(line); ++i) {
            const Atom customer = line->element(i);
            if (!atomIsNullOrUndefined(customer))
                call(t, customer, gamelib::members::Customer::destroy);
            line->setUintProperty(i, kNullAtom);
        }
    }
    m.setWaitline(nullptr);
    m.setLeaveline(nullptr);
    m.setOrderline(nullptr);
    m.setDining_wait_line(nullptr);
    if (BitmapDataObject* logo = m.specialBMP()) {
        call(t, logo->toAtom(), "dispose");
        m.setSpecialBMP(nullptr);
    }
}

// Not before every customer of the lineup has come; then all gone (the
// counter's and display's form) or at most one left waiting for an order
// (the serving screen's).
bool CustomerManager_outOfCustomers(ScriptObject* self, bool p_allGone, MethodEnv*)
{
    Manager m(self);
    if (m.totalCustomers() != double(flow::lengthOf(m.customerLineup())))
        return false;
    if (p_allGone)
        return flow_lines::emptyLines(
            { m.waitline(), m.leaveline(), m.orderline(), m.dining_wait_line(), m.dining_order_line() });
    if (!flow_lines::emptyLines({ m.leaveline(), m.orderline(), m.dining_order_line() }))
        return false;
    const uint32_t waiting = flow::lengthOf(m.waitline());
    const uint32_t dining = flow::lengthOf(m.dining_wait_line());
    return (waiting <= 1 && dining == 0) || (waiting == 0 && dining <= 1);
}

} // namespace tvmplus
