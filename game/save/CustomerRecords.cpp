// game/save/CustomerRecords.cpp: what the record keeps of each customer
// (met, first day, orders, stars, seal, outfit) and the daily lineup's
// questions: who may come today, who is newest, which closer ends the day.
// Style codes: 1 default with holiday costume, 2 alternate with it, 3
// default without, 4 alternate without.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/RegistryLookups.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

// Seals below this number keep a regular customer in the first pass of the pool.
constexpr double kGold = 3;
constexpr double kStarsPerSeal = 5;

// The cell's number within the list, 0 past its end.
double boundedCell(ScriptObject* self, ArrayObject* list, double i)
{
    // Only the upper end is checked, so i must not be negative. A list shorter than the customer
    // list reads as 0 for the customers it lacks.
    return i < lengthOf(list) ? cellNumber(self->toplevel(), list, i) : 0;
}

bool hasAlternate(ScriptObject* self, double i)
{
    ArrayObject* outfits = Access(self).customerSecondOutfits();
    return i < lengthOf(outfits) && cellIs(self->toplevel(), outfits, i, 1);
}

// The style to show, which can differ from the stored one: a stored 2 or 4 without the alternate
// outfit reads as 1. The stored cell is not corrected, so the error is logged again at each such
// read.
double wearing(ScriptObject* self, double i)
{
    Toplevel* t = self->toplevel();
    ArrayObject* styles = Access(self).customerWearing();
    // Negated so that a NaN index also ends in the default style.
    if (!(i < lengthOf(styles)))
        return 1;
    const double v = cellNumber(t, styles, i);
    if ((v == 2 || v == 4) && !hasAlternate(self, i)) {
        logError(t,
            text(t,
                numberText(i) + " -- Trying to get Outfit #2, but you don't own it!  Stick to the default."));
        return 1;
    }
    return v;
}

Atom badgeManager(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::challengeManager);
}

// Regular customers only: the closers come at the indexes up to closers.
bool inPool(ScriptObject* self, double i, bool visitedOnly)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // A customer past the end of the seals list counts as having no seal and stays eligible. The
    // visits are read only when the caller asks for customers already served.
    return cellIs(t, slots.customersUnlocked(), i, 1) && registryInPool(self, i)
        && boundedCell(self, slots.customerSeals(), i) < kGold
        && (!visitedOnly || 0 < cellNumber(t, slots.customerVisits(), i));
}

} // namespace

double UserData_getCustomerTotalOrders(ScriptObject* self, double p_customer, MethodEnv*)
{
    return boundedCell(self, Access(self).customerVisits(), p_customer);
}

double UserData_getCustomerFirstDay(ScriptObject* self, double p_customer, MethodEnv*)
{
    return boundedCell(self, Access(self).customerFirstVisit(), p_customer);
}

double UserData_getCustomerSeal(ScriptObject* self, double p_customer, MethodEnv*)
{
    return boundedCell(self, Access(self).customerSeals(), p_customer);
}

// Five stars make a seal, so five or more read as none towards the next.
double UserData_getCustomerStars(ScriptObject* self, double p_customer, MethodEnv*)
{
    const double stars = boundedCell(self, Access(self).customerStars(), p_customer);
    return stars >= kStarsPerSeal ? 0 : stars;
}

// Stores the count it is given and adds nothing, so the caller passes the new total.
void UserData_earnCustomerStar(ScriptObject* self, double p_customer, double p_stars, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    setCell(t, Access(self).customerStars(), p_customer, number(t, p_stars));
}

void UserData_earnCustomerSeal(ScriptObject* self, double p_customer, double p_seal, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    // The seal is stored before the badge manager is told, so a check that reads the record
    // already finds it there.
    setCell(t, Access(self).customerSeals(), p_customer, number(t, p_seal));
    game::call(t, badgeManager(self), gamelib::members::ChallengeManager::recordCustomerSeal,
        { number(t, p_seal), textAtom(t, "") });
}

// Unlocked is not enough: a first day of 0 marks a customer still waiting to be met, the same mark
// UserData_getNewestCustomer looks for.
bool UserData_alreadyEarnedCustomer(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    return p_customer < lengthOf(slots.customersUnlocked())
        && cellIs(t, slots.customersUnlocked(), p_customer, 1)
        && p_customer < lengthOf(slots.customerFirstVisit())
        && 0 < cellNumber(t, slots.customerFirstVisit(), p_customer);
}

bool UserData_hasAlternateOutfit(ScriptObject* self, double p_customer, MethodEnv*)
{
    return hasAlternate(self, p_customer);
}

// Grants ownership and reports it to the badges, but leaves the worn style as it was;
// UserData_setWearingOutfit changes that.
void UserData_unlockAlternateOutfit(ScriptObject* self, double p_customer, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    setCell(t, Access(self).customerSecondOutfits(), p_customer, intToAtom(1));
    const Atom registry = get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::customerData);
    const Atom name = call(
        t, registry, gamelib::members::CustomerData::getCustomerName, { number(t, p_customer), kFalseAtom });
    game::call(t, badgeManager(self), gamelib::members::ChallengeManager::recordCustomerOutfit, { name });
}

void UserData_setWearingOutfit(ScriptObject* self, double p_customer, double p_style, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Zero, negative numbers and NaN all become style 1. There is no upper limit here.
    setCell(t, Access(self).customerWearing(), p_customer, number(t, std::max(1.0, p_style)));
}

double UserData_getWearingOutfit(ScriptObject* self, double p_customer, MethodEnv*)
{
    return wearing(self, p_customer);
}

bool UserData_isWearingAlternate(ScriptObject* self, double p_customer, MethodEnv*)
{
    // Asks wearing() and not the raw cell, so a stored style 2 or 4 without the outfit answers
    // false.
    const double style = wearing(self, p_customer);
    return style == 2 || style == 4;
}

bool UserData_canWearHoliday(ScriptObject* self, double p_customer, MethodEnv*)
{
    // An unowned alternate reads as style 1, so even a stored 4, which is without the costume,
    // then answers true.
    const double style = wearing(self, p_customer);
    return style == 1 || style == 2;
}

// Non-gold regular customers first; a short pool is topped up at random
// from the other unlocked ones, gold ones too.
ArrayObject* UserData_getCustomerPool(ScriptObject* self, double p_count, bool p_visitedOnly, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // With seven closers the regular customers start at index 8.
    const double first = slots.closerCustomers() + 1;
    const double end = lengthOf(slots.customersUnlocked());
    std::vector<double> pool;
    for (double i = first; i < end; ++i)
        if (inPool(self, i, p_visitedOnly))
            pool.push_back(i);
    // The size is made a double before subtracting, so a pool larger than the count gives a
    // negative number and not a huge unsigned one. A larger pool is not cut down: the result may
    // hold more than p_count customers.
    if (p_count - double(pool.size()) > 0) {
        traceDebug(t, text(t, "Not Enough Non-Gold Customers! Grab from the full pool."));
        std::vector<double> extra;
        // The top-up drops the seal test and the visited test alike, so customers never served can
        // come in even when p_visitedOnly is set. The search through the pool prevents duplicates.
        for (double i = first; i < end; ++i)
            if (cellIs(t, slots.customersUnlocked(), i, 1) && registryInPool(self, i)
                && std::find(pool.begin(), pool.end(), i) == pool.end())
                extra.push_back(i);
        const Atom math = definition(t, "Math");
        // Stops when the extras run out, so the result can still be shorter than asked for.
        while (p_count > double(pool.size()) && !extra.empty()) {
            const double u = t->core()->atomToNumber(call(t, math, "random"));
            // With three extras, a draw of 0.5 gives floor(1.5) = 1, the second one. The minimum
            // keeps the index in range even if the product came out as the full size.
            const size_t r = std::min(size_t(std::floor(u * double(extra.size()))), extra.size() - 1);
            pool.insert(pool.begin(), extra[r]);
            // Taken out once drawn, so the same customer cannot be picked twice.
            extra.erase(extra.begin() + std::ptrdiff_t(r));
        }
    }
    // The extras were put in front in random order; sorting returns the whole pool in index order.
    std::sort(pool.begin(), pool.end());
    ArrayObject* result = arrayClassOf(t)->newArray();
    for (const double i : pool)
        result->push(number(t, i));
    return result;
}

// A customer unlocked but not met yet comes first; else the one met last.
double UserData_getNewestCustomer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    const double end = lengthOf(slots.customersUnlocked());
    // Also the answer when no regular customer is unlocked.
    double newest = 0;
    double newestDay = -INFINITY;
    for (double i = slots.closerCustomers() + 1; i < end; ++i) {
        if (!cellIs(t, slots.customersUnlocked(), i, 1))
            continue;
        // Returns at once, so among several customers still unmet the lowest index wins.
        if (cellIs(t, slots.customerFirstVisit(), i, 0))
            return i;
        const double day = cellNumber(t, slots.customerFirstVisit(), i);
        // The strict comparison keeps the lower index when two customers were first met on the
        // same day.
        if (day > newestDay) {
            newest = i;
            newestDay = day;
        }
    }
    return newest;
}

double UserData_getCloserCustomer(ScriptObject* self, MethodEnv*)
{
    Access slots(self);
    // The closers take turns by day. With seven of them, day 8 gives closer 1, while day 14 leaves
    // remainder 0, which stands for closer 7.
    const double d = std::fmod(slots.currentDay(), slots.closerCustomers());
    return d != 0 ? d : slots.closerCustomers();
}

} // namespace tvmplus
