// game/save/LoadSlot.cpp: an existing slot read back into the record, key by
// key in the load's order (a default may depend on an earlier key), each by
// its rule; a slot without a rank is created afresh in its place. Whatever
// the file holds, a list field only ever takes a list: a value of another
// kind reads as absent.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/ArrayCopies.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "game/save/RegistryLookups.h"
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

enum class Rule {
    AsStored, // converted as it stands, no test
    NumberOr, // truthy, else the number
    TextOr, // truthy, else the text
    FalseOr, // truthy, else false
    FieldOr, // truthy, else the named field's value
    List, // a copy, else an empty list
    DeepList, // a deep copy, else an empty list
    ListOrKeep, // a copy, else the field as it was
    Own, // a rule of its own (readOwnKey)
};

struct LoadKey {
    std::string_view key;
    Rule rule;
    double number = 0;
    std::string_view text = {};
};

constexpr LoadKey kLoadKeys[] = {
    { "rank", Rule::AsStored },
    { "score", Rule::AsStored },
    { "tips", Rule::AsStored },
    { "day", Rule::AsStored },
    { "playername", Rule::AsStored },
    { "lastwatchedad", Rule::NumberOr, 0 },
    { "couponcustomer", Rule::NumberOr, -1 },
    { "couponday", Rule::NumberOr, 0 },
    { "allmoney", Rule::FieldOr, 0, gamelib::members::UserData::totalTips },
    { "character", Rule::TextOr, 0, "zorev" },
    { "waiter", Rule::TextOr, 0, "custom" },
    { "waitername", Rule::TextOr, 0, "Waiter" },
    { "didcreatewaiter", Rule::FalseOr },
    { "coupons", Rule::NumberOr, 0 },
    { "bonuses", Rule::Own },
    { "inventory", Rule::DeepList },
    { "furnisorting", Rule::TextOr, 0, "newest" },
    { "lobby", Rule::DeepList },
    { "wallpaper", Rule::NumberOr, 1 },
    { "flooring", Rule::NumberOr, 1 },
    { "lobbytrim", Rule::FieldOr, 0, gamelib::members::UserData::defaultLobbyTrim },
    { "lobbytop", Rule::FieldOr, 0, gamelib::members::UserData::defaultLobbyTop },
    { "toppings", Rule::Own },
    { "toppingsrevealed", Rule::Own },
    { "minigamesPlayed", Rule::Own },
    { "minigamePrizes", Rule::Own },
    { "specialStars", Rule::ListOrKeep },
    { "specialsServed", Rule::ListOrKeep },
    { "specialFromCustomer", Rule::ListOrKeep },
    { "specialsViewed", Rule::ListOrKeep },
    { "specialsOwned", Rule::Own },
    { "currentSpecial", Rule::Own },
    { "lastDaySpecialEarned", Rule::NumberOr, 0 },
    { "showSpecialSign", Rule::Own },
    { "ribbon", Rule::NumberOr, 0 },
    { "tickets", Rule::NumberOr, 0 },
    { "alltickets", Rule::FieldOr, 0, gamelib::members::UserData::totalTickets },
    { "numnapkins", Rule::Own },
    { "lastmonth", Rule::NumberOr, 0 },
    { "unlocked", Rule::Own },
    { "stars", Rule::Own },
    { "seals", Rule::Own },
    { "visits", Rule::Own },
    { "first", Rule::Own },
    { "outfits", Rule::List },
    { "wearing", Rule::List },
    { "workerdata", Rule::Own },
    { "waiterdata", Rule::Own },
    { "clothinginventory", Rule::Own },
    { "medalsEarned", Rule::List },
    { "medalProgress", Rule::List },
    { "medalsViewed", Rule::Own },
    { "hasnewclothing", Rule::FalseOr },
    { "hasnewclothingtypes", Rule::List },
    { "hasnewfurni", Rule::FalseOr },
    { "trainingflags", Rule::Own },
    { "continuedgame", Rule::Own },
    { "shownparade", Rule::FalseOr },
    { "floatsparade", Rule::NumberOr, 0 },
    { "clicktwitter", Rule::FalseOr },
    { "clickfacebook", Rule::FalseOr },
    { "visitedshop", Rule::FalseOr },
    { "visitedbadges", Rule::FalseOr },
    { "visitedlobby", Rule::FalseOr },
    { "placedfurni", Rule::FalseOr },
};

// Read together; a slot with a rank holds all five.
constexpr std::string_view kRequiredLists[] = { "unlocked", "stars", "seals", "visits", "first" };
constexpr double kNoMinigamesYet[] = { 0, 0, 0, 0, 0, 0, 0 };
// A file may hold a list that holds itself, or lists shared many times
// over: a deep copy of one would never end. The furniture lists nest two
// deep; what nests deeper, or holds more cells in all (a list of a length
// no slot writes among them), reads as absent.
constexpr int kDeepestNesting = 8;
constexpr size_t kMostCellsCopied = 100000;

bool copiesDeeply(ArrayObject* list, int depth, size_t& budget)
{
    if (depth > kDeepestNesting)
        return false;
    for (uint32_t i = 0, n = list->getLength(); i < n; ++i) {
        if (budget-- == 0)
            return false;
        ArrayObject* inner = listOf(list->getUintProperty(i));
        if (inner && !copiesDeeply(inner, depth + 1, budget))
            return false;
    }
    return true;
}

class SlotReader {
public:
    SlotReader(ScriptObject* self, Atom data)
        : m_t(self->toplevel())
        , m_self(self)
        , m_data(data)
    {
    }

    void readAll()
    {
        for (const LoadKey& key : kLoadKeys)
            read(key);
    }

private:
    Atom me() const { return m_self->toAtom(); }
    Atom stored(std::string_view key) const { return get(m_t, m_data, key); }
    bool truthy(Atom value) const { return m_t->core()->atomToBoolean(value); }
    // The badge progress is kept in the field of its key's name.
    std::string_view fieldOf(std::string_view key) const
    {
        const std::string_view field = findSlotKey(key)->field;
        return field.empty() ? key : field;
    }
    void store(std::string_view key, Atom value) { set(m_t, me(), fieldOf(key), value); }
    Atom module(std::string_view field) const
    {
        return get(m_t, get(m_t, me(), gamelib::members::UserData::gameObj), field);
    }

    // The stored list, or null when the key holds no list.
    ArrayObject* storedList(std::string_view key) const { return listOf(stored(key)); }
    bool copyList(std::string_view key, bool deep = false)
    {
        ArrayObject* list = storedList(key);
        if (!list)
            return false;
        size_t budget = kMostCellsCopied;
        if (list->getLength() > kMostCellsCopied || (deep && !copiesDeeply(list, 1, budget))) {
            logError(m_t, text(m_t, "Save slot list nests too deep to read: " + std::string(key)));
            return false;
        }
        store(key, (deep ? copyNestedArrays(m_t, list) : copyArray(m_t, list))->toAtom());
        return true;
    }

    void read(const LoadKey& key)
    {
        const Atom value = stored(key.key);
        switch (key.rule) {
        case Rule::AsStored:
            store(key.key, value);
            return;
        case Rule::NumberOr:
            store(key.key, truthy(value) ? value : number(m_t, key.number));
            return;
        case Rule::TextOr:
            store(key.key, truthy(value) ? value : textAtom(m_t, key.text));
            return;
        case Rule::FalseOr:
            store(key.key, truthy(value) ? value : kFalseAtom);
            return;
        case Rule::FieldOr:
            store(key.key, truthy(value) ? value : get(m_t, me(), key.text));
            return;
        case Rule::List:
        case Rule::DeepList:
            if (!copyList(key.key, key.rule == Rule::DeepList))
                store(key.key, arrayClassOf(m_t)->newArray()->toAtom());
            return;
        case Rule::ListOrKeep:
            copyList(key.key);
            return;
        case Rule::Own:
            readOwnKey(key.key, value);
            return;
        }
    }

    void readOwnKey(std::string_view key, Atom value)
    {
        Access slots(m_self);
        if (key == "bonuses") {
            if (!copyList(key))
                slots.setBonusUpgrades(arrayClassOf(m_t)->newArray());
            padList(slots.bonusUpgrades(), slots.totalBonuses() + 1, 0);
        } else if (key == "toppings") {
            if (!copyList(key))
                call(m_t, me(), gamelib::members::UserData::setupDefaultToppingData);
        } else if (key == "toppingsrevealed") {
            if (!copyList(key))
                slots.setToppingsRevealed(copyArray(m_t, slots.toppingsUnlocked()));
        } else if (key == "minigamesPlayed" || key == "minigamePrizes") {
            if (!copyList(key))
                store(key, numbers(m_t, kNoMinigamesYet)->toAtom());
        } else if (key == "specialsOwned") {
            if (!copyList(key))
                call(m_t, me(), gamelib::members::UserData::setupDefaultSpecialData);
        } else if (key == "currentSpecial") {
            const bool kept = truthy(value) || m_t->core()->strictEquals(value, intToAtom(0)) == kTrueAtom;
            store(key, kept ? value : intToAtom(-1));
        } else if (key == "showSpecialSign") {
            store(key, intToAtom(m_t->core()->strictEquals(value, intToAtom(0)) == kTrueAtom ? 0 : 1));
        } else if (key == "numnapkins") {
            store(key, truthy(value) ? value : intToAtom(0));
            set(m_t, me(), gamelib::members::UserData::lastRankLimit,
                call(m_t, me(), gamelib::members::UserData::getLastRankLimit));
        } else if (key == "unlocked" || key == "stars" || key == "seals" || key == "visits"
            || key == "first") {
            readCustomerList(key);
        } else if (key == "workerdata") {
            readWorker(value, gamelib::members::GameModule::workerData, slots.whichCharacter(),
                "Could not load previously-saved custom worker data.");
        } else if (key == "waiterdata") {
            readWorker(value, gamelib::members::GameModule::waiterData, slots.whichWaiter(),
                "Could not load previously-saved custom waiter data.");
        } else if (key == "clothinginventory") {
            readClothing();
        } else if (key == "medalsViewed") {
            if (!copyList(key))
                slots.setMedalsViewed(viewedFromEarned(slots.medalsEarned()));
        } else if (key == "trainingflags") {
            readTrainingFlags();
        }
        // "continuedgame" is read and left: every load continues the game.
    }

    void padList(ArrayObject* list, double length, int32_t filler)
    {
        while (list && lengthOf(list) < length)
            list->push(intToAtom(filler));
    }

    // The five are copied as they come; when the last is read and one was
    // missing, the slot's customers start afresh rather than leaving lists
    // of another slot in place.
    void readCustomerList(std::string_view key)
    {
        if (!copyList(key))
            m_missingCustomers = true;
        if (key != kRequiredLists[std::size(kRequiredLists) - 1] || !m_missingCustomers)
            return;
        logError(m_t, text(m_t, "Customer records missing from the save slot.  Starting them afresh."));
        call(m_t, me(), gamelib::members::UserData::setupDefaultCustomerData);
    }

    void readWorker(Atom value, std::string_view field, String* kind, const char* customMessage)
    {
        const Atom worker = module(field);
        if (truthy(value) && objectOf(value)) {
            call(m_t, worker, gamelib::members::WorkerData::populateWorkerData, { value });
            return;
        }
        const std::string which = kind ? StringUtf8Copy(kind).c_str() : std::string();
        if (which == "zorev") {
            call(m_t, worker, gamelib::members::WorkerData::setupPremadeMale);
        } else if (which == "zaro") {
            call(m_t, worker, gamelib::members::WorkerData::setupPremadeFemale);
        } else {
            logError(m_t, text(m_t, customMessage));
            call(m_t, worker, gamelib::members::WorkerData::setupDefaults);
        }
    }

    void readClothing()
    {
        if (copyList("clothinginventory"))
            return;
        logDebug(m_t, text(m_t, "Could not find clothing inventory on save slot!  Generate a fresh batch."));
        const Atom worker = module(gamelib::members::GameModule::workerData);
        const Atom skus = call(m_t, module(gamelib::members::GameModule::clothingData),
            gamelib::members::ClothingData::getSKUsForInventory,
            { get(m_t, me(), gamelib::members::UserData::whichCharacter),
                get(m_t, worker, gamelib::members::WorkerData::gender), kFalseAtom,
                get(m_t, worker, gamelib::members::WorkerData::accd) });
        ArrayObject* list = listOf(skus);
        Access(m_self).setClothingInventory(list ? list : arrayClassOf(m_t)->newArray());
    }

    ArrayObject* viewedFromEarned(ArrayObject* earned)
    {
        ArrayObject* viewed = arrayClassOf(m_t)->newArray();
        for (uint32_t b = 0, n = uint32_t(lengthOf(earned)); b < n; ++b)
            if (cellIs(m_t, earned, b, 1))
                viewed->setUintProperty(b, intToAtom(1));
        return viewed;
    }

    void readTrainingFlags()
    {
        Access slots(m_self);
        if (!copyList("trainingflags"))
            slots.setTrainingFlags(arrayClassOf(m_t)->newArray());
        const double stored = lengthOf(slots.trainingFlags());
        const double names = lengthOf(slots.trainingFlagNames());
        if (stored >= names)
            return;
        logDebug(m_t,
            text(m_t,
                "(Added some training flags since last save. Update this progress array.) "
                    + numberText(stored) + " < " + numberText(names)));
        padList(slots.trainingFlags(), names, 0);
    }

    Toplevel* m_t;
    ScriptObject* m_self;
    Atom m_data;
    bool m_missingCustomers = false;
};

// Each list grows to the registry's size; none is ever cut.
void padCustomerLists(ScriptObject* self)
{
    Access slots(self);
    const double customers = registryEntries(self);
    for (ArrayObject* list : { slots.customersUnlocked(), slots.customerStars(), slots.customerSeals(),
             slots.customerVisits(), slots.customerFirstVisit() })
        while (list && lengthOf(list) < customers)
            list->push(intToAtom(0));
    while (slots.customerSecondOutfits() && lengthOf(slots.customerSecondOutfits()) - 1 < customers)
        slots.customerSecondOutfits()->push(intToAtom(0));
    while (slots.customerWearing() && lengthOf(slots.customerWearing()) - 1 < customers)
        slots.customerWearing()->push(intToAtom(1));
}

} // namespace

void UserData_loadData(ScriptObject* self, double p_slot, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Access slots(self);
    const Atom badges = get(
        t, get(t, me, gamelib::members::UserData::gameObj), gamelib::members::GameModule::challengeManager);
    // The tallies start over and the slot opens.
    slots.setWhichSlot(p_slot);
    if (!atomIsNullOrUndefined(badges))
        game::call(t, badges, gamelib::members::ChallengeManager::resetAllTallies);
    set(t, me, gamelib::members::UserData::so, openSaveSlot(self, p_slot));
    const Atom data = get(t, get(t, me, gamelib::members::UserData::so), "data");
    if (!t->core()->atomToBoolean(get(t, data, gamelib::members::any::rank))) {
        // A slot with no rank is empty: a new one is made in its place.
        logError(t, text(t, "No Existing Slot even though it thought there was, Create New Slot"));
        call(t, me, gamelib::members::UserData::createNewSlot,
            { number(t, p_slot), textAtom(t, "Nameless"), textAtom(t, "zorev") });
    } else {
        // An existing slot is read whole.
        traceDebug(t, text(t, "Load from Existing Slot " + numberText(p_slot)));
        SlotReader(self, data).readAll();
        slots.setHasContinuedGame(true);
        padCustomerLists(self);
    }
    // The medal progress goes back to the badges; today's scores start at zero.
    if (!atomIsNullOrUndefined(badges))
        game::call(t, badges, gamelib::members::ChallengeManager::populateMedalProgress,
            { get(t, me, gamelib::members::UserData::medalProgress) });
    call(t, me, gamelib::members::UserData::clearScoresForToday);
    call(t, get(t, get(t, me, gamelib::members::UserData::gameObj), gamelib::members::any::apiHelper),
        gamelib::members::APIHelper::submitStats);
}

} // namespace tvmplus
