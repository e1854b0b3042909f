// game/save/Unlocks.cpp: the starting customers and toppings of a slot and
// the schedule that unlocks more of them at the end of each day, read from
// the catalogue's unlock list: regular entries at their rank, one filler
// customer on a day without them, filler toppings inside their window of
// the year; and the queue of toppings unlocked but not yet presented.
// Tags the catalogue or the topping list lacks are traced and skipped.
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
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

// Fills a new slot's customer and topping lists and switches more of their cells to 1 as days are
// finished, matching catalogue entries to cells by tag. A finished day takes either the regular or
// the filler step for customers and then tries the filler toppings. Setup or a loaded save must
// have filled the lists first, because the filler steps accept only a cell equal to 0. Unlocked
// and revealed toppings are two lists over the same indexes, and a topping waits to be presented
// while it is 1 in the first and 0 in the second.
constexpr double kMonthsInYear = 12;

std::string textOf(Toplevel* t, Atom value)
{
    // The copy owns the characters behind c_str, so they are moved into a std::string before it
    // goes out of scope.
    const StringUtf8Copy copy(t->core()->atomToString(value));
    return copy.c_str();
}

bool isType(Toplevel* t, Atom entry, std::string_view type)
{
    const Atom value = get(t, entry, "type");
    // An entry whose type is missing or not a string matches nothing, rather than being converted
    // to text and compared.
    return atomIsString(value) && textOf(t, value) == type;
}

Atom catalogue(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::gameData);
}

Atom challengeManager(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::challengeManager);
}

// The entries of a list or vector of unlock records, as script walks one.
template <class Each> void forEachEntry(Toplevel* t, Atom list, Each each)
{
    ScriptObject* entries = atomIsNullOrUndefined(list) ? nullptr : objectOf(list);
    if (!entries)
        return;
    // The length is read as a script property, so arrays and vectors work alike. It is read once,
    // so entries added during the walk are not visited, and a length that is not a number gives no
    // entries.
    const double length = t->core()->atomToNumber(get(t, list, "length"));
    for (uint32_t i = 0; i < length; ++i)
        each(entries->getUintProperty(i));
}

double lengthOfList(Toplevel* t, Atom list)
{
    return atomIsNullOrUndefined(list) ? 0 : t->core()->atomToNumber(get(t, list, "length"));
}

double customerIndexOf(ScriptObject* self, Atom entry)
{
    return registryIndexOf(
        self, textOf(self->toplevel(), get(self->toplevel(), entry, gamelib::members::any::tag)));
}

void line(Toplevel* t, const std::string& message)
{
    logDebug(t, text(t, message));
}

// One customer unlocked by the step, regular or filler.
void unlockCustomer(ScriptObject* self, double i, bool markMet, const std::string& tag, const char* kind)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // Without markMet only this flag changes, and the customer's first visit and visit count stay
    // as they were. With it, the customer counts as having come once, on the current day.
    setCell(t, slots.customersUnlocked(), i, intToAtom(1));
    if (markMet) {
        setCell(t, slots.customerFirstVisit(), i, number(t, slots.currentDay()));
        setCell(t, slots.customerVisits(), i, intToAtom(1));
    }
    if (registryClipName(self, i) == "Santa") {
        line(t, "Santa Starts with Silver");
        // Seal 2 is silver, so this customer enters the bronze and silver statistics as soon as it
        // is unlocked.
        setCell(t, slots.customerSeals(), i, intToAtom(2));
    }
    line(t, kind + tag + " (" + numberText(i) + ")");
}

void regularStep(ScriptObject* self, Atom unlocks, bool markMet)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // Every customer and topping in the list is unlocked, whatever its cell holds now; entries of
    // other types are ignored. Repeating the step leaves the flags at 1, but with markMet it sets
    // a customer's visits back to 1.
    forEachEntry(t, unlocks, [&](Atom entry) {
        const std::string tag = textOf(t, get(t, entry, gamelib::members::any::tag));
        if (isType(t, entry, gamelib::members::Challenge::customer)) {
            const double i = registryIndexOf(self, tag);
            if (i == -1)
                logError(t, text(t, "Could not find customer data for unlocking: " + tag));
            else
                unlockCustomer(self, i, markMet, tag, "Unlock ");
        } else if (isType(t, entry, gamelib::members::any::topping)) {
            const double i = positionOf(t, slots.toppingIndexes(), tag);
            if (i == -1) {
                logError(t, text(t, "Cound not find topping index for unlocking:" + tag));
                // Leaves only this entry's callback; the walk goes on with the next one.
                return;
            }
            setCell(t, slots.toppingsUnlocked(), i, intToAtom(1));
            // A topping marked as met is recorded as revealed at once and so stays out of the
            // queue of toppings to present.
            if (markMet)
                setCell(t, slots.toppingsRevealed(), i, intToAtom(1));
            line(t, "Unlock " + tag + " (" + numberText(i) + ")");
        }
    });
}

// At most one filler customer a call: the first still locked.
void fillerStep(ScriptObject* self, bool markMet)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // The final true asks the catalogue for the fillers; the regular step passes false for the
    // same rank.
    const Atom fillers = call(t, catalogue(self), gamelib::members::GameData::getUnlocksAtRank,
        { number(t, slots.myRank()), kTrueAtom });
    logInfo(t, text(t, "Possible Fillers: " + numberText(lengthOfList(t, fillers))));
    bool unlocked = false;
    forEachEntry(t, fillers, [&](Atom entry) {
        // The callback cannot end the walk, so once one customer is unlocked the remaining entries
        // are skipped by this flag.
        if (unlocked)
            return;
        const std::string tag = textOf(t, get(t, entry, gamelib::members::any::tag));
        const double i = registryIndexOf(self, tag);
        if (i == -1) {
            logError(t, text(t, "Could not find customer data for unlocking filler: " + tag));
            return;
        }
        // A customer already unlocked does not use up the day's filler, and neither does an
        // unknown tag; the search moves on to the next entry.
        if (!cellIs(t, slots.customersUnlocked(), i, 0))
            return;
        unlockCustomer(self, i, markMet, tag, "Unlock Filler: ");
        unlocked = true;
    });
}

// The rank's place in the year; the starter month after the first year
// has its own places past the twelve months.
double placeInYear(ScriptObject* self)
{
    Access slots(self);
    const double year = slots.ranksPerMonth() * kMonthsInYear;
    // With 5 ranks a month the year has 60 places. Rank 3 gives 3; rank 60 leaves remainder 0 and
    // becomes 60; rank 61 leaves 1, within the first month of a later year, and becomes 61; rank
    // 66 gives 6. Rank 121 gives 61 again. ranksPerMonth must be above 0, since a remainder by 0
    // is not a number.
    double z = std::fmod(slots.myRank(), year);
    if (z == 0)
        z = year;
    if (slots.myRank() > year && z <= slots.ranksPerMonth())
        z += year;
    return z;
}

// One filler topping whose window is open, and every one whose window
// closes today.
void fillerToppings(ScriptObject* self, bool rankedUp, bool markMet)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    const double z = placeInYear(self);
    // The windows are matched against the place in the year, not the rank itself, so they open
    // again each year.
    const Atom candidates = call(t, catalogue(self), gamelib::members::GameData::getFillerToppingsAtRank,
        { number(t, z), rankedUp ? kTrueAtom : kFalseAtom });
    if (lengthOfList(t, candidates) == 0)
        return;
    std::string possible
        = "Possible Filler Toppings at Rank " + numberText(slots.myRank()) + " (" + numberText(z) + "): ";
    const auto window = [&](Atom entry) {
        return numberText(t->core()->atomToNumber(get(t, entry, gamelib::members::any::rank))) + " - "
            + numberText(t->core()->atomToNumber(get(t, entry, gamelib::members::UnlockData::maxRank)));
    };
    forEachEntry(t, candidates, [&](Atom entry) {
        possible += textOf(t, get(t, entry, gamelib::members::any::tag)) + " (" + window(entry) + "), ";
    });
    line(t, possible);
    bool taken = false;
    forEachEntry(t, candidates, [&](Atom entry) {
        const std::string tag = textOf(t, get(t, entry, gamelib::members::any::tag));
        const double i = positionOf(t, slots.toppingIndexes(), tag);
        if (i == -1) {
            logError(t, text(t, "Could not find topping data for unlocking filler: " + tag));
            return;
        }
        if (!cellIs(t, slots.toppingsUnlocked(), i, 0))
            return;
        // At place 12, with locked toppings whose windows are 10 - 14, 11 - 12 and 9 - 15 in that
        // order, the first is taken as the day's one, the second because 12 is its last place, and
        // the third waits. If a closing one comes first, it is the day's one and the open ones
        // wait.
        if (taken && t->core()->atomToNumber(get(t, entry, gamelib::members::UnlockData::maxRank)) != z)
            return;
        setCell(t, slots.toppingsUnlocked(), i, intToAtom(1));
        if (markMet)
            setCell(t, slots.toppingsRevealed(), i, intToAtom(1));
        line(t, "Topping Filler Unlock " + tag + " (" + numberText(i) + "). Range " + window(entry) + ".");
        taken = true;
    });
}

ArrayObject* newList(Toplevel* t)
{
    return arrayClassOf(t)->newArray();
}

} // namespace

void UserData_setupDefaultToppingData(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Access slots(self);
    // Both lists are replaced, so whatever was unlocked or revealed before is dropped.
    slots.setToppingsUnlocked(newList(t));
    slots.setToppingsRevealed(newList(t));
    forEachEntry(t, get(t, catalogue(self), gamelib::members::GameData::unlockArray), [&](Atom entry) {
        const bool topping = isType(t, entry, gamelib::members::any::topping);
        if (!topping && !isType(t, entry, "toppingfiller"))
            return;
        const std::string tag = textOf(t, get(t, entry, gamelib::members::any::tag));
        const double i = positionOf(t, slots.toppingIndexes(), tag);
        if (i == -1) {
            logError(t, text(t, "Error with default topping index: " + tag));
            return;
        }
        // Only a regular topping of rank 0 starts unlocked; a filler starts locked even at rank 0.
        // Starting toppings are also marked revealed, so they are not presented as new.
        const bool starting
            = topping && t->core()->atomToNumber(get(t, entry, gamelib::members::any::rank)) == 0;
        setCell(t, slots.toppingsUnlocked(), i, intToAtom(starting ? 1 : 0));
        setCell(t, slots.toppingsRevealed(), i, intToAtom(starting ? 1 : 0));
    });
    const Atom badges = challengeManager(self);
    // Called once the topping lists are filled, so the manager sees the starting toppings. A
    // record without a manager skips this step.
    if (!atomIsNullOrUndefined(badges))
        game::call(t, badges, gamelib::members::ChallengeManager::recordUnlockTopping, { kTrueAtom });
    // One 0 is appended for each flag name. The list is not replaced here, so it has to be empty
    // beforehand for the cells to line up with the names.
    for (uint32_t n = uint32_t(lengthOf(slots.trainingFlagNames())); n > 0; --n)
        slots.trainingFlags()->push(intToAtom(0));
}

void UserData_setupDefaultCustomerData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    constexpr void (Access::*kLists[])(ArrayObject*) = { &Access::setCustomersUnlocked,
        &Access::setCustomerSeals, &Access::setCustomerStars, &Access::setCustomerVisits,
        &Access::setCustomerFirstVisit, &Access::setCustomerSecondOutfits, &Access::setCustomerWearing };
    // Each setter gets an array of its own; one shared array would make a write to the seals show
    // up in the visits too. The 0 pushed first gives each list a cell 0 before the catalogue's
    // customers are placed.
    for (auto store : kLists) {
        ArrayObject* list = newList(t);
        list->push(intToAtom(0));
        (slots.*store)(list);
    }
    forEachEntry(t, get(t, catalogue(self), gamelib::members::GameData::unlockArray), [&](Atom entry) {
        const bool customer = isType(t, entry, gamelib::members::Challenge::customer);
        if (!customer && !isType(t, entry, "filler"))
            return;
        const double i = customerIndexOf(self, entry);
        if (i == -1) {
            logError(t,
                text(t,
                    "Error with Default Customer Index: "
                        + textOf(t, get(t, entry, gamelib::members::any::tag))));
            return;
        }
        // One value serves two lists: a regular customer of rank 0 is unlocked and has day 1 as
        // its first visit, while any other gets 0 in both.
        const Atom v = intToAtom(
            customer && t->core()->atomToNumber(get(t, entry, gamelib::members::any::rank)) == 0 ? 1 : 0);
        setCell(t, slots.customersUnlocked(), i, v);
        setCell(t, slots.customerFirstVisit(), i, v);
        for (ArrayObject* zeroed : { slots.customerSeals(), slots.customerStars(), slots.customerVisits(),
                 slots.customerSecondOutfits() })
            setCell(t, zeroed, i, intToAtom(0));
        // Unlike the zeroed lists, this one starts at 1 for every customer found, locked or not.
        setCell(t, slots.customerWearing(), i, intToAtom(1));
    });
}

// Runs with the day just finished: the roll-up advances the day after it.
void UserData_unlockCustomerAndTopping(
    ScriptObject* self, bool p_reachedNewRank, bool p_markAsMet, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    // A new rank uses that rank's entries, the end of day 1 without a new rank uses those of rank
    // 1, and any other day gets a filler customer.
    if (p_reachedNewRank) {
        const Atom unlocks = call(t, catalogue(self), gamelib::members::GameData::getUnlocksAtRank,
            { number(t, slots.myRank()), kFalseAtom });
        const double count = lengthOfList(t, unlocks);
        logInfo(t, text(t, "Unlocks at Rank " + numberText(slots.myRank()) + ": " + numberText(count)));
        // The count covers toppings as well, so a rank that brings only a topping gets no filler
        // customer.
        if (count == 0)
            fillerStep(self, p_markAsMet);
        else
            regularStep(self, unlocks, p_markAsMet);
    } else if (slots.currentDay() == 1) {
        const Atom unlocks = call(
            t, catalogue(self), gamelib::members::GameData::getUnlocksAtRank, { intToAtom(1), kFalseAtom });
        logInfo(t, text(t, "Unlocks at Day Two: " + numberText(lengthOfList(t, unlocks))));
        regularStep(self, unlocks, p_markAsMet);
    } else {
        fillerStep(self, p_markAsMet);
    }
    // Runs last, so a topping just unlocked by the regular step is no longer 0 and cannot be taken
    // as the day's filler.
    fillerToppings(self, p_reachedNewRank, p_markAsMet);
}

bool UserData_hasTopping(ScriptObject* self, String* p_tag, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    double index = p_index;
    // A tag overrides the index passed with it. An unknown tag becomes -1 and answers false, and
    // so does an index past the end of the unlocked list.
    if (p_tag)
        index = positionOf(t, slots.toppingIndexes(), p_tag->toAtom());
    return index > -1 && index < lengthOf(slots.toppingsUnlocked())
        && cellIs(t, slots.toppingsUnlocked(), index, 1);
}

void UserData_rememberRevealedTopping(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    const double i = p_tag ? positionOf(t, slots.toppingIndexes(), p_tag->toAtom()) : -1;
    // A null or unknown tag, or one past the end of the list, is ignored, and the list is not
    // lengthened.
    if (i >= 0 && i < lengthOf(slots.toppingsRevealed()))
        setCell(t, slots.toppingsRevealed(), i, intToAtom(1));
}

ArrayObject* UserData_getAllToppingsToReveal(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    ArrayObject* tags = newList(t);
    ArrayObject* indexes = slots.toppingIndexes();
    // The tags come in the order of the topping list, not in the order they were unlocked. Reading
    // them marks nothing, so a tag is returned again until rememberRevealedTopping records it.
    for (uint32_t i = 0, n = uint32_t(lengthOf(indexes)); i < n; ++i)
        if (cellIs(t, slots.toppingsUnlocked(), i, 1) && cellIs(t, slots.toppingsRevealed(), i, 0))
            tags->push(indexes->getUintProperty(i));
    return tags;
}

String* UserData_getToppingToReveal(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    ArrayObject* tags = UserData_getAllToppingsToReveal(self, env);
    // An empty queue is answered with the word "none", not with null, so callers have to compare
    // the text.
    if (tags->getLength() == 0)
        return text(t, "none");
    return t->core()->atomToString(tags->getUintProperty(0));
}

} // namespace tvmplus
