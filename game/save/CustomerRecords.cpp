// game/save/CustomerRecords.cpp: what the save record answers about the
// calendar, the unlocked ingredients, training, badges and each customer
// (visits, first day, stars, seal, outfits) and the pool a day's lineup
// draws from. Per-customer lists are read by customer index; an index past a
// list answers that getter's default.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameData.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace tvmplus {

using namespace game;

// Kept apart from the folder's other files, which may share one unit.
namespace save_customers {

using Access = gamelib::UserDataSlotsAccess<>;

double starterMonth(Toplevel* t)
{
    return gamelib::GameDataClassSlotsAccess<>(objectOf(definition(t, "verodIred.data.GameData")))
        .STARTER_MONTH();
}

double rankOf(ScriptObject* self, double rank)
{
    return rank <= -1 ? Access(self).myRank() : rank;
}

// list[index] as a Number; NaN past the list's end or without a list.
double entryOf(ArrayObject* list, double index)
{
    if (!list || !(index >= 0) || index >= list->getLength() || std::floor(index) != index)
        return std::nan("");
    return list->core()->atomToNumber(list->getUintProperty(uint32_t(index)));
}

double entryOr(ArrayObject* list, double index, double fallback)
{
    const double value = entryOf(list, index);
    return std::isnan(value) ? fallback : value;
}

// A flag cell: within the list and equal to 1.
bool isSet(ArrayObject* list, double index)
{
    return entryOf(list, index) == 1;
}

// list[index] = value, lengthening the list as script's store does.
void store(Toplevel* t, ArrayObject* list, double index, double value)
{
    if (!list)
        t->throwTypeError(errors::kError1009);
    if (index >= 0 && std::floor(index) == index)
        list->setUintProperty(uint32_t(index), number(t, value));
}

// The position of a text in a list of texts, -1 when absent.
int32_t positionOf(ArrayObject* list, String* text)
{
    if (!list || !text)
        return -1;
    for (uint32_t i = 0; i < list->getLength(); ++i) {
        const Atom entry = list->getUintProperty(i);
        if (atomIsString(entry) && atomPointer<String>(entry)->equals(text))
            return int32_t(i);
    }
    return -1;
}

} // namespace save_customers

using namespace save_customers;

// ---- The calendar: a new month every ranksPerMonth ranks from February.

double UserData_getMonth(ScriptObject* self, double p_rank, MethodEnv*)
{
    const double rank = rankOf(self, p_rank);
    const double month
        = std::fmod(std::ceil(rank / Access(self).ranksPerMonth()) - 1 + starterMonth(self->toplevel()), 12);
    return month == 0 ? 12 : month;
}

bool UserData_isNewYear(ScriptObject* self, double p_rank, MethodEnv*)
{
    return rankOf(self, p_rank) > 12 * Access(self).ranksPerMonth();
}

bool UserData_isBeyondFullYear(ScriptObject* self, double p_rank, MethodEnv*)
{
    return rankOf(self, p_rank) > 13 * Access(self).ranksPerMonth();
}

// No holiday in the first February.
double UserData_getHolidayMonth(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double month = t->core()->atomToNumber(call(t, self->toAtom(), "getMonth"));
    if (month == starterMonth(t) && !t->core()->atomToBoolean(call(t, self->toAtom(), "isNewYear")))
        return 0;
    return month;
}

// The first rank of a month; the starter month's second coming, its first
// with a holiday.
double UserData_getMinRankForMonth(ScriptObject* self, double p_month, MethodEnv*)
{
    double k = p_month - (starterMonth(self->toplevel()) - 1);
    if (k < 1)
        k += 12;
    else if (k == 1)
        k = 13;
    return 5 * (k - 1) + 1;
}

double UserData_getDay(ScriptObject* self, MethodEnv*)
{
    return Access(self).currentDay();
}

// ---- Ingredients, training and badges

// An ingredient of any kind, by its key or its position in toppingIndexes;
// an unknown key, "" or null is not unlocked.
bool UserData_hasTopping(ScriptObject* self, String* p_tag, double p_index, MethodEnv*)
{
    Access data(self);
    const double at = p_tag ? positionOf(data.toppingIndexes(), p_tag) : p_index;
    return at > -1 && entryOf(data.toppingsUnlocked(), at) == 1;
}

// The first unlocked topping not yet presented, or "none".
String* UserData_getToppingToReveal(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access data(self);
    ArrayObject* indexes = data.toppingIndexes();
    const uint32_t count = indexes ? indexes->getLength() : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (entryOf(data.toppingsUnlocked(), i) == 1 && entryOf(data.toppingsRevealed(), i) == 0)
            return t->core()->atomToString(indexes->getUintProperty(i));
    return text(t, "none");
}

bool UserData_isValidTrainingFlag(ScriptObject* self, String* p_flag, MethodEnv*)
{
    return positionOf(Access(self).trainingFlagNames(), p_flag) >= 0;
}

bool UserData_hasTrained(ScriptObject* self, String* p_flag, MethodEnv*)
{
    Access data(self);
    const int32_t at = positionOf(data.trainingFlagNames(), p_flag);
    return at >= 0 && isSet(data.trainingFlags(), at);
}

void UserData_setTrained(ScriptObject* self, String* p_flag, MethodEnv*)
{
    Access data(self);
    const int32_t at = positionOf(data.trainingFlagNames(), p_flag);
    if (at >= 0)
        store(self->toplevel(), data.trainingFlags(), at, 1);
}

bool UserData_hasBadge(ScriptObject* self, double p_badge, MethodEnv*)
{
    return isSet(Access(self).medalsEarned(), p_badge);
}

// Every sticker's badge earned; true for none.
bool UserData_hasAllStickers(ScriptObject* self, ArrayObject* p_stickers, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    if (!p_stickers)
        t->throwTypeError(errors::kError1009);
    const Atom badges = get(t, get(t, self->toAtom(), "gameObj"), "challengeManager");
    for (uint32_t i = 0; i < p_stickers->getLength(); ++i) {
        const Atom badge = call(t, badges, "getChallengeIndexForSticker", { p_stickers->getUintProperty(i) });
        if (!UserData_hasBadge(self, t->core()->atomToNumber(badge), env))
            return false;
    }
    return true;
}

bool UserData_hasBonus(ScriptObject* self, String* p_tag, MethodEnv*)
{
    return p_tag && positionOf(Access(self).bonusUpgrades(), p_tag) >= 0;
}

// ---- Customer records

double UserData_getCustomerTotalOrders(ScriptObject* self, double p_customer, MethodEnv*)
{
    return entryOr(Access(self).customerVisits(), p_customer, 0);
}

double UserData_getCustomerFirstDay(ScriptObject* self, double p_customer, MethodEnv*)
{
    return entryOr(Access(self).customerFirstVisit(), p_customer, 0);
}

double UserData_getCustomerSeal(ScriptObject* self, double p_customer, MethodEnv*)
{
    return entryOr(Access(self).customerSeals(), p_customer, 0);
}

// Five stars or more have become a seal.
double UserData_getCustomerStars(ScriptObject* self, double p_customer, MethodEnv*)
{
    const double stars = entryOr(Access(self).customerStars(), p_customer, 0);
    return stars >= 5 ? 0 : stars;
}

void UserData_earnCustomerStar(ScriptObject* self, double p_customer, double p_stars, MethodEnv*)
{
    store(self->toplevel(), Access(self).customerStars(), p_customer, p_stars);
}

// Unlocked and visited at least once.
bool UserData_alreadyEarnedCustomer(ScriptObject* self, double p_customer, MethodEnv*)
{
    Access data(self);
    return isSet(data.customersUnlocked(), p_customer)
        && entryOr(data.customerFirstVisit(), p_customer, 0) > 0;
}

// The badge tallies hear of it by the customer's name.
void UserData_unlockAlternateOutfit(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    store(t, Access(self).customerSecondOutfits(), p_customer, 1);
    const Atom module = get(t, self->toAtom(), "gameObj");
    const Atom name
        = call(t, get(t, module, "customerData"), "getCustomerName", { number(t, p_customer), kFalseAtom });
    call(t, get(t, module, "challengeManager"), "recordCustomerOutfit", { name });
}

bool UserData_hasAlternateOutfit(ScriptObject* self, double p_customer, MethodEnv*)
{
    return isSet(Access(self).customerSecondOutfits(), p_customer);
}

// 1 regular, 2 alternate, 3 regular without holiday clothes, 4 alternate
// without them; an alternate code without the outfit owned reads as 1.
double UserData_getWearingOutfit(ScriptObject* self, double p_customer, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const double code = entryOr(Access(self).customerWearing(), p_customer, 1);
    if ((code == 2 || code == 4) && !UserData_hasAlternateOutfit(self, p_customer, env)) {
        logError(t,
            join(t,
                { number(t, p_customer),
                    textAtom(
                        t, " -- Trying to get Outfit #2, but you don't own it!  Stick to the default.") }));
        return 1;
    }
    return code;
}

void UserData_setWearingOutfit(ScriptObject* self, double p_customer, double p_style, MethodEnv*)
{
    store(self->toplevel(), Access(self).customerWearing(), p_customer, std::fmax(1, p_style));
}

bool UserData_isWearingAlternate(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double code
        = t->core()->atomToNumber(call(t, self->toAtom(), "getWearingOutfit", { number(t, p_customer) }));
    return code == 2 || code == 4;
}

bool UserData_canWearHoliday(ScriptObject* self, double p_customer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double code
        = t->core()->atomToNumber(call(t, self->toAtom(), "getWearingOutfit", { number(t, p_customer) }));
    return code == 1 || code == 2;
}

// The unlocked pool customers after the closers that are not gold (and, with
// visitedOnly, have been served); when fewer than count, others of the pool
// drawn at random fill up. Ascending.
ArrayObject* UserData_getCustomerPool(ScriptObject* self, double p_count, bool p_visitedOnly, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access data(self);
    const Atom registry = get(t, get(t, self->toAtom(), "gameObj"), "customerData");
    ArrayObject* unlocked = data.customersUnlocked();
    const uint32_t count = unlocked ? unlocked->getLength() : 0;
    std::set<uint32_t> chosen;
    std::vector<uint32_t> rest;
    for (uint32_t i = uint32_t(std::fmax(0, data.closerCustomers() + 1)); i < count; ++i) {
        if (entryOf(unlocked, i) != 1
            || !t->core()->atomToBoolean(call(t, registry, "getCustomerInPool", { intToAtom(int32_t(i)) })))
            continue;
        if (entryOr(data.customerSeals(), i, 0) < 3
            && (!p_visitedOnly || entryOr(data.customerVisits(), i, 0) > 0))
            chosen.insert(i);
        else
            rest.push_back(i);
    }
    if (double(chosen.size()) < p_count) {
        logDebug(t, text(t, "Not Enough Non-Gold Customers! Grab from the full pool."));
        const Atom math = definition(t, "Math");
        while (double(chosen.size()) < p_count && !rest.empty()) {
            const double r = t->core()->atomToNumber(call(t, math, "random"));
            const size_t at = std::min(rest.size() - 1, size_t(std::floor(r * double(rest.size()))));
            chosen.insert(rest[at]);
            rest.erase(rest.begin() + std::ptrdiff_t(at));
        }
    }
    ArrayObject* pool = arrayClassOf(t)->newArray();
    for (const uint32_t i : chosen)
        pool->push(intToAtom(int32_t(i)));
    return pool;
}

// The lowest unlocked customer after the closers never met; else the one met
// last (the first of equals); 0 when none is unlocked.
double UserData_getNewestCustomer(ScriptObject* self, MethodEnv*)
{
    Access data(self);
    ArrayObject* unlocked = data.customersUnlocked();
    const uint32_t count = unlocked ? unlocked->getLength() : 0;
    double newest = 0;
    double latest = -1;
    for (uint32_t i = uint32_t(std::fmax(0, data.closerCustomers() + 1)); i < count; ++i) {
        if (entryOf(unlocked, i) != 1)
            continue;
        const double first = entryOr(data.customerFirstVisit(), i, 0);
        if (first == 0)
            return i;
        if (first > latest) {
            latest = first;
            newest = i;
        }
    }
    return newest;
}

// The closers take turns day by day.
double UserData_getCloserCustomer(ScriptObject* self, MethodEnv*)
{
    Access data(self);
    const double closer = std::fmod(data.currentDay(), data.closerCustomers());
    return closer != 0 ? closer : data.closerCustomers();
}

} // namespace tvmplus
