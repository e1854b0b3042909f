// game/customers/flow/Lineup.cpp: the day's lineup: the fixed first day, and
// every later day drawn from the unlocked pool by rank, with the newest
// customer first, the featured topping's customer, random regulars, the
// closer last, enough holiday customers and, in December, Santa. The second
// half of the decision is in LineupSpecials.cpp.
#include "game/customers/flow/LineupDecision.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;

namespace flow {

bool contains(const std::vector<double>& values, double value)
{
    // The comparison is exact, which suits the whole customer numbers and places kept in these
    // vectors.
    return std::find(values.begin(), values.end(), value) != values.end();
}

int positionIn(const std::vector<double>& values, double value)
{
    const auto found = std::find(values.begin(), values.end(), value);
    // 0 is a real hit (the first place), so callers must compare with 0 and not test the result as
    // a truth value.
    return found == values.end() ? -1 : int(found - values.begin());
}

void removeValue(std::vector<double>& values, double value)
{
    // Only the first match goes, and a missing value changes nothing, so callers need no check
    // beforehand.
    const auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end())
        values.erase(found);
}

// Members are initialised in the order the struct declares them, and each one here needs an
// earlier one: the manager gives the module, and the module gives user, customers and catalogue.
// Moving the fields in the header would read them before they are set.
LineupDecision::LineupDecision(ScriptObject* self)
    : t(self->toplevel())
    , manager(self)
    , module(moduleOf(manager))
    , user(get(t, module, gamelib::members::GameModule::userData))
    , customers(get(t, module, gamelib::members::GameModule::customerData))
    , catalogue(get(t, module, gamelib::members::GameModule::gameData))
{
}

void LineupDecision::put(size_t at, double customer)
{
    // A place outside the lineup is dropped silently, so this can replace a customer but never
    // lengthen the lineup.
    if (at < lineup.size())
        lineup[at] = customer;
}

size_t LineupDecision::fixedPlace(size_t place) const
{
    if (place < lineup.size())
        return place;
    // In a lineup of 3, place 3 becomes 1, just before the closer at 2. With fewer than two
    // customers the answer is 0, which put and setTag ignore if the lineup is empty.
    return lineup.size() >= 2 ? lineup.size() - 2 : 0;
}

void LineupDecision::setTag(size_t at, const char* tag)
{
    if (at < tags.size())
        tags[at] = tag;
}

Atom LineupDecision::list(const std::vector<double>& values) const
{
    return listOf(t, values)->toAtom();
}

double LineupDecision::userNumber(std::string_view name) const
{
    return numberOf(t, call(t, user, name));
}

Atom LineupDecision::names(const std::vector<double>& indexes) const
{
    // Joined as it goes: a text held only by a C++ container is no root.
    Atom joined = textAtom(t, "(");
    // The separator is empty before the first name, so two customers give "(A, B)" and no
    // customers give "()".
    for (size_t i = 0; i < indexes.size(); ++i) {
        const Atom name = call(t, customers, gamelib::members::CustomerData::getCustomerName,
            { number(t, indexes[i]), kFalseAtom });
        joined = game::join(t, { joined, textAtom(t, i > 0 ? ", " : ""), name })->toAtom();
    }
    return game::join(t, { joined, textAtom(t, ")") })->toAtom();
}

} // namespace flow

namespace flow_lineup {

using flow::contains;
using flow::LineupDecision;
using flow::removeValue;

constexpr double kStarterMonth = 2;
constexpr double kDecember = 12;
constexpr double kEveryCustomer = 2147483647;

// Returns a copy of the user's pool, so the steps can erase customers from it as they place them
// without touching the script's list.
std::vector<double> pool(LineupDecision& d, double count)
{
    return flow::numbersOf(d.t,
        call(d.t, d.user, gamelib::members::UserData::getCustomerPool, { number(d.t, count), kFalseAtom }));
}

// The lineup grows only through here, which keeps tags as long as lineup. Later steps rely on that
// when they use one index for both.
void append(LineupDecision& d, double customer, const char* tag, bool reserve)
{
    // The size before the push is the place the customer is about to take: with two customers
    // already there, 2.
    if (reserve)
        d.reserved.push_back(double(d.lineup.size()));
    d.lineup.push_back(customer);
    d.tags.emplace_back(tag);
}

// A placed customer leaves the holiday candidates and counts when there.
void countHoliday(LineupDecision& d, double customer)
{
    // Leaving the candidates keeps topUpHolidays from bringing in the same customer again, and the
    // count moves the day closer to its holiday target.
    if (contains(d.holidayOrders, customer)) {
        removeValue(d.holidayOrders, customer);
        d.holidayCount += 1;
    }
}

// Has to run first: it fills the pools, counts and special customers' numbers that the later steps
// read and use up.
void sizeAndPools(LineupDecision& d)
{
    Toplevel* t = d.t;
    const double rank = d.userNumber(gamelib::members::UserData::getRank);
    ArrayObject* sizes = d.manager.numberOfCustomers();
    const uint32_t known = flow::lengthOf(sizes);
    // The rank indexes the table of day sizes, and a rank outside it takes the last entry. With a
    // table of 3 sizes, rank 1 reads entry 1 and rank 7 reads entry 2. An empty table gives 0.
    d.dayCustomers = known == 0     ? 0
        : rank >= 0 && rank < known ? flow::numberOf(t, flow::at(sizes, uint32_t(rank)))
                                    : flow::numberOf(t, flow::at(sizes, known - 1));
    // One place is kept back for the closer. The new and the topping customer each take one more,
    // so a day of 6 with both leaves 3 regular draws: 1 + 1 + 3 + 1 = 6.
    d.regularPlaces = d.dayCustomers - 1;
    d.possible = pool(d, d.dayCustomers - 1);
    d.newCustomer = d.userNumber(gamelib::members::UserData::getNewestCustomer);
    d.closerCustomer = d.userNumber(gamelib::members::UserData::getCloserCustomer);
    const double month = d.userNumber(gamelib::members::UserData::getMonth);
    const bool newYear = call(t, d.user, gamelib::members::UserData::isNewYear) == kTrueAtom;
    // In the starter month, before a new year, the candidates stay empty. That also makes
    // newYearRule return early.
    if (month != kStarterMonth || newYear)
        d.holidayOrders = flow::numbersOf(t,
            game::call(t, d.customers, gamelib::members::CustomerData::getCustomersWithHolidayOrder,
                { number(t, month), d.list(pool(d, kEveryCustomer)) }));
    // The target is held between 2 and 3: 5 customers give max(2, 1) = 2, 7 give 3, and 10 give
    // min(3, 6) = 3.
    d.targetHolidays = std::min(3.0, std::max(2.0, d.dayCustomers - 4));
    if (month == kStarterMonth && !newYear)
        d.targetHolidays = 0;
    flow::trace(t,
        { textAtom(t, "-- Possible Customers: "), d.list(d.possible), textAtom(t, ".  New Customer: "),
            number(t, d.newCustomer), textAtom(t, ". Closer Customer: "), number(t, d.closerCustomer),
            textAtom(t, ". Holiday Orders: "), d.list(d.holidayOrders),
            textAtom(t, ". Target Holiday # to use: "), number(t, d.targetHolidays) });
}

// Beyond the first year, a newest customer who has visited already gives
// the first place to a holiday customer. A script error here is dropped.
void newYearRule(LineupDecision& d, BodyScope& s)
{
    Toplevel* t = d.t;
    // The empty check also protects the draw below, since randomIndex needs at least one
    // candidate.
    if (call(t, d.user, gamelib::members::UserData::isBeyondFullYear) != kTrueAtom || d.holidayOrders.empty())
        return;
    s.tryCatch([&] {
        if (flow::numberOf(t,
                call(
                    t, d.user, gamelib::members::UserData::getCustomerFirstDay, { number(t, d.newCustomer) }))
            > 0) {
            const size_t r = flow::randomIndex(t, d.holidayOrders.size());
            const double h = d.holidayOrders[r];
            // The chosen customer leaves the candidates here, so countHoliday in placeNewCustomer
            // will not find and count him a second time. That is why the count is set directly on
            // the next line.
            d.holidayOrders.erase(d.holidayOrders.begin() + long(r));
            d.holidayCount = 1;
            flow::trace(t,
                { textAtom(t, "(It's a New Year, the newest ("), number(t, d.newCustomer),
                    textAtom(t, ") is actually old, pick a holiday customer instead: "), number(t, h),
                    textAtom(t, ")") });
            d.newCustomer = h;
        } else {
            flow::trace(t,
                { textAtom(t, "(It's a New Year, but you haven't served the newest customer yet! ("),
                    number(t, d.newCustomer), textAtom(t, ")  Don't change anything.)") });
        }
    });
}

void placeNewCustomer(LineupDecision& d)
{
    Toplevel* t = d.t;
    // Zero or less means there is no new customer. The first place then falls to whoever is
    // appended next.
    if (!(d.newCustomer > 0))
        return;
    append(d, d.newCustomer, "new", true);
    // Out of the regular pool, so neither the topping search nor drawRegulars can pick the same
    // customer again.
    removeValue(d.possible, d.newCustomer);
    countHoliday(d, d.newCustomer);
    d.regularPlaces -= 1;
    // Being the newest does not make a customer unseen: one already earned still takes the first
    // place but is not announced. The number to show is set only when the announcement is on.
    if (call(t, d.user, gamelib::members::UserData::alreadyEarnedCustomer, { number(t, d.newCustomer) })
        == kTrueAtom) {
        flow::trace(
            t, { textAtom(t, "Already Earned Customer "), number(t, d.newCustomer), textAtom(t, ".") });
        d.manager.setShowNewCustomer(false);
    } else {
        flow::trace(t, { textAtom(t, "Customer "), number(t, d.newCustomer), textAtom(t, " is new!") });
        d.manager.setShowNewCustomer(true);
        d.manager.setShowNewCustomerNum(d.newCustomer);
    }
}

void placeToppingCustomer(LineupDecision& d)
{
    Toplevel* t = d.t;
    const Atom topping = call(t, d.user, gamelib::members::UserData::getToppingToReveal);
    flow::trace(t, { textAtom(t, "Which Topping to Reveal/Feature: "), topping });
    if (flow::isText(topping, "none")) {
        flow::trace(t, { textAtom(t, "No new toppings to feature.") });
        return;
    }
    // If the new customer orders the topping anyway, the place stays free for a regular draw.
    if (d.newCustomer > 0
        && game::call(t, d.customers, gamelib::members::CustomerData::customersHaveTopping,
               { number(t, d.newCustomer), topping })
            == kTrueAtom) {
        flow::trace(t,
            { textAtom(t, "Customer "), number(t, d.newCustomer), textAtom(t, " is already ordering "),
                topping, textAtom(t, ". Don't need to add one in for this.") });
        return;
    }
    // The search covers only the remaining regular pool, which no longer holds the new customer. A
    // result of zero or less means nobody fits.
    const double c = flow::numberOf(t,
        game::call(t, d.customers, gamelib::members::CustomerData::getCustomerWithTopping,
            { topping, d.list(d.possible) }));
    if (!(c > 0)) {
        flow::trace(t, { textAtom(t, "Couldn't find a Customer to order "), topping });
        return;
    }
    if (contains(d.lineup, c))
        return;
    flow::trace(t, { textAtom(t, "Add Customer "), number(t, c), textAtom(t, " to order "), topping });
    append(d, c, "topping", true);
    removeValue(d.possible, c);
    countHoliday(d, c);
    d.regularPlaces -= 1;
}

void drawRegulars(LineupDecision& d)
{
    // The number of places can fall below zero, for example 1 - 1 - 1 = -1 on a day of 2 with a
    // new and a topping customer. The loop then draws nobody.
    for (double k = 0; k < d.regularPlaces; ++k) {
        // A pool that runs dry leaves the lineup shorter than dayCustomers, so later steps must go
        // by lineup.size().
        if (d.possible.empty())
            continue;
        const size_t r = flow::randomIndex(d.t, d.possible.size());
        const double c = d.possible[r];
        // Erasing the drawn customer makes this a draw without repeats.
        d.possible.erase(d.possible.begin() + long(r));
        // Has to be read before countHoliday, which removes the customer from holidayOrders. Read
        // afterwards, it would miss him and the tag would be "none".
        const bool holiday = contains(d.holidayOrders, c);
        countHoliday(d, c);
        append(d, c, holiday ? "holiday" : "none", false);
    }
}

void topUpHolidays(LineupDecision& d)
{
    Toplevel* t = d.t;
    if (!(d.holidayCount < d.targetHolidays))
        return;
    const double month = d.userNumber(gamelib::members::UserData::getMonth);
    // Starts at the third place and stops before the last, which is the closer's because he has
    // been appended by now. In a lineup of 6 it visits places 2, 3 and 4.
    for (size_t j = 2; j + 1 < d.lineup.size(); ++j) {
        if (!(d.holidayCount < d.targetHolidays) || d.holidayOrders.empty())
            continue;
        // A customer who already has an order for this month's holiday keeps his place, as
        // swapping him would gain nothing.
        if (game::call(t, d.customers, gamelib::members::CustomerData::customersHaveHolidayOrder,
                { number(t, d.lineup[j]), number(t, month) })
            == kTrueAtom)
            continue;
        const size_t r = flow::randomIndex(t, d.holidayOrders.size());
        const double h = d.holidayOrders[r];
        d.holidayOrders.erase(d.holidayOrders.begin() + long(r));
        d.holidayCount += 1;
        flow::trace(t,
            { textAtom(t, " -- Not enough holiday, replace "), number(t, d.lineup[j]),
                textAtom(t, " with a holiday guy: "), number(t, h) });
        d.lineup[j] = h;
        d.tags[j] = "holiday";
        // Reserved so that the special placement prefers other places and does not undo the swap.
        d.reserved.push_back(double(j));
    }
}

void placeSanta(LineupDecision& d)
{
    Toplevel* t = d.t;
    if (d.userNumber(gamelib::members::UserData::getHolidayMonth) != kDecember)
        return;
    const double santa = flow::numberOf(
        t, call(t, d.customers, gamelib::members::any::getCustomerIndex, { textAtom(t, "Santa") }));
    // Santa may have come in already through the pool or the holiday swaps, and adding him again
    // would put him in the lineup twice.
    const int at = flow::positionIn(d.lineup, santa);
    if (at >= 0) {
        flow::trace(
            t, { textAtom(t, " -- Santa was already in the Lineup (#"), number(t, at), textAtom(t, ")") });
        return;
    }
    flow::trace(t, { textAtom(t, " -- Add Santa to the Lineup") });
    // Santa replaces whoever stands third, so the day gets no longer. The lineup must be complete
    // by now, since fixedPlace works from its final length.
    const size_t place = d.fixedPlace(2);
    d.put(place, santa);
    d.setTag(place, "santa");
    d.reserved.push_back(double(place));
}

} // namespace flow_lineup

using flow::Manager;

void CustomerManager_setupLineup(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    const Atom me = self->toAtom();
    const Atom user = get(t, flow::moduleOf(m), "userData");
    // Both choices are called by name on the manager object, and each fills the lineup, dining and
    // buddy lists. Day 1 has a fixed lineup and draws nothing.
    call(t, me,
        flow::fieldNumber(t, user, gamelib::members::UserData::currentDay) == 1
            ? gamelib::members::CustomerManager::trainingLineup
            : gamelib::members::any::decideLineup);
    // The previous day's bitmap is disposed of and its slot cleared first, so a day without a
    // special is left with no logo.
    if (BitmapDataObject* logo = m.specialBMP()) {
        call(t, logo->toAtom(), "dispose");
        m.setSpecialBMP(nullptr);
    }
    const Atom special = get(t, user, gamelib::members::UserData::currentSpecial);
    // -1 stands for no special, while 0 is a valid one.
    if (flow::numberOf(t, special) > -1) {
        const Atom logo = call(t, get(t, flow::moduleOf(m), gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSpecialLogo, { special });
        // The cast is unchecked: getSpecialLogo must return a bitmap, or something that is no
        // object, which leaves the slot null.
        m.setSpecialBMP(atomIsObject(logo) ? static_cast<BitmapDataObject*>(game::objectOf(logo)) : nullptr);
    }
}

// Ivy, then Alberto; nobody dines.
void CustomerManager_trainingLineup(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Manager m(self);
    // The three lists run in parallel: entry i of each describes the same customer, and a buddy of
    // -1 means none.
    m.setCustomerLineup(flow::listOf(t, std::vector<double> { 10, 8 }));
    m.setDiningLineup(flow::listOf(t, std::vector<bool> { false, false }));
    m.setDiningBuddies(flow::listOf(t, std::vector<double> { -1, -1 }));
}

void CustomerManager_decideLineup(ScriptObject* self, MethodEnv* env)
{
    // Declared before the decision, which keeps a pointer to it, so the scope is destroyed after
    // the decision.
    BodyScope s(env);
    flow::LineupDecision d(self);
    d.scope = &s;
    flow_lineup::sizeAndPools(d);
    flow_lineup::newYearRule(d, s);
    flow_lineup::placeNewCustomer(d);
    flow_lineup::placeToppingCustomer(d);
    flow_lineup::drawRegulars(d);
    // The closer is added after all the draws so that he stands last, and is reserved so that the
    // special placement looks elsewhere first. topUpHolidays counts on him being there.
    flow_lineup::append(d, d.closerCustomer, "closer", true);
    flow_lineup::topUpHolidays(d);
    flow_lineup::placeSanta(d);
    flow::trace(d.t, { textAtom(d.t, "--- Lineup Before Specials: "), d.list(d.lineup) });
    d.placeSpecialOrderers();
    d.topUpHolidayTopping();
    d.placeCouponCustomer();
    // Comes after every step that changes the lineup, because it keeps customers of the day out of
    // the buddies. chooseBringer then needs its dining seats.
    d.seatDiners();
    d.chooseBringer();
    // The manager's lists are written once every step is done. Until then the steps work on the
    // vectors alone, apart from a few single slots such as the new customer's and the bringer's.
    d.manager.setCustomerLineup(flow::listOf(d.t, d.lineup));
    d.manager.setDiningLineup(flow::listOf(d.t, d.dining));
    d.manager.setDiningBuddies(flow::listOf(d.t, d.buddies));
    d.manager.setSpecialCustomers(flow::listOf(d.t, d.specialCustomers));
    d.traceSummary();
}

} // namespace tvmplus
