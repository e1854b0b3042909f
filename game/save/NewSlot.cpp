// game/save/NewSlot.cpp: a new game in a slot: the record's starting values,
// the worker's look and starting clothing, the starting customers,
// toppings and specials, written into the slot in the new slot's own key
// order and flushed. Also the parts a new slot and a load share: the
// specials' starting lists, the new-clothing flags and today's counters.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/SaveCells.h"
#include "game/save/SlotFiles.h"
#include "game/save/SlotKeys.h"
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

#include <string>
#include <string_view>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

// The new slot's keys in the order it writes them; a constant marks a key
// written as that value rather than from its field.
enum class Written { Field, False, Zero };
struct NewSlotKey {
    std::string_view key;
    Written written;
};
constexpr NewSlotKey kNewSlotKeys[] = { { "playername", Written::Field }, { "rank", Written::Field },
    { "day", Written::Field }, { "score", Written::Field }, { "tips", Written::Field },
    { "tickets", Written::Field }, { "coupons", Written::Field }, { "allmoney", Written::Field },
    { "alltickets", Written::Field }, { "character", Written::Field }, { "continuedgame", Written::False },
    { "visitedshop", Written::False }, { "visitedbadges", Written::False }, { "shownparade", Written::False },
    { "floatsparade", Written::Zero }, { "clicktwitter", Written::False },
    { "clickfacebook", Written::False }, { "lastmonth", Written::Field }, { "numnapkins", Written::Field },
    { "couponcustomer", Written::Field }, { "couponday", Written::Field },
    { "lastwatchedad", Written::Field }, { "hasnewfurni", Written::False },
    { "hasnewclothing", Written::Field }, { "hasnewclothingtypes", Written::Field },
    { "workerdata", Written::Field }, { "waiterdata", Written::Field }, { "waiter", Written::Field },
    { "waitername", Written::Field }, { "didcreatewaiter", Written::False }, { "unlocked", Written::Field },
    { "stars", Written::Field }, { "seals", Written::Field }, { "visits", Written::Field },
    { "first", Written::Field }, { "outfits", Written::Field }, { "wearing", Written::Field },
    { "toppings", Written::Field }, { "toppingsrevealed", Written::Field }, { "bonuses", Written::Field },
    { "ribbon", Written::Field }, { "inventory", Written::Field }, { "lobby", Written::Field },
    { "wallpaper", Written::Field }, { "flooring", Written::Field }, { "lobbytrim", Written::Field },
    { "lobbytop", Written::Field }, { "furnisorting", Written::Field },
    { "clothinginventory", Written::Field }, { "medalsEarned", Written::Field },
    { "medalProgress", Written::Field }, { "medalsViewed", Written::Field },
    { "minigamesPlayed", Written::Field }, { "minigamePrizes", Written::Field },
    { "trainingflags", Written::Field }, { "specialsOwned", Written::Field },
    { "specialsViewed", Written::Field }, { "specialsServed", Written::Field },
    { "specialFromCustomer", Written::Field }, { "specialStars", Written::Field },
    { "currentSpecial", Written::Field }, { "lastDaySpecialEarned", Written::Field },
    { "showSpecialSign", Written::Field } };

constexpr double kNewSlotMinigames[] = { 0, 0, 0, 0, 0, 0, 0 };
constexpr std::string_view kPremadeMale = "zorev";
constexpr std::string_view kPremadeFemale = "zaro";
constexpr std::string_view kMaleTypes[] = { "shirt", "pants", "acca", "shoes" };
constexpr std::string_view kFemaleTypes[] = { "hat", "shirt", "pants", "shoes", "accb", "accc" };

std::string utf8Of(String* value)
{
    if (!value)
        return std::string();
    const StringUtf8Copy copy(value);
    return copy.c_str();
}

bool isBlankName(String* name)
{
    if (!name)
        return false;
    const std::string text = utf8Of(name);
    return text.empty() || text == " " || text == "  ";
}

Atom moduleField(ScriptObject* self, std::string_view field)
{
    Toplevel* t = self->toplevel();
    return get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj), field);
}

Atom workerClass(Toplevel* t, std::string_view constant)
{
    return get(t, definition(t, "verodIred.data.WorkerData"), constant);
}

ArrayObject* emptyList(Toplevel* t)
{
    return arrayClassOf(t)->newArray();
}

Atom furnitureEntry(Toplevel* t, std::string_view tag)
{
    return construct(
        t, "Array", { textAtom(t, tag), intToAtom(0), intToAtom(1), intToAtom(1), intToAtom(0) });
}

// The premade looks are the worker's own; a custom worker keeps
// the look its screen gave it, and its face accessory joins its clothing.
Atom startingClothing(BodyScope& s, ScriptObject* self, const std::string& character)
{
    Toplevel* t = self->toplevel();
    const Atom worker = moduleField(self, gamelib::members::GameModule::workerData);
    const Atom clothing = moduleField(self, gamelib::members::GameModule::clothingData);
    if (character == kPremadeMale) {
        call(t, worker, gamelib::members::WorkerData::setupPremadeMale);
        return call(t, clothing, gamelib::members::ClothingData::getSKUsForInventory,
            { textAtom(t, kPremadeMale), workerClass(t, gamelib::members::WorkerData::GENDER_MALE),
                kFalseAtom, kNullAtom });
    }
    if (character == kPremadeFemale) {
        call(t, worker, gamelib::members::WorkerData::setupPremadeFemale);
        return call(t, clothing, gamelib::members::ClothingData::getSKUsForInventory,
            { textAtom(t, kPremadeFemale), workerClass(t, gamelib::members::WorkerData::GENDER_FEMALE),
                kFalseAtom, kNullAtom });
    }
    return call(t, clothing, gamelib::members::ClothingData::getSKUsForInventory,
        { textAtom(t, "custom"), get(t, worker, gamelib::members::WorkerData::gender), kFalseAtom,
            get(t, worker, gamelib::members::WorkerData::accd) });
}

void writeNewSlot(ScriptObject* self, Atom data)
{
    Toplevel* t = self->toplevel();
    for (const NewSlotKey& entry : kNewSlotKeys) {
        Atom value = kFalseAtom;
        if (entry.written == Written::Zero) {
            value = intToAtom(0);
        } else if (entry.written == Written::Field) {
            const SlotKey* key = findSlotKey(entry.key);
            value = slotValue(self, *key);
        }
        set(t, data, entry.key, value);
    }
}

} // namespace

void UserData_createNewSlot(
    ScriptObject* self, double p_slot, String* p_name, String* p_character, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Access slots(self);
    const std::string character = utf8Of(p_character);
    const Atom badges = moduleField(self, gamelib::members::GameModule::challengeManager);
    if (!atomIsNullOrUndefined(badges))
        game::call(t, badges, gamelib::members::ChallengeManager::resetAllTallies);
    // A blank name becomes the premade character's.
    String* name = p_name;
    if (isBlankName(name))
        name = text(t, character == kPremadeMale ? "Vidur Vediru" : "Zevivu");
    // The slot is opened here, not only when it is written, so that
    // whatever saves before then (a code word's prizes) saves into it and
    // not into the slot open before.
    slots.setWhichSlot(p_slot);
    set(t, me, gamelib::members::UserData::so, openSaveSlot(self, p_slot));
    logDebug(t, text(t, "Create New Slot: " + numberText(p_slot)));
    // The figures start afresh.
    slots.setMyRank(1);
    slots.setTotalScore(0);
    slots.setTotalTips(0);
    slots.setTotalTickets(0);
    slots.setTotalMoneyEarned(0);
    slots.setTotalTicketsEarned(0);
    slots.setCurrentDay(1);
    slots.setLastRankLimit(0);
    set(t, me, gamelib::members::UserData::myName, name ? name->toAtom() : kNullAtom);
    set(t, me, gamelib::members::UserData::whichCharacter, p_character ? p_character->toAtom() : kNullAtom);
    slots.setHasNewClothing(true);
    slots.setLastMonthSeen(0);
    slots.setLastWatchedAd(0);
    slots.setCouponCustomer(-1);
    slots.setCouponDay(0);
    slots.setNumCoupons(0);
    call(t, me, gamelib::members::UserData::setNewClothingFlags,
        { p_character ? p_character->toAtom() : kNullAtom, kFalseAtom });
    // No worker made yet; the default waiter.
    slots.setDidCreateWaiter(false);
    set(t, me, gamelib::members::UserData::whichWaiter, textAtom(t, "custom"));
    set(t, me, gamelib::members::UserData::waiterName, textAtom(t, "Waiter"));
    slots.setHasNewFurni(false);
    slots.setHasContinuedGame(false);
    slots.setHasVisitedUpgradeShop(false);
    slots.setHasVisitedLobbyEditor(false);
    slots.setHasPlacedFurniture(false);
    slots.setHasVisitedBadgesScreen(false);
    slots.setDidShowParade(false);
    slots.setDidClickTwitter(false);
    slots.setSeenFloatsInParade(0);
    slots.setDidClickFacebook(false);
    slots.setLastRibbon(0);
    slots.setNumNapkins(0);
    // The lists start empty.
    slots.setBonusUpgrades(emptyList(t));
    slots.setFurniInventory(emptyList(t));
    slots.setClothingInventory(emptyList(t));
    slots.setLobbyPlacement(emptyList(t));
    slots.setMedalsEarned(emptyList(t));
    slots.setMedalProgress(emptyList(t));
    slots.setMedalsViewed(emptyList(t));
    slots.setTrainingFlags(emptyList(t));
    set(t, me, gamelib::members::UserData::furniSorting, textAtom(t, "newest"));
    slots.setLobbyTrim(slots.defaultLobbyTrim());
    slots.setLobbyTop(slots.defaultLobbyTop());
    slots.setMinigamesPlayed(numbers(t, kNewSlotMinigames));
    slots.setMinigamePrizes(numbers(t, kNewSlotMinigames));
    slots.setLastDaySpecialEarned(0);
    slots.setShowSpecialSign(1);
    slots.setCurrentSpecial(-1);
    for (double i = 0; i <= slots.totalBonuses(); ++i)
        slots.bonusUpgrades()->push(intToAtom(0));
    // The character's starting clothes.
    ArrayObject* clothing = listOf(startingClothing(s, self, character));
    slots.setClothingInventory(clothing ? clothing : emptyList(t));
    call(t, moduleField(self, gamelib::members::GameModule::waiterData),
        gamelib::members::WorkerData::setupDefaults);
    // The starting wall and floor.
    slots.furniInventory()->push(furnitureEntry(t, "wall1"));
    slots.furniInventory()->push(furnitureEntry(t, "floor1"));
    slots.setLobbyFlooring(1);
    slots.setLobbyWallpaper(1);
    // The default customers, toppings and specials, and the cheat names.
    call(t, me, gamelib::members::UserData::setupDefaultCustomerData);
    call(t, me, gamelib::members::UserData::setupDefaultToppingData);
    call(t, me, gamelib::members::UserData::setupDefaultSpecialData);
    call(t, me, gamelib::members::UserData::checkForCheats, { name ? name->toAtom() : kNullAtom });
    set(t, me, gamelib::members::UserData::so, openSaveSlot(self, p_slot));
    writeNewSlot(self, get(t, get(t, me, gamelib::members::UserData::so), "data"));
    // Written to disk; today's scores start at zero.
    call(t, me, gamelib::members::UserData::flushSaveSlot);
    call(t, me, gamelib::members::UserData::clearScoresForToday);
}

void UserData_setupDefaultSpecialData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Access slots(self);
    ArrayObject* lists[] = { emptyList(t), emptyList(t), emptyList(t), emptyList(t), emptyList(t) };
    slots.setSpecialsOwned(lists[0]);
    slots.setSpecialsViewed(lists[1]);
    slots.setSpecialsServed(lists[2]);
    slots.setSpecialFromCustomer(lists[3]);
    slots.setSpecialStars(lists[4]);
    const double specials = lengthOf(listOf(get(
        t, moduleField(self, gamelib::members::GameModule::gameData), gamelib::members::GameData::specials)));
    for (double i = 0; i < specials; ++i)
        for (ArrayObject* list : lists)
            list->push(intToAtom(0));
}

void UserData_addNewClothingFlag(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* types = Access(self).hasNewClothingTypes();
    const Atom type = p_type ? p_type->toAtom() : kNullAtom;
    if (types && positionOf(t, types, type) == -1)
        types->push(type);
}

void UserData_setNewClothingFlags(ScriptObject* self, String* p_who, bool p_forWaiter, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const std::string who = utf8Of(p_who);
    logDebug(t, text(t, "Set new clothing flags: " + (p_who ? who : std::string("null"))));
    if (!p_forWaiter)
        Access(self).setHasNewClothingTypes(emptyList(t));
    const auto flag = [&](std::string_view type) {
        call(t, me, gamelib::members::UserData::addNewClothingFlag, { textAtom(t, type) });
    };
    if (p_who && who == kPremadeMale) {
        for (std::string_view type : kMaleTypes)
            flag(type);
    } else if (p_who && who == kPremadeFemale) {
        for (std::string_view type : kFemaleTypes)
            flag(type);
    } else {
        const Atom outfit = moduleField(self,
            p_forWaiter ? gamelib::members::GameModule::waiterData
                        : gamelib::members::GameModule::workerData);
        const Atom face = get(t, outfit, gamelib::members::WorkerData::accd);
        if (!atomIsNullOrUndefined(face) && t->core()->atomToBoolean(face))
            flag("accd");
    }
}

void UserData_clearScoresForToday(ScriptObject* self, MethodEnv*)
{
    Access slots(self);
    slots.setTodayMeterTopping(0);
    slots.setTodayBuildScore(0);
    slots.setTodayGrillScore(0);
    slots.setTodayDoughScore(0);
    slots.setTodayWaitScore(0);
    slots.setTodayScore(0);
    slots.setTodayTips(0);
    slots.setTodayTickets(0);
    slots.setTodayNaturalTickets(0);
    slots.setTodayCustomers(0);
}

} // namespace tvmplus
