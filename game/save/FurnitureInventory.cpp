// game/save/FurnitureInventory.cpp: the furniture, posters, wallpapers and
// floorings owned, and the lobby they stand in. An inventory entry is
// [tag, available, placed, freshness, daysPlaced], one per tag; a placement
// is [tag, column, row], one per copy standing. The wallpaper and flooring
// in use are numbers ("wall" + n), their entries placed 1 and available 0.
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/Purchases.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <array>
#include <cmath>
#include <string>

namespace tvmplus {

namespace save_furniture {

using Access = gamelib::UserDataSlotsAccess<>;

// These are positions within an inventory entry, whose position 0 holds the tag. They are doubles
// because the cell helpers are handed positions as numbers.
constexpr double kAvailable = 1;
constexpr double kPlaced = 2;
// One bin for each of the twelve months, plus bin 0 for pieces of no holiday.
constexpr size_t kThemeBins = 13;

Atom moduleField(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return game::get(t, game::get(t, self->toAtom(), gamelib::members::UserData::gameObj), name);
}

bool sameValue(Toplevel* t, Atom a, Atom b)
{
    return t->core()->equals(a, b) == kTrueAtom;
}

// A saved coordinate against the one asked for; a cell that is no number
// matches NaN, so that the lobby editor can take back a placement whose
// spot a damaged save lost.
bool sameSpot(Toplevel* t, Atom cell, double coordinate)
{
    // NaN is unequal even to itself, so an ordinary comparison could never match it and the case
    // needs its own test.
    if (std::isnan(coordinate))
        return std::isnan(t->core()->atomToNumber(cell));
    return sameValue(t, cell, game::number(t, coordinate));
}

bool isText(Toplevel* t, Atom value, std::string_view text)
{
    return sameValue(t, value, game::textAtom(t, text));
}

// Position of the first inventory entry of the tag; -1.
double entryIndex(ScriptObject* self, Atom tag)
{
    Toplevel* t = self->toplevel();
    ArrayObject* inventory = Access(self).furniInventory();
    // The search runs from the front and stops at the first match. The inventory is expected to
    // hold one entry per tag, which addCopy keeps up by looking here before it pushes.
    for (double i = 0, n = game::lengthOf(inventory); i < n; ++i)
        if (sameValue(t, game::cellOf(t, game::listOf(game::cellOf(t, inventory, i)), 0), tag))
            return i;
    return -1;
}

// The entry returned is the one in the inventory itself, so counts set on it need no writing back.
// A tag that isn't owned gives nullptr, which the callers test before they touch a count.
ArrayObject* entryOf(ScriptObject* self, Atom tag)
{
    const double i = entryIndex(self, tag);
    return i > -1 ? game::listOf(game::cellOf(self->toplevel(), Access(self).furniInventory(), i)) : nullptr;
}

double count(Toplevel* t, ArrayObject* entry, double position)
{
    return game::cellNumber(t, entry, position);
}

void setCount(Toplevel* t, ArrayObject* entry, double position, double value)
{
    game::setCell(t, entry, position, game::number(t, value));
}

// One more copy of the record's piece: a new entry [tag, 1, 0, 1, 0] the
// first time.
void addCopy(ScriptObject* self, Atom record)
{
    Toplevel* t = self->toplevel();
    const Atom tag = game::get(t, record, gamelib::members::any::tag);
    if (ArrayObject* entry = entryOf(self, tag)) {
        // A further copy changes only the free count. The placed count, freshness and days placed
        // belong to the entry as a whole and stay as they are.
        setCount(t, entry, kAvailable, count(t, entry, kAvailable) + 1);
        return;
    }
    Access(self).furniInventory()->push(
        game::construct(t, "Array", { tag, intToAtom(1), intToAtom(0), intToAtom(1), intToAtom(0) }));
}

Atom badgeManager(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::challengeManager);
}

// Callers run this last, after the inventory, the money and the flags have changed, so that one
// save holds them all.
void save(ScriptObject* self)
{
    game::call(self->toplevel(), self->toAtom(), gamelib::members::UserData::saveData, { kTrueAtom });
}

// The one in use goes back to the free copies and the new one takes its
// place; the numbers are set, not added. An error on the way restores the
// number in use (the entries already changed stay).
bool swapSurface(ScriptObject* self, MethodEnv* env, std::string_view prefix, String* tag, double n,
    double (Access::*current)() const, void (Access::*store)(double))
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Access slots(self);
    // The old number serves twice: it builds the tag of the surface in use, and it is what the
    // slot gets back if the swap throws.
    const double old = (slots.*current)();
    bool swapped = false;
    const Atom caught = s.tryCatch([&] {
        // The tag is prefix plus number, such as "wall" and 3 for "wall3". If the inventory has no
        // such entry, the swap ends before anything is changed and the result is false.
        ArrayObject* inUse = entryOf(self, game::textAtom(t, std::string(prefix) + game::numberText(old)));
        if (!inUse)
            return;
        // Releasing comes before claiming, so choosing the surface already in use works out. Its
        // entry goes to available 1 and placed 0, then back to available 0 and placed 1. In the
        // other order it would end up marked as free.
        setCount(t, inUse, kAvailable, 1);
        setCount(t, inUse, kPlaced, 0);
        if (ArrayObject* chosen = entryOf(self, tag ? tag->toAtom() : kNullAtom)) {
            setCount(t, chosen, kAvailable, 0);
            setCount(t, chosen, kPlaced, 1);
        }
        (slots.*store)(n);
        // Set last, so that true is returned only when the new number has been stored.
        swapped = true;
    });
    // tryCatch yields undefined when nothing was thrown. Any other value means the block stopped
    // partway, perhaps after the slot was written, so the old number is stored again.
    if (caught != kUndefinedAtom) {
        (slots.*store)(old);
        return false;
    }
    return swapped;
}

} // namespace save_furniture

namespace game {

// Wallpaper and flooring are reported under one shared kind, while every other type passes through
// unchanged.
Atom purchaseKind(Toplevel* t, Atom type)
{
    const bool surface
        = save_furniture::isText(t, type, "flooring") || save_furniture::isText(t, type, "wallpaper");
    return surface ? textAtom(t, "wallfloor") : type;
}

} // namespace game

bool UserData_purchaseFurniture(ScriptObject* self, String* p_tag, bool p_skipSave, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom record = game::catalogueRecord(self, gamelib::members::GameData::getFurniFromTag, p_tag);
    save_furniture::Access slots(self);
    const double price = t->core()->atomToNumber(game::get(t, record, gamelib::members::any::price));
    // The price is checked before any change, so a refused purchase leaves the record untouched.
    // Having exactly the price is enough: 500 in tips buys a piece at 500 and leaves 0.
    if (slots.totalTips() < price)
        return false;
    save_furniture::addCopy(self, record);
    slots.setTotalTips(slots.totalTips() - price);
    game::call(t, save_furniture::badgeManager(self), gamelib::members::ChallengeManager::recordPurchase,
        { game::purchaseKind(t, game::get(t, record, "type")) });
    slots.setHasNewFurni(true);
    // With p_skipSave the copy, the payment and the flag are changed in memory only. They reach
    // storage with the next saveData, which is then the caller's concern.
    if (!p_skipSave)
        save_furniture::save(self);
    return true;
}

// A special recipe's prize is saved with the day that brought it; a
// minigame's prize is counted and saved at once.
void UserData_earnMinigameFurniture(
    ScriptObject* self, String* p_tag, double p_game, bool p_specialPrize, MethodEnv* env)
{
    BodyScope s(env);
    // The piece is added whichever kind of prize it is, and no tips are taken.
    save_furniture::addCopy(
        self, game::catalogueRecord(self, gamelib::members::GameData::getFurniFromTag, p_tag));
    save_furniture::Access slots(self);
    if (p_specialPrize) {
        game::call(self->toplevel(), save_furniture::badgeManager(self),
            gamelib::members::ChallengeManager::recordEarningSpecialPrize);
        slots.setHasNewFurni(true);
        // Leaving here skips both the minigame count and the save.
        return;
    }
    // The prize is counted before the manager hears of it, and the save follows both, so the
    // stored record includes whatever either of them changed in it.
    game::countMinigamePrize(self, p_game);
    game::call(self->toplevel(), save_furniture::badgeManager(self),
        gamelib::members::ChallengeManager::recordEarningPrize);
    slots.setHasNewFurni(true);
    save_furniture::save(self);
}

bool UserData_alreadyOwnsFurniture(ScriptObject* self, String* p_tag, MethodEnv*)
{
    // Having an entry is what counts as owning, so a piece with all its copies standing in the
    // lobby is still owned.
    return save_furniture::entryIndex(self, p_tag ? p_tag->toAtom() : kNullAtom) > -1;
}

double UserData_getExistingFurniIndex(ScriptObject* self, String* p_tag, MethodEnv*)
{
    return save_furniture::entryIndex(self, p_tag ? p_tag->toAtom() : kNullAtom);
}

double UserData_getFurniAmount(ScriptObject* self, String* p_tag, bool p_includePlaced, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* entry = save_furniture::entryOf(self, p_tag ? p_tag->toAtom() : kNullAtom);
    if (!entry)
        return 0;
    const double available = save_furniture::count(t, entry, save_furniture::kAvailable);
    // For an entry with 2 available and 3 placed, the answer is 5 with the placed copies and 2
    // without.
    return p_includePlaced ? available + save_furniture::count(t, entry, save_furniture::kPlaced) : available;
}

// Bins by holiday month (0 for pieces of no holiday), starting at the
// current holiday, or the coming month outside one; the newest entry first
// within a bin. Owned wallpapers and floorings are listed in use or not.
ArrayObject* UserData_getFurniAvailable(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    save_furniture::Access slots(self);
    // Asking for this listing also changes state: the record's sorting mode becomes "holiday",
    // whatever it was before.
    game::set(t, me, gamelib::members::UserData::furniSorting, game::textAtom(t, "holiday"));
    const Atom type = p_type ? p_type->toAtom() : kNullAtom;
    // A surface in use has 0 available, so the stock test further down would hide it. This flag
    // lifts that test for the two surface types.
    const bool surfaces
        = save_furniture::isText(t, type, "wallpaper") || save_furniture::isText(t, type, "flooring");
    const Atom catalogue = save_furniture::moduleField(self, gamelib::members::GameModule::gameData);
    ArrayObject* themes
        = game::listOf(game::get(t, catalogue, gamelib::members::GameData::themeTagsPerMonth));
    std::array<ArrayObject*, save_furniture::kThemeBins> bins {};
    for (ArrayObject*& bin : bins)
        bin = arrayClassOf(t)->newArray();
    ArrayObject* inventory = slots.furniInventory();
    // addCopy pushes new entries at the end, so walking backwards puts the newest first in each
    // bin. Another copy of a piece already owned doesn't move its entry.
    for (double i = game::lengthOf(inventory) - 1; i >= 0; --i) {
        ArrayObject* entry = game::listOf(game::cellOf(t, inventory, i));
        if (!(save_furniture::count(t, entry, save_furniture::kAvailable) > 0) && !surfaces)
            continue;
        const Atom tag = game::cellOf(t, entry, 0);
        const Atom record = game::call(t, catalogue, gamelib::members::GameData::getFurniFromTag,
            { t->core()->atomToString(tag)->toAtom() });
        // Tags the catalogue doesn't know, and pieces of another type, are left out of the listing
        // but stay in the inventory.
        if (atomIsNullOrUndefined(record)
            || !save_furniture::sameValue(t, game::get(t, record, "type"), type))
            continue;
        // The position of the theme in themeTagsPerMonth is used directly as the month number, so
        // the order of that list matters. A theme not found there, or one past the last bin, falls
        // into bin 0.
        const double bin = game::positionOf(t, themes, game::get(t, record, gamelib::members::any::theme));
        bins[bin > 0 && bin < double(save_furniture::kThemeBins) ? size_t(bin) : 0]->push(tag);
    }
    // A holiday month of 0 stands for no current holiday. The month after the present one is taken
    // instead, and December wraps round: 12 + 1 is 13, which becomes 1.
    double start = t->core()->atomToNumber(game::call(t, me, gamelib::members::UserData::getHolidayMonth));
    if (start == 0) {
        start = t->core()->atomToNumber(game::call(t, me, gamelib::members::UserData::getMonth)) + 1;
        if (start > 12)
            start = 1;
    }
    ArrayObject* listing = arrayClassOf(t)->newArray();
    // The range check keeps a month outside 0 to 12, or one that is not a number, from being used
    // as an index.
    const size_t first = start >= 0 && start < double(save_furniture::kThemeBins) ? size_t(start) : 0;
    for (size_t k = 0; k < save_furniture::kThemeBins; ++k) {
        // The walk covers each bin once and wraps at the end. Starting from 10, the order is 10,
        // 11, 12, 0, 1 and so on up to 9, so pieces of no holiday come right after December's.
        ArrayObject* bin = bins[(first + k) % save_furniture::kThemeBins];
        for (uint32_t j = 0; j < bin->getLength(); ++j)
            listing->push(bin->getUintProperty(j));
    }
    return listing;
}

bool UserData_placeFurniInLobby(ScriptObject* self, String* p_tag, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom tag = p_tag ? p_tag->toAtom() : kNullAtom;
    ArrayObject* entry = save_furniture::entryOf(self, tag);
    // Written as "not greater than 0" so that a count that is not a number is refused as well.
    if (!entry || !(save_furniture::count(t, entry, save_furniture::kAvailable) > 0))
        return false;
    // One copy moves from available to placed, so their sum stays the same. An entry with 2 and 1
    // becomes 1 and 2.
    save_furniture::setCount(t, entry, save_furniture::kAvailable,
        save_furniture::count(t, entry, save_furniture::kAvailable) - 1);
    save_furniture::setCount(
        t, entry, save_furniture::kPlaced, save_furniture::count(t, entry, save_furniture::kPlaced) + 1);
    // The tag and both coordinates are stored because removeFurniFromLobby finds a placement by
    // comparing all three. Nothing is saved here.
    save_furniture::Access(self).lobbyPlacement()->push(
        game::construct(t, "Array", { tag, game::number(t, p_x), game::number(t, p_y) }));
    return true;
}

// Every placement of the tag at that tile goes; true when one was taken
// back into the inventory.
bool UserData_removeFurniFromLobby(ScriptObject* self, String* p_tag, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom tag = p_tag ? p_tag->toAtom() : kNullAtom;
    ArrayObject* placements = save_furniture::Access(self).lobbyPlacement();
    bool credited = false;
    // Going from the last placement to the first keeps the index right after removeAt, which
    // shifts only the later ones. Forwards, the placement after a removed one would be skipped.
    for (double i = game::lengthOf(placements) - 1; i >= 0; --i) {
        ArrayObject* placement = game::listOf(game::cellOf(t, placements, i));
        if (!save_furniture::sameValue(t, game::cellOf(t, placement, 0), tag)
            || !save_furniture::sameSpot(t, game::cellOf(t, placement, 1), p_x)
            || !save_furniture::sameSpot(t, game::cellOf(t, placement, 2), p_y))
            continue;
        placements->removeAt(int32_t(i));
        // Each placement removed gives back one copy, so two on the same tile return two. If the
        // tag has no entry, the placement still goes but nothing is credited, and the result stays
        // false.
        if (ArrayObject* entry = save_furniture::entryOf(self, tag)) {
            save_furniture::setCount(t, entry, save_furniture::kAvailable,
                save_furniture::count(t, entry, save_furniture::kAvailable) + 1);
            save_furniture::setCount(t, entry, save_furniture::kPlaced,
                save_furniture::count(t, entry, save_furniture::kPlaced) - 1);
            credited = true;
        }
    }
    return credited;
}

bool UserData_placeWallpaperInLobby(ScriptObject* self, String* p_tag, double p_n, MethodEnv* env)
{
    // p_n has to be the number within p_tag, since the next swap rebuilds the tag of the surface
    // in use from the number stored. The same holds for flooring below.
    return save_furniture::swapSurface(self, env, "wall", p_tag, p_n, &save_furniture::Access::lobbyWallpaper,
        &save_furniture::Access::setLobbyWallpaper);
}

bool UserData_placeFlooringInLobby(ScriptObject* self, String* p_tag, double p_n, MethodEnv* env)
{
    return save_furniture::swapSurface(self, env, "floor", p_tag, p_n, &save_furniture::Access::lobbyFlooring,
        &save_furniture::Access::setLobbyFlooring);
}

} // namespace tvmplus
