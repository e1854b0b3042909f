// game/customers/flow/Spawning.cpp: bringing the day's lineup into the shop
// on its frame schedule: the first customer when the shift starts, the
// second early once the first has ordered, the rest every 1800 frames (more
// after a two- or three-cookie order), at once into an empty shop; the
// training day by its steps and day 2's closer only into an empty shop.
#include "game/core/GameLog.h"
#include "game/customers/flow/FlowParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;

namespace flow_spawning {

using flow::lengthOf;
using flow::Manager;

// Spacing in gameplay timer units. The wait after an arrival is this plus the padding set for that
// customer's cookies: 1800 for one, 2400 for two, 3000 for three.
constexpr double kSpawnSpacing = 1800;

// How many cookies the customer orders today.
uint32_t cookiesOf(Toplevel* t, Atom module, double type)
{
    const Atom order = call(t, get(t, module, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::getCustomerOrderData, { number(t, type), number(t, -1) });
    const Atom cookies = get(t, order, gamelib::members::any::cookies);
    // An order without a cookies list counts as 0, so callers need no null check of their own.
    return atomIsNullOrUndefined(cookies) ? 0 : uint32_t(flow::fieldNumber(t, cookies, "length"));
}

double currentDay(Toplevel* t, Atom module)
{
    return flow::fieldNumber(
        t, get(t, module, gamelib::members::GameModule::userData), gamelib::members::UserData::currentDay);
}

double gameplayTimer(Toplevel* t, Atom module)
{
    return flow::fieldNumber(t, get(t, module, gamelib::members::GameModule::controls),
        gamelib::members::GameControls::gameplayTimer);
}

// Only the boolean true counts as a match; another truthy value compares unequal to kTrueAtom and
// reads as false.
bool isTraining(Toplevel* t, Atom module, double step)
{
    return call(t, module, gamelib::members::GameModule::isTraining, { number(t, step) }) == kTrueAtom;
}

} // namespace flow_spawning

using flow_spawning::Manager;

// Prepares the timings that updateManager compares against, then admits the first customer. The
// lineup has to exist first, since both the cookie lookup and spawnCustomer read it by index.
void CustomerManager_startSpawningCustomers(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom module = flow::moduleOf(m);
    if (flow::lengthOf(m.customerLineup()) == 0) {
        flow::traceError(t, { textAtom(t, "ERROR - the lineup was never set up!  Do that now.") });
        call(t, me, gamelib::members::CustomerManager::setupLineup);
    }
    flow::traceError(t,
        { textAtom(t, "=============================================================== START OF DAY "),
            get(t, get(t, module, gamelib::members::GameModule::userData),
                gamelib::members::UserData::currentDay) });
    m.setTotalTime(flow::fieldNumber(t, module, gamelib::members::GameModule::timePerDay));
    m.setSpawnTiming(flow_spawning::kSpawnSpacing);
    m.setMinSpawnTiming(flow_spawning::kSpawnSpacing);
    // The length is read again because setupLineup may have just run; an empty lineup has no entry
    // 0 to look up.
    if (flow::lengthOf(m.customerLineup()) > 0) {
        const uint32_t cookies
            = flow_spawning::cookiesOf(t, module, flow::numberOf(t, flow::at(m.customerLineup(), 0)));
        // A bigger first order takes longer, so the early second customer is held back by 180 or
        // 360. This adds to the stored value, so running the method again on the same manager
        // would lengthen the delay again.
        if (cookies == 2)
            m.setFirstSpawnTiming(m.firstSpawnTiming() + 180);
        else if (cookies == 3)
            m.setFirstSpawnTiming(m.firstSpawnTiming() + 360);
    }
    // In training nobody enters here; updateManager brings customers in when the right step is
    // reached.
    if (!flow::fieldTruth(t, module, gamelib::members::GameModule::training))
        call(t, me, gamelib::members::CustomerManager::spawnCustomer);
}

// Admits the next customer in the lineup, or nobody. The early returns change no state, so
// updateManager can simply ask again on a later call. It checks no timing itself; that is the
// caller's part.
void CustomerManager_spawnCustomer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom module = flow::moduleOf(m);
    const double next = m.totalCustomers();
    const double count = double(flow::lengthOf(m.customerLineup()));
    // The day's last customer waits while a dining customer waits for the
    // waiter.
    if (next == count - 1 && flow::lengthOf(m.dining_order_line()) > 0)
        return;
    if (!(next < count))
        return;
    // totalCustomers doubles as the index of the next arrival. The three lists are parallel: entry
    // i of each describes the same customer.
    const uint32_t i = uint32_t(next);
    const double type = flow::numberOf(t, flow::at(m.customerLineup(), i));
    bool dining = flow::truthOf(t, flow::at(m.diningLineup(), i));
    const double buddy = flow::numberOf(t, flow::at(m.diningBuddies(), i));
    if (dining
        && !flow::fieldTruth(t, get(t, module, gamelib::members::GameModule::userData),
            gamelib::members::UserData::didCreateWaiter)) {
        flow::traceError(
            t, { textAtom(t, "This was supposed to be a dining customer, but you don't have a waiter!") });
        // Only this local flag changes. The customer still comes, as a regular one, and the lineup
        // keeps its dining entry.
        dining = false;
    }
    const Atom station = get(t, module, gamelib::members::GameModule::orderScreen);
    game::set(t, station, gamelib::members::OrderScreen::clicksToStation, number(t, 0));
    // With a lineup of 8 this runs when next is 7, as the last customer is admitted.
    if (next == count - 1)
        call(t, station, gamelib::members::OrderScreen::startClosingSign);
    call(t, self->toAtom(), gamelib::members::CustomerManager::addCustomer,
        { number(t, type), dining ? kTrueAtom : kFalseAtom, number(t, buddy) });
    // updateManager measures its waits from this moment, so every arrival restarts the clock,
    // including one let in early.
    m.setLastSpawnTime(flow_spawning::gameplayTimer(t, module));
    switch (flow_spawning::cookiesOf(t, module, type)) {
    case 1:
        m.setSpawnExtraPadding(0);
        break;
    case 2:
        m.setSpawnExtraPadding(600);
        break;
    case 3:
        m.setSpawnExtraPadding(1200);
        break;
    // Any other count leaves the padding of the previous arrival in force.
    default:
        break;
    }
}

// The new customer puts itself into its queue.
void CustomerManager_addCustomer(ScriptObject* self, double p_type, bool p_dining, double p_buddy, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    // The count goes up before the customer is built, so code run by the constructor already sees
    // this customer included, and the next spawn reads the following entry.
    m.setTotalCustomers(m.totalCustomers() + 1);
    game::construct(t, "verodIred.models.Customer",
        { flow::moduleOf(m), number(t, p_type), p_dining ? kTrueAtom : kFalseAtom, number(t, p_buddy) });
}

// Decides whether someone is due now and leaves the admission to spawnCustomer. Training day and
// day 2's closer are settled first and return, so the timed rules further down never apply to
// them.
void CustomerManager_updateManager(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom module = flow::moduleOf(m);
    const double timer = flow_spawning::gameplayTimer(t, module);
    const double day = flow_spawning::currentDay(t, module);
    const double n = double(flow::lengthOf(m.customerLineup()));
    const double spawned = m.totalCustomers();
    // Dining queues are not part of this test: a customer found only in dining_order_line does not
    // keep the shop from counting as empty.
    const bool shopEmpty = flow::lengthOf(m.orderline()) == 0 && flow::lengthOf(m.waitline()) == 0
        && flow::lengthOf(m.leaveline()) == 0;
    if (day == 1 && !m.didSkipTraining()) {
        // Step 7 also needs an empty order line, which keeps repeated calls during that step from
        // piling up customers. The final step has no such condition and is bounded by the lineup's
        // length.
        if (flow_spawning::isTraining(t, module, 7) && flow::lengthOf(m.orderline()) == 0)
            call(t, me, gamelib::members::CustomerManager::spawnCustomer);
        else if (flow_spawning::isTraining(t, module,
                     flow::fieldNumber(t, module, gamelib::members::GameModule::totalTrainingSteps)))
            call(t, me, gamelib::members::CustomerManager::spawnCustomer);
        return;
    }
    // With a lineup of 5 this holds once 4 have come. It returns even while the shop is busy, so
    // no timer can bring the closer in early.
    if (day == 2 && spawned == n - 1) {
        if (shopEmpty) {
            flow::trace(t,
                { textAtom(t,
                    "Day 2, all regular orders completed, bring in the Closer for large-sundae training!") });
            call(t, me, gamelib::members::CustomerManager::spawnCustomer);
        }
        return;
    }
    // Example: a two-cookie customer arrives at 5000, so with spawnTiming at 1800 the next is due
    // at 5000 + 1800 + 600 = 7400, unless an earlier branch admits them sooner.
    const double elapsed = timer - m.lastSpawnTime();
    if (spawned >= n)
        return;
    // The branches run from most to least eager, and at most one customer is admitted per call. An
    // empty shop ignores the clock altogether.
    if (shopEmpty) {
        call(t, me, gamelib::members::CustomerManager::spawnCustomer);
    } else if (elapsed >= m.firstSpawnTiming() && flow::lengthOf(m.orderline()) == 0 && spawned == 1) {
        flow::trace(t, { textAtom(t, "Quicker Second Customer!") });
        call(t, me, gamelib::members::CustomerManager::spawnCustomer);
    } else if (elapsed >= m.finalSpawnTiming() && spawned == n - 1 && n >= 7) {
        // The last customer has a separate wait only in lineups of 7 or more; in a lineup of 6 the
        // ordinary spacing decides.
        call(t, me, gamelib::members::CustomerManager::spawnCustomer);
    } else if (elapsed >= m.spawnTiming() + m.spawnExtraPadding()) {
        call(t, me, gamelib::members::CustomerManager::spawnCustomer);
    }
}

} // namespace tvmplus
