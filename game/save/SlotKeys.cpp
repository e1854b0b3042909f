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

constexpr SlotKey kSlotKeys[] = {
    { "day", "currentDay", Field, true },
    { "rank", "myRank", Field, true },
    { "tips", "totalTips", Field, true },
    { "tickets", "totalTickets", Field, true },
    { "score", "totalScore", Field, true },
    { "allmoney", "totalMoneyEarned", Field, true },
    { "alltickets", "totalTicketsEarned", Field, true },
    { "lastmonth", "lastMonthSeen", Field, true },
    { "lastwatchedad", "lastWatchedAd", Field, true },
    { "couponcustomer", "couponCustomer", Field, true },
    { "couponday", "couponDay", Field, true },
    { "playername", "myName", Field, true },
    { "character", "whichCharacter", Field, false },
    { "workerdata", "", Worker, true },
    { "waiterdata", "", Waiter, true },
    { "waiter", "whichWaiter", Field, true },
    { "waitername", "waiterName", Field, true },
    { "didcreatewaiter", "didCreateWaiter", Field, true },
    { "unlocked", "customersUnlocked", Copy, true },
    { "stars", "customerStars", Copy, true },
    { "seals", "customerSeals", Copy, true },
    { "visits", "customerVisits", Copy, true },
    { "first", "customerFirstVisit", Copy, true },
    { "outfits", "customerSecondOutfits", Copy, true },
    { "wearing", "customerWearing", Copy, true },
    { "bonuses", "bonusUpgrades", Copy, true },
    { "ribbon", "lastRibbon", Field, true },
    { "numnapkins", "numNapkins", Field, true },
    { "coupons", "numCoupons", Field, true },
    { "inventory", "furniInventory", DeepCopy, true },
    { "lobby", "lobbyPlacement", DeepCopy, true },
    { "wallpaper", "lobbyWallpaper", Field, true },
    { "flooring", "lobbyFlooring", Field, true },
    { "lobbytrim", "lobbyTrim", Field, true },
    { "lobbytop", "lobbyTop", Field, true },
    { "furnisorting", "furniSorting", Field, true },
    { "clothinginventory", "clothingInventory", Copy, true },
    { "hasnewclothing", "hasNewClothing", Field, true },
    { "hasnewclothingtypes", "hasNewClothingTypes", Copy, true },
    { "hasnewfurni", "hasNewFurni", Field, true },
    { "toppings", "toppingsUnlocked", Copy, true },
    { "toppingsrevealed", "toppingsRevealed", Copy, true },
    { "medalsEarned", "medalsEarned", Copy, true },
    { "medalProgress", "", MedalProgress, true },
    { "medalsViewed", "medalsViewed", Copy, true },
    { "minigamesPlayed", "minigamesPlayed", Copy, true },
    { "minigamePrizes", "minigamePrizes", Copy, true },
    { "version", "saveSlotVersion", Field, true },
    { "continuedgame", "hasContinuedGame", Field, true },
    { "visitedshop", "hasVisitedUpgradeShop", Field, true },
    { "visitedbadges", "hasVisitedBadgesScreen", Field, true },
    { "visitedlobby", "hasVisitedLobbyEditor", Field, true },
    { "placedfurni", "hasPlacedFurniture", Field, true },
    { "shownparade", "didShowParade", Field, true },
    { "floatsparade", "seenFloatsInParade", Field, true },
    { "clicktwitter", "didClickTwitter", Field, true },
    { "clickfacebook", "didClickFacebook", Field, true },
    { "trainingflags", "trainingFlags", Copy, true },
    { "specialsOwned", "specialsOwned", Copy, true },
    { "specialsViewed", "specialsViewed", Copy, true },
    { "specialsServed", "specialsServed", Copy, true },
    { "specialFromCustomer", "specialFromCustomer", Copy, true },
    { "specialStars", "specialStars", Copy, true },
    { "currentSpecial", "currentSpecial", Field, true },
    { "lastDaySpecialEarned", "lastDaySpecialEarned", Field, true },
    { "showSpecialSign", "showSpecialSign", Field, true },
};

constexpr std::string_view kLobbyKeys[]
    = { "inventory", "lobby", "wallpaper", "flooring", "lobbytrim", "lobbytop", "furnisorting", "hasnewfurni",
          "medalsEarned", "medalProgress", "medalsViewed", "visitedlobby", "placedfurni", "trainingflags" };
// The day a special was last earned is the full save's alone.
constexpr std::string_view kSpecialKeys[] = { "specialsOwned", "specialsViewed", "specialsServed",
    "specialFromCustomer", "specialStars", "currentSpecial", "showSpecialSign" };
constexpr std::string_view kCharacterKeys[] = { "workerdata", "waiterdata", "waiter", "waitername",
    "didcreatewaiter", "playername", "hasnewclothing", "hasnewclothingtypes" };

ArrayObject* arrayOf(Atom value)
{
    return dynamic_cast<ArrayObject*>(objectOf(value));
}

// A module's member, which the game module holds from start-up.
Atom moduleMember(Toplevel* t, ScriptObject* userData, std::string_view member)
{
    return get(t, get(t, userData->toAtom(), gamelib::members::UserData::gameObj), member);
}

} // namespace

std::span<const SlotKey> slotKeys()
{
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
    switch (key.value) {
    case Worker:
        return call(t, moduleMember(t, userData, gamelib::members::any::workerData),
            gamelib::members::WorkerData::getDataToSave);
    case Waiter:
        return call(t, moduleMember(t, userData, gamelib::members::GameModule::waiterData),
            gamelib::members::WorkerData::getDataToSave);
    case MedalProgress:
        return call(t, moduleMember(t, userData, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::getMedalProgressArray);
    case Field:
        return get(t, userData->toAtom(), key.field);
    case Copy:
    case DeepCopy:
        break;
    }
    const Atom field = get(t, userData->toAtom(), key.field);
    ArrayObject* list = arrayOf(field);
    if (!list)
        return field;
    return (key.value == Copy ? copyArray(t, list) : copyNestedArrays(t, list))->toAtom();
}

void writeSlotKeys(ScriptObject* userData, Atom data, std::span<const std::string_view> keys)
{
    Toplevel* t = userData->toplevel();
    for (const std::string_view key : keys)
        if (const SlotKey* entry = findSlotKey(key))
            set(t, data, entry->key, slotValue(userData, *entry));
}

void writeFullSave(ScriptObject* userData, Atom data)
{
    Toplevel* t = userData->toplevel();
    for (const SlotKey& entry : kSlotKeys)
        if (entry.fullSave)
            set(t, data, entry.key, slotValue(userData, entry));
}

} // namespace tvmplus::game
