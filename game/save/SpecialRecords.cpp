// game/save/SpecialRecords.cpp: the specials customers hand over (owned,
// viewed, served, stars, giver), the badges the badge tracker asks the
// record to keep with their rewards, and the statistics screen's counts.
// Every special operation checks its index against specialsOwned, also
// when it reads one of the other four lists.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace save_specials {

using Access = gamelib::UserDataSlotsAccess<>;
using game::cellIs;
using game::cellNumber;
using game::lengthOf;

// Keeps the flags and counts of specials and badges in parallel lists of the record, where one
// index means the same special or badge in each list of its kind, and answers questions by reading
// a cell or counting matching cells. This test admits indexes 0 to 4 when specialsOwned has 5
// cells, and refuses NaN because its comparisons are false. Earning a special or a badge writes
// the record first and calls the game's other objects afterwards, so code run by those calls finds
// the new values. Totals are recounted on each request and not stored.
bool inRange(ScriptObject* self, double special)
{
    return special >= 0 && special < lengthOf(Access(self).specialsOwned());
}

Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj), name);
}

double rangedCount(ScriptObject* self, ArrayObject* list, double special)
{
    // An index out of range answers 0, the same as a special with nothing counted, so a caller
    // cannot tell the two apart.
    return inRange(self, special) ? cellNumber(self->toplevel(), list, special) : 0;
}

void addOne(ScriptObject* self, ArrayObject* list, double special)
{
    Toplevel* t = self->toplevel();
    // Reads the cell, adds one and writes it back, so 3 becomes 4. An index out of range changes
    // nothing and does not lengthen the list.
    if (inRange(self, special))
        game::setCell(t, list, special, game::number(t, cellNumber(t, list, special) + 1));
}

// The cells of a list equal to the value (loosely, as flags are kept).
double countEqual(Toplevel* t, ArrayObject* list, double value)
{
    double count = 0;
    // The length is read once, before the first cell.
    for (double i = 0, n = lengthOf(list); i < n; ++i)
        count += cellIs(t, list, i, value) ? 1 : 0;
    return count;
}

double countAtLeast(Toplevel* t, ArrayObject* list, double value)
{
    double count = 0;
    // Compares as numbers: the cells 0, 1, 3, 2 with the value 2 give 2.
    for (double i = 0, n = lengthOf(list); i < n; ++i)
        count += cellNumber(t, list, i) >= value ? 1 : 0;
    return count;
}

bool isBlank(Toplevel* t, Atom element)
{
    return atomIsNullOrUndefined(element) || t->core()->equals(element, game::textAtom(t, "")) == kTrueAtom;
}

bool unlocked(ScriptObject* self, Atom tag)
{
    Toplevel* t = self->toplevel();
    // Asks the record's own hasTopping by tag, so a tag that the topping list lacks counts as
    // locked. Only a real true passes; another value that script would treat as true does not.
    return game::call(t, self->toAtom(), gamelib::members::UserData::hasTopping,
               { t->core()->atomToString(tag)->toAtom() })
        == kTrueAtom;
}

} // namespace save_specials

void UserData_earnSpecial(ScriptObject* self, double p_special, double p_customer, MethodEnv* env)
{
    // Tested before the scope is entered, so a refused index writes nothing and tells nobody.
    if (!save_specials::inRange(self, p_special))
        return;
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    save_specials::Access slots(self);
    // Both cells are set before the challenge manager is told, so it can count the new special.
    // Earning the same special again replaces the giver with the later customer and tells the
    // manager once more.
    game::setCell(t, slots.specialsOwned(), p_special, intToAtom(1));
    game::setCell(t, slots.specialFromCustomer(), p_special, game::number(t, p_customer));
    game::call(t, save_specials::moduleField(self, gamelib::members::GameModule::challengeManager),
        gamelib::members::ChallengeManager::recordEarningSpecialRecipe);
}

bool UserData_hasSpecial(ScriptObject* self, double p_special, MethodEnv*)
{
    return save_specials::inRange(self, p_special)
        && game::cellIs(self->toplevel(), save_specials::Access(self).specialsOwned(), p_special, 1);
}

bool UserData_hasAnySpecials(ScriptObject* self, MethodEnv*)
{
    return save_specials::countEqual(self->toplevel(), save_specials::Access(self).specialsOwned(), 1) > 0;
}

bool UserData_hasNewSpecials(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    save_specials::Access slots(self);
    // New means owned but not yet viewed: with owned 1, 1, 0 and viewed 1, 0, 0 the loop stops at
    // index 1 and answers true.
    for (double i = 0, n = game::lengthOf(slots.specialsViewed()); i < n; ++i)
        if (game::cellIs(t, slots.specialsOwned(), i, 1) && game::cellIs(t, slots.specialsViewed(), i, 0))
            return true;
    return false;
}

bool UserData_isSpecialViewed(ScriptObject* self, double p_special, MethodEnv*)
{
    return save_specials::inRange(self, p_special)
        && game::cellIs(self->toplevel(), save_specials::Access(self).specialsViewed(), p_special, 1);
}

void UserData_setSpecialViewed(ScriptObject* self, double p_special, MethodEnv*)
{
    // Ownership is left alone; setting this cell is what stops hasNewSpecials from reporting the
    // special.
    if (save_specials::inRange(self, p_special))
        game::setCell(
            self->toplevel(), save_specials::Access(self).specialsViewed(), p_special, intToAtom(1));
}

double UserData_getSpecialsServed(ScriptObject* self, double p_special, MethodEnv*)
{
    return save_specials::rangedCount(self, save_specials::Access(self).specialsServed(), p_special);
}

void UserData_recordSpecialServed(ScriptObject* self, double p_special, MethodEnv*)
{
    save_specials::addOne(self, save_specials::Access(self).specialsServed(), p_special);
}

double UserData_getSpecialStars(ScriptObject* self, double p_special, MethodEnv*)
{
    return save_specials::rangedCount(self, save_specials::Access(self).specialStars(), p_special);
}

void UserData_recordSpecialStar(ScriptObject* self, double p_special, MethodEnv*)
{
    save_specials::addOne(self, save_specials::Access(self).specialStars(), p_special);
}

// A special never earned names customer 0, as the registry answers it.
String* UserData_getSpecialCustomerName(ScriptObject* self, double p_special, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The placeholder covers only an index out of range; an index in range goes on to the customer
    // registry, owned or not.
    if (!save_specials::inRange(self, p_special))
        return game::text(t, "???");
    const double giver = game::cellNumber(t, save_specials::Access(self).specialFromCustomer(), p_special);
    const Atom name
        = game::call(t, save_specials::moduleField(self, gamelib::members::GameModule::customerData),
            gamelib::members::CustomerData::getCustomerName, { game::number(t, giver), kFalseAtom });
    // A missing name stays null, because converting it would produce the text "null" or
    // "undefined" as if it were a name.
    return atomIsNullOrUndefined(name) ? nullptr : t->core()->atomToString(name);
}

// An entry is a topping tag or a list of them; blanks in a list are gaps.
bool UserData_hasAllSpecialToppings(ScriptObject* self, double p_special, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom recipe
        = game::call(t, save_specials::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSpecial, { game::number(t, p_special) });
    // The catalogue, not the range test, decides whether the special exists; an index without a
    // recipe answers false.
    if (atomIsNullOrUndefined(recipe))
        return false;
    ArrayObject* ingredients = game::listOf(game::get(t, recipe, gamelib::members::SpecialItem::ingredients));
    // Every tag has to be unlocked, also inside a list, where one unlocked choice is not enough:
    // the entries "a" and ["b", blank, "c"] need a, b and c. A locked single tag returns at once,
    // while a locked one in a list only clears this flag. With no ingredients the answer is true.
    bool all = true;
    for (double i = 0, n = game::lengthOf(ingredients); i < n; ++i) {
        const Atom entry = game::cellOf(t, ingredients, i);
        ArrayObject* choices = game::listOf(entry);
        if (!choices) {
            if (!save_specials::unlocked(self, entry))
                return false;
            continue;
        }
        for (double k = 0, m = game::lengthOf(choices); k < m; ++k) {
            const Atom element = game::cellOf(t, choices, k);
            if (!save_specials::isBlank(t, element) && !save_specials::unlocked(self, element))
                all = false;
        }
    }
    return all;
}

// An earned badge counts as seen. Its reward is paid here; nothing that
// goes wrong on the way reaches the badge tracker that asked.
void UserData_earnBadge(
    ScriptObject* self, double p_badge, String*, double p_tips, double p_tickets, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    // What was written before an exception stays written: the steps run as flags, then reward,
    // then announcement. Each call adds the reward again, so it is the caller who decides that a
    // badge is newly earned.
    s.tryCatch([&] {
        save_specials::Access slots(self);
        game::setCell(t, slots.medalsEarned(), p_badge, intToAtom(1));
        game::setCell(t, slots.medalsViewed(), p_badge, intToAtom(1));
        slots.setTotalTips(slots.totalTips() + p_tips);
        slots.setTotalTickets(slots.totalTickets() + p_tickets);
        // The announcement comes last because it passes through several other objects; if one of
        // them throws, the badge and its reward are already in the record.
        const Atom api
            = game::get(t, save_specials::moduleField(self, gamelib::members::GameModule::apiHelper),
                gamelib::members::APIHelper::api);
        game::call(t, api, gamelib::members::any::broadcastEvent, { game::textAtom(t, "earnedSticker") });
    });
}

bool UserData_hasViewedBadge(ScriptObject* self, double p_badge, MethodEnv*)
{
    ArrayObject* viewed = save_specials::Access(self).medalsViewed();
    // Badges are numbered apart from specials, so the limit is the length of the viewed list
    // itself. A badge past its end counts as not viewed.
    return p_badge < game::lengthOf(viewed) && game::cellIs(self->toplevel(), viewed, p_badge, 1);
}

void UserData_setViewedBadge(ScriptObject* self, double p_badge, MethodEnv*)
{
    // No upper limit is tested, so a badge past the end of a shorter stored list extends that
    // list.
    game::setCell(self->toplevel(), save_specials::Access(self).medalsViewed(), p_badge, intToAtom(1));
}

double UserData_getTotalBadgesEarned(ScriptObject* self, MethodEnv*)
{
    return save_specials::countEqual(self->toplevel(), save_specials::Access(self).medalsEarned(), 1);
}

double UserData_getStatCustomersUnlocked(ScriptObject* self, MethodEnv*)
{
    // Starting customers are included, since the slot's setup already puts 1 in their cells.
    return save_specials::countEqual(self->toplevel(), save_specials::Access(self).customersUnlocked(), 1);
}

// Seals 1, 2 and 3 are bronze, silver and gold; each counts in the lower.
double UserData_getStatCustomersBronze(ScriptObject* self, MethodEnv*)
{
    // With the seals 0, 1, 2, 3, 3 this gives 4, the silver count 3 and the gold count 2.
    return save_specials::countAtLeast(self->toplevel(), save_specials::Access(self).customerSeals(), 1);
}

double UserData_getStatCustomersSilver(ScriptObject* self, MethodEnv*)
{
    return save_specials::countAtLeast(self->toplevel(), save_specials::Access(self).customerSeals(), 2);
}

double UserData_getStatCustomersGold(ScriptObject* self, MethodEnv*)
{
    // Gold is the highest seal, so equality finds the same customers that a lower limit of 3
    // would.
    return save_specials::countEqual(self->toplevel(), save_specials::Access(self).customerSeals(), 3);
}

// The numeric flags of the upgrade record, which purchases leave at 0.
double UserData_getStatUpgradesUnlocked(ScriptObject* self, MethodEnv*)
{
    return save_specials::countEqual(self->toplevel(), save_specials::Access(self).bonusUpgrades(), 1);
}

} // namespace tvmplus
