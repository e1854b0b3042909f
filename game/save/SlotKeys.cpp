// game/save/SlotKeys.cpp
#include "game/save/SlotKeys.h"
#include "gen/game/GameMembers.h"

#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/ArrayCopies.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <iterator>

namespace tvmplus::game {

namespace {

using enum SlotValue;

// Ties each key of a save slot's data object to the source of its value and copies the record's
// state into that object. A full save walks the table row by row; a part save walks one of three
// name lists and looks each name up in the same table, so both get a key's value from slotValue.
// Rows with an empty field name take their value from an object reached through the record's
// gameObj, which must be set before such a key is written. Later changes to a copied list stay out
// of the data object until the next write.
constexpr SlotKey kSlotKeys[] = {
    { "day", gamelib::members::UserData::currentDay, Field, true },
    { "rank", gamelib::members::UserData::myRank, Field, true },
    { "tips", gamelib::members::UserData::totalTips, Field, true },
    { "tickets", gamelib::members::UserData::totalTickets, Field, true },
    { "score", gamelib::members::UserData::totalScore, Field, true },
    { "allmoney", gamelib::members::UserData::totalMoneyEarned, Field, true },
    { "alltickets", gamelib::members::UserData::totalTicketsEarned, Field, true },
    { "lastmonth", gamelib::members::UserData::lastMonthSeen, Field, true },
    { "lastwatchedad", gamelib::members::UserData::lastWatchedAd, Field, true },
    { "couponcustomer", gamelib::members::UserData::couponCustomer, Field, true },
    { "couponday", gamelib::members::UserData::couponDay, Field, true },
    { "playername", gamelib::members::UserData::myName, Field, true },
    { "character", gamelib::members::UserData::whichCharacter, Field, false },
    { "workerdata", "", Worker, true },
    { "waiterdata", "", Waiter, true },
    { "waiter", gamelib::members::UserData::whichWaiter, Field, true },
    { "waitername", gamelib::members::UserData::waiterName, Field, true },
    { "didcreatewaiter", gamelib::members::UserData::didCreateWaiter, Field, true },
    { "unlocked", gamelib::members::UserData::customersUnlocked, Copy, true },
    { "stars", gamelib::members::UserData::customerStars, Copy, true },
    { "seals", gamelib::members::UserData::customerSeals, Copy, true },
    { "visits", gamelib::members::UserData::customerVisits, Copy, true },
    { "first", gamelib::members::UserData::customerFirstVisit, Copy, true },
    { "outfits", gamelib::members::UserData::customerSecondOutfits, Copy, true },
    { "wearing", gamelib::members::UserData::customerWearing, Copy, true },
    { "bonuses", gamelib::members::UserData::bonusUpgrades, Copy, true },
    { "ribbon", gamelib::members::UserData::lastRibbon, Field, true },
    { "numnapkins", gamelib::members::UserData::numNapkins, Field, true },
    { "coupons", gamelib::members::UserData::numCoupons, Field, true },
    { "inventory", gamelib::members::UserData::furniInventory, DeepCopy, true },
    { "lobby", gamelib::members::UserData::lobbyPlacement, DeepCopy, true },
    { "wallpaper", gamelib::members::UserData::lobbyWallpaper, Field, true },
    { "flooring", gamelib::members::UserData::lobbyFlooring, Field, true },
    { "lobbytrim", gamelib::members::UserData::lobbyTrim, Field, true },
    { "lobbytop", gamelib::members::UserData::lobbyTop, Field, true },
    { "furnisorting", gamelib::members::UserData::furniSorting, Field, true },
    { "clothinginventory", gamelib::members::UserData::clothingInventory, Copy, true },
    { "hasnewclothing", gamelib::members::UserData::hasNewClothing, Field, true },
    { "hasnewclothingtypes", gamelib::members::UserData::hasNewClothingTypes, Copy, true },
    { "hasnewfurni", gamelib::members::UserData::hasNewFurni, Field, true },
    { "toppings", gamelib::members::UserData::toppingsUnlocked, Copy, true },
    { "toppingsrevealed", gamelib::members::UserData::toppingsRevealed, Copy, true },
    { "medalsEarned", gamelib::members::UserData::medalsEarned, Copy, true },
    { "medalProgress", "", MedalProgress, true },
    { "medalsViewed", gamelib::members::UserData::medalsViewed, Copy, true },
    { "minigamesPlayed", gamelib::members::UserData::minigamesPlayed, Copy, true },
    { "minigamePrizes", gamelib::members::UserData::minigamePrizes, Copy, true },
    { "version", gamelib::members::UserData::saveSlotVersion, Field, true },
    { "continuedgame", gamelib::members::UserData::hasContinuedGame, Field, true },
    { "visitedshop", gamelib::members::UserData::hasVisitedUpgradeShop, Field, true },
    { "visitedbadges", gamelib::members::UserData::hasVisitedBadgesScreen, Field, true },
    { "visitedlobby", gamelib::members::UserData::hasVisitedLobbyEditor, Field, true },
    { "placedfurni", gamelib::members::UserData::hasPlacedFurniture, Field, true },
    { "shownparade", gamelib::members::UserData::didShowParade, Field, true },
    { "floatsparade", gamelib::members::UserData::seenFloatsInParade, Field, true },
    { "clicktwitter", gamelib::members::UserData::didClickTwitter, Field, true },
    { "clickfacebook", gamelib::members::UserData::didClickFacebook, Field, true },
    { "trainingflags", gamelib::members::UserData::trainingFlags, Copy, true },
    { "specialsOwned", gamelib::members::UserData::specialsOwned, Copy, true },
    { "specialsViewed", gamelib::members::UserData::specialsViewed, Copy, true },
    { "specialsServed", gamelib::members::UserData::specialsServed, Copy, true },
    { "specialFromCustomer", gamelib::members::UserData::specialFromCustomer, Copy, true },
    { "specialStars", gamelib::members::UserData::specialStars, Copy, true },
    { "currentSpecial", gamelib::members::UserData::currentSpecial, Field, true },
    { "lastDaySpecialEarned", gamelib::members::UserData::lastDaySpecialEarned, Field, true },
    { "showSpecialSign", gamelib::members::UserData::showSpecialSign, Field, true },
};

// Names must match a table key letter for letter, case included: "medalsEarned" and "furnisorting"
// follow different styles, and a misspelt one would drop out of the part save without an error.
constexpr std::string_view kLobbyKeys[]
    = { "inventory", "lobby", "wallpaper", "flooring", "lobbytrim", "lobbytop", "furnisorting", "hasnewfurni",
          "medalsEarned", "medalProgress", "medalsViewed", "visitedlobby", "placedfurni", "trainingflags" };
// The day a special was last earned is the full save's alone.
constexpr std::string_view kSpecialKeys[] = { "specialsOwned", "specialsViewed", "specialsServed",
    "specialFromCustomer", "specialStars", "currentSpecial", "showSpecialSign" };
// The "character" key stands in none of the three lists and is barred from the full save, so its
// row is used only by a caller that names it or walks slotKeys itself.
constexpr std::string_view kCharacterKeys[] = { "workerdata", "waiterdata", "waiter", "waitername",
    "didcreatewaiter", "playername", "hasnewclothing", "hasnewclothingtypes" };

ArrayObject* arrayOf(Atom value)
{
    // A failed cast gives null, which slotValue takes to mean that there is no list to copy.
    return dynamic_cast<ArrayObject*>(objectOf(value));
}

// A module's member, which the game module holds from start-up.
Atom moduleMember(Toplevel* t, ScriptObject* userData, std::string_view member)
{
    // Both steps are looked up by name on each call and nothing is kept, so a replaced member is
    // picked up by the next save.
    return get(t, get(t, userData->toAtom(), gamelib::members::UserData::gameObj), member);
}

} // namespace

std::span<const SlotKey> slotKeys()
{
    // The span views a constant table with static storage, so it and pointers to its entries stay
    // valid for the whole run.
    return kSlotKeys;
}

std::span<const std::string_view> lobbyKeys()
{
    return kLobbyKeys;
}

std::span<const std::string_view> specialKeys()
{
    return kSpecialKeys;
}

std::span<const std::string_view> characterKeys()
{
    return kCharacterKeys;
}

const SlotKey* findSlotKey(std::string_view key)
{
    // A linear, case-sensitive search in which the first match wins, so a second row with the same
    // key would be reached by the full save but not by the part writers.
    for (const SlotKey& entry : kSlotKeys)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// A list field that holds no list (never the case after construction) is
// written as it stands rather than stopping the save.
Atom slotValue(ScriptObject* userData, const SlotKey& key)
{
    Toplevel* t = userData->toplevel();
    // The module cases and Field return at once; only Copy and DeepCopy leave the switch and share
    // the list handling below it.
    switch (key.value) {
    case Worker:
        return call(t, moduleMember(t, userData, gamelib::members::any::workerData),
            gamelib::members::WorkerData::getDataToSave);
    case Waiter:
        // The same method name is called as for the worker, on another object, so a change to
        // getDataToSave touches both keys.
        return call(t, moduleMember(t, userData, gamelib::members::GameModule::waiterData),
            gamelib::members::WorkerData::getDataToSave);
    case MedalProgress:
        // The array goes into the save as the manager returns it; no copy is made here.
        return call(t, moduleMember(t, userData, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::getMedalProgressArray);
    case Field:
        // Nothing is copied, which suits numbers, flags and text; a field that holds a list needs
        // Copy or DeepCopy, or the record and the data object would refer to one array.
        return get(t, userData->toAtom(), key.field);
    case Copy:
    case DeepCopy:
        break;
    }
    const Atom field = get(t, userData->toAtom(), key.field);
    ArrayObject* list = arrayOf(field);
    if (!list)
        return field;
    // "unlocked" is a flat list, so copying its elements is enough. "inventory" holds arrays, and
    // a plain copy would still share the inner ones with the record, so a later edit there would
    // show through in the data object.
    return (key.value == Copy ? copyArray(t, list) : copyNestedArrays(t, list))->toAtom();
}

void writeSlotKeys(ScriptObject* userData, Atom data, std::span<const std::string_view> keys)
{
    Toplevel* t = userData->toplevel();
    // Keys that are not named keep what the data object already holds: a lobby save writes
    // "inventory" first and "trainingflags" last and leaves "day" alone. A name without a row is
    // passed over.
    for (const std::string_view key : keys)
        if (const SlotKey* entry = findSlotKey(key))
            set(t, data, entry->key, slotValue(userData, *entry));
}

void writeFullSave(ScriptObject* userData, Atom data)
{
    Toplevel* t = userData->toplevel();
    // Rows without the fullSave mark are skipped, not cleared, so a "character" value already in
    // the data object survives. Only properties are set here; no flush is asked for.
    for (const SlotKey& entry : kSlotKeys)
        if (entry.fullSave)
            set(t, data, entry.key, slotValue(userData, entry));
}

} // namespace tvmplus::game
