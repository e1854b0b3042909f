// game/save/ClothingOwnership.cpp: the clothing the slot owns for the worker
// and the waiter: ownership, buying in the shop, winning as a prize (with the
// colour remix that turns a duplicate prize into a new colour variant), the
// editor's "new clothing" flags and the hired waiter's outfit.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/Purchases.h"
#include "game/save/SaveCells.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

namespace save_clothing {

using Access = gamelib::UserDataSlotsAccess<>;

// Twelve months of holiday palettes are tried before a duplicate prize is
// given as it is.
constexpr int kRemixAttempts = 12;
constexpr double kMonths = 12;

Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj), name);
}

Atom clothingCatalogue(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::clothingData);
}

Atom skuAtom(String* sku)
{
    return sku ? sku->toAtom() : kNullAtom;
}

bool owns(ScriptObject* self, Atom sku)
{
    Toplevel* t = self->toplevel();
    ArrayObject* inventory = Access(self).clothingInventory();
    for (double i = 0, n = game::lengthOf(inventory); i < n; ++i)
        if (t->core()->equals(game::cellOf(t, inventory, i), sku) == kTrueAtom)
            return true;
    return false;
}

// The catalogue item of the SKU's tag. A SKU the catalogue lacks is the
// runtime's null-object error, raised before the record changes, so no
// unknown SKU is ever kept in the slot.
Atom itemOf(ScriptObject* self, Atom sku)
{
    Toplevel* t = self->toplevel();
    const Atom item
        = game::call(t, clothingCatalogue(self), gamelib::members::ClothingData::getItemFromSKU, { sku });
    if (atomIsNullOrUndefined(item))
        t->throwTypeError(errors::kError1009);
    return item;
}

void markNew(ScriptObject* self, Atom item)
{
    Toplevel* t = self->toplevel();
    Access(self).setHasNewClothing(true);
    game::call(
        t, self->toAtom(), gamelib::members::UserData::addNewClothingFlag, { game::get(t, item, "type") });
}

void save(ScriptObject* self)
{
    game::call(self->toplevel(), self->toAtom(), gamelib::members::UserData::saveData, { kTrueAtom });
}

// list[index modulo length], as the studio's array helper wraps round a
// shorter list; NaN for an empty list.
double wrapped(Toplevel* t, ArrayObject* list, double index)
{
    const double length = game::lengthOf(list);
    if (!(length > 0))
        return std::nan("");
    return game::cellNumber(t, list, std::fmod(index, length));
}

// The colour, or the limit list's first colour when the item limits the slot
// and the colour is not allowed there.
double allowed(Toplevel* t, Atom item, std::string_view limitField, double colour)
{
    ArrayObject* limit = game::listOf(game::get(t, item, limitField));
    if (!limit || game::positionOf(t, limit, game::number(t, colour)) != -1)
        return colour;
    return wrapped(t, limit, 0);
}

// The tint code of one month's holiday palette for the item, after its limits
// and forced colours.
Atom remixCode(ScriptObject* self, Atom item, double month)
{
    Toplevel* t = self->toplevel();
    const Atom catalogue = clothingCatalogue(self);
    ArrayObject* palette = game::listOf(game::call(
        t, catalogue, gamelib::members::ClothingData::getHolidayPalette, { game::number(t, month) }));
    double c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = wrapped(t, palette, k);
    c[0] = allowed(t, item, gamelib::members::ClothingItem::limitColor1, c[0]);
    c[1] = allowed(t, item, gamelib::members::ClothingItem::limitColor2, c[1]);
    c[2] = allowed(t, item, gamelib::members::ClothingItem::limitColor3, c[2]);
    c[3] = allowed(t, item, gamelib::members::ClothingItem::limitDecalColor, c[3]);
    const double match
        = t->core()->atomToNumber(game::get(t, item, gamelib::members::ClothingItem::decalMatchColor));
    double decal = match == 1 ? c[0] : match == 2 ? c[1] : match == 3 ? c[2] : c[3];
    const auto forcing = [&](int slot) {
        return game::call(t, item, gamelib::members::ClothingItem::isForcingColor, { game::number(t, slot) })
            == kTrueAtom;
    };
    const auto forced = [&](int slot) {
        return t->core()->atomToNumber(game::call(t, item, gamelib::members::ClothingItem::getForceColor,
            { game::number(t, slot), game::number(t, c[0]), game::number(t, c[1]), game::number(t, c[2]) }));
    };
    if (forcing(2))
        c[1] = forced(2);
    if (forcing(3))
        c[2] = forced(3);
    if (forcing(4))
        decal = forced(4);
    return game::call(t, catalogue, gamelib::members::ClothingData::generateTintCode,
        { item, game::number(t, c[0]), game::number(t, c[1]), game::number(t, c[2]),
            game::number(t, decal) });
}

} // namespace save_clothing

// Some element of the inventory equals the SKU, tint part and all.
bool UserData_alreadyOwnsClothing(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return save_clothing::owns(self, save_clothing::skuAtom(p_sku));
}

bool UserData_purchaseClothing(ScriptObject* self, String* p_sku, bool p_skipSave, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom sku = save_clothing::skuAtom(p_sku);
    const Atom item = save_clothing::itemOf(self, sku);
    save_clothing::Access slots(self);
    const double price = t->core()->atomToNumber(game::get(t, item, gamelib::members::any::price));
    if (slots.totalTips() < price)
        return false;
    slots.clothingInventory()->push(sku);
    slots.setTotalTips(slots.totalTips() - price);
    game::call(t, save_clothing::moduleField(self, gamelib::members::GameModule::challengeManager),
        gamelib::members::ChallengeManager::recordPurchase, { game::textAtom(t, "clothing") });
    save_clothing::markNew(self, item);
    if (!p_skipSave)
        save_clothing::save(self);
    return true;
}

// A duplicate prize still counts as a prize won. A special recipe's prize
// is saved with the day that brought it.
void UserData_earnMinigameClothing(
    ScriptObject* self, String* p_sku, double p_game, bool p_specialPrize, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom sku = save_clothing::skuAtom(p_sku);
    const Atom item = save_clothing::itemOf(self, sku);
    save_clothing::Access slots(self);
    if (!save_clothing::owns(self, sku))
        slots.clothingInventory()->push(sku);
    else
        game::logDebug(t, game::text(t, "(Already owns it, don't add again.)"));
    const Atom badges = save_clothing::moduleField(self, gamelib::members::GameModule::challengeManager);
    if (p_specialPrize) {
        game::call(t, badges, gamelib::members::ChallengeManager::recordEarningSpecialPrize);
    } else if (p_game > -1) {
        game::countMinigamePrize(self, p_game);
        game::call(t, badges, gamelib::members::ChallengeManager::recordEarningPrize);
    }
    save_clothing::markNew(self, item);
    if (!p_specialPrize)
        save_clothing::save(self);
}

// An owned tinted prize becomes the first variant not owned among this
// month's holiday palette and the eleven following months'.
String* UserData_adjustClothingIfAlreadyOwned(ScriptObject* self, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sku = save_clothing::skuAtom(p_sku);
    if (!save_clothing::owns(self, sku))
        return p_sku;
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "YOU ALREADY OWN "), sku,
                game::textAtom(t, " --- remix the colors for this prize.") }));
    const Atom catalogue = save_clothing::clothingCatalogue(self);
    const Atom base = game::call(t, catalogue, gamelib::members::ClothingData::getBaseSKU, { sku });
    if (t->core()->equals(base, sku) == kTrueAtom)
        return p_sku;
    const Atom item = save_clothing::itemOf(self, base);
    const double month
        = t->core()->atomToNumber(game::call(t, self->toAtom(), gamelib::members::UserData::getMonth));
    for (int i = 0; i < save_clothing::kRemixAttempts; ++i) {
        double m = month + i;
        if (m > save_clothing::kMonths)
            m -= save_clothing::kMonths;
        const Atom code = save_clothing::remixCode(self, item, m);
        String* candidate = game::join(t, { base, code });
        if (!save_clothing::owns(self, candidate->toAtom()))
            return candidate;
        game::logDebug(t,
            game::join(t,
                { game::textAtom(t, " >>>> You already own "), base, code,
                    game::textAtom(t, ", try again.....") }));
    }
    return p_sku;
}

void UserData_removeNewClothingFlag(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* types = save_clothing::Access(self).hasNewClothingTypes();
    const double at = game::positionOf(t, types, save_clothing::skuAtom(p_type));
    if (at > -1)
        types->removeAt(int32_t(at));
}

bool UserData_hasNewClothingFlag(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return game::positionOf(
               t, save_clothing::Access(self).hasNewClothingTypes(), save_clothing::skuAtom(p_type))
        > -1;
}

void UserData_setWaiter(ScriptObject* self, String* p_name, String* p_kind, ArrayObject* p_items, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::set(t, me, gamelib::members::UserData::waiterName, save_clothing::skuAtom(p_name));
    game::set(t, me, gamelib::members::UserData::whichWaiter, save_clothing::skuAtom(p_kind));
    save_clothing::Access slots(self);
    for (double i = 0, n = game::lengthOf(p_items); i < n; ++i) {
        const Atom sku = game::cellOf(t, p_items, i);
        if (!save_clothing::owns(self, sku))
            slots.clothingInventory()->push(sku);
    }
    slots.setDidCreateWaiter(true);
    save_clothing::save(self);
}

} // namespace tvmplus
