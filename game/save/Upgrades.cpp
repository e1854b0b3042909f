// game/save/Upgrades.cpp: the station upgrades and coupons bought in the
// shop, and what the prize minigames record and pay: plays, prizes, tips
// and tickets. An upgrade is owned by its tag in bonusUpgrades; the numeric
// flags before the tags are kept as a slot holds them and no purchase sets
// them.
#include "game/core/ScriptCalls.h"
#include "game/save/Purchases.h"
#include "game/save/SaveCells.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

namespace save_upgrades {

using Access = gamelib::UserDataSlotsAccess<>;

Atom badgeManager(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::challengeManager);
}

void save(ScriptObject* self)
{
    game::call(self->toplevel(), self->toAtom(), gamelib::members::UserData::saveData, { kTrueAtom });
}

void addToCell(Toplevel* t, ArrayObject* list, double index)
{
    game::setCell(t, list, index, game::number(t, game::cellNumber(t, list, index) + 1));
}

} // namespace save_upgrades

namespace game {

Atom catalogueRecord(ScriptObject* userData, std::string_view lookup, String* tag)
{
    Toplevel* t = userData->toplevel();
    const Atom catalogue = get(t, get(t, userData->toAtom(), gamelib::members::UserData::gameObj),
        gamelib::members::GameModule::gameData);
    const Atom record = call(t, catalogue, lookup, { tag ? tag->toAtom() : kNullAtom });
    if (atomIsNullOrUndefined(record))
        t->throwTypeError(errors::kError1009);
    return record;
}

void countMinigamePrize(ScriptObject* userData, double minigame)
{
    if (minigame > -1)
        save_upgrades::addToCell(
            userData->toplevel(), save_upgrades::Access(userData).minigamePrizes(), minigame);
}

} // namespace game

// A coupon can be bought again and again: each adds a coupon, and its tag
// stays once in the record like every other upgrade's.
bool UserData_purchaseBonus(ScriptObject* self, String* p_tag, bool p_skipSave, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom upgrade = game::catalogueRecord(self, gamelib::members::GameData::getUpgradeFromTag, p_tag);
    save_upgrades::Access slots(self);
    const double price = t->core()->atomToNumber(game::get(t, upgrade, gamelib::members::Upgrade::price));
    if (slots.totalTips() < price)
        return false;
    const Atom tag = p_tag->toAtom();
    if (game::positionOf(t, slots.bonusUpgrades(), tag) == -1)
        slots.bonusUpgrades()->push(tag);
    slots.setTotalTips(slots.totalTips() - price);
    const Atom badges = save_upgrades::badgeManager(self);
    game::call(t, badges, gamelib::members::ChallengeManager::recordUpgrade,
        { game::get(t, upgrade, gamelib::members::Upgrade::tag) });
    game::call(
        t, badges, gamelib::members::ChallengeManager::recordPurchase, { game::textAtom(t, "upgrade") });
    if (p_tag->equalsLatin1("coupon"))
        slots.setNumCoupons(slots.numCoupons() + 1);
    if (!p_skipSave)
        save_upgrades::save(self);
    return true;
}

double UserData_getTotalBonuses(ScriptObject* self, MethodEnv*)
{
    return save_upgrades::Access(self).totalBonuses();
}

// The upgrade positions 1 to totalBonuses whose flag is 0.
ArrayObject* UserData_getAvailableBonuses(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    save_upgrades::Access slots(self);
    ArrayObject* positions = arrayClassOf(t)->newArray();
    for (double k = 1; k <= slots.totalBonuses(); ++k)
        if (game::cellIs(t, slots.bonusUpgrades(), k, 0))
            positions->push(game::number(t, k));
    return positions;
}

void UserData_earnMinigameTips(ScriptObject* self, double p_amount, MethodEnv*)
{
    save_upgrades::Access slots(self);
    slots.setTotalTips(slots.totalTips() + p_amount);
    save_upgrades::save(self);
}

void UserData_earnMinigameTickets(ScriptObject* self, double p_amount, MethodEnv*)
{
    save_upgrades::Access slots(self);
    slots.setTotalTickets(slots.totalTickets() + p_amount);
    save_upgrades::save(self);
}

// A play is saved with what the minigame pays at its end.
void UserData_recordMinigamePlayed(ScriptObject* self, double p_game, MethodEnv*)
{
    if (!(p_game > -1))
        return;
    Toplevel* t = self->toplevel();
    save_upgrades::addToCell(t, save_upgrades::Access(self).minigamesPlayed(), p_game);
    game::call(
        t, save_upgrades::badgeManager(self), gamelib::members::ChallengeManager::recordPlayingMinigame);
}

// The badge tracker calls this after each badge; the slot is saved by what
// earned the badge.
void UserData_saveAfterBadge(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
