// game/catalog/PrizeSets.cpp: the minigame prize boards and the specials'
// prizes, taken out of the shop once at start-up with every fault of the
// prize data reported to the debug log (never raised: the game runs with
// what was removed), and which prizes are a board's rare ones.
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "gen/game/GameData.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

constexpr uint32_t kBoardSize = 16;
constexpr uint32_t kFirstRareSlot = 13;

// A clothing SKU's item tag is the text before the first ":" (a tinted SKU
// adds its colour codes after it); a furniture tag is its own. Compared in
// place, so a scan makes no texts.
int32_t baseLength(const String* sku)
{
    for (int32_t i = 0; i < sku->length(); ++i)
        if (sku->charCodeAt(i) == ':')
            return i;
    return sku->length();
}

bool sameBase(const String* a, const String* b)
{
    const int32_t n = baseLength(a);
    if (n != baseLength(b))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (a->charCodeAt(i) != b->charCodeAt(i))
            return false;
    return true;
}

struct Removal {
    int furniture = 0;
    int clothing = 0;
};

// What one prize does to the shop, and the messages of each outcome.
struct PrizeWords {
    const char* again; // a prize already out of the shop
    const char* againTail;
    const char* unknown; // a prize in neither catalogue
};
constexpr PrizeWords kBoardWords { "This prize is added more than once: ", "",
    "Unknown prize for Mini-Game -- can't find it to remove from store: " };
constexpr PrizeWords kSpecialWords { " -- Error -- ", " was already removed from store.",
    "Unknown prize for Special -- can't find it to remove from store: " };

// Takes the prize out of the shop; a tinted clothing prize stays (its
// colours are one of many of the item's), is not counted, and has its
// colours checked against the item's.
void removeFromStore(Toplevel* t, Atom gameData, String* sku, const PrizeWords& words, Removal& removed)
{
    const Atom skuAtom = sku->toAtom();
    const auto once = [&](Atom item, int& count) {
        if (truthOf(t, get(t, item, gamelib::members::any::inStore))) {
            set(t, item, gamelib::members::any::inStore, kFalseAtom);
            ++count;
        } else {
            logError(t, join(t, { textAtom(t, words.again), skuAtom, textAtom(t, words.againTail) }));
        }
    };
    const Atom furniture = call(t, gameData, gamelib::members::GameData::getFurniFromTag, { skuAtom });
    if (!atomIsNull(furniture)) {
        once(furniture, removed.furniture);
        return;
    }
    const Atom clothing = get(
        t, get(t, gameData, gamelib::members::GameData::gameObj), gamelib::members::GameModule::clothingData);
    const Atom item = call(t, clothing, gamelib::members::ClothingData::getItemFromSKU, { skuAtom });
    if (atomIsNull(item))
        logError(t, join(t, { textAtom(t, words.unknown), skuAtom }));
    else if (truthOf(t, call(t, item, gamelib::members::ClothingItem::isTinting)))
        call(t, clothing, gamelib::members::ClothingData::checkValidTinting, { item, skuAtom });
    else
        once(item, removed.clothing);
}

void logRemoved(Toplevel* t, const char* what, const Removal& removed)
{
    logInfo(t,
        join(t,
            { textAtom(t, what), number(t, removed.furniture), textAtom(t, " Furni, "),
                number(t, removed.clothing), textAtom(t, " Clothing.") }));
}

} // namespace

void GameData_setPrizes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Every prize seen, kept in a script list so the collector sees it.
    ArrayObject* seen = arrayClassOf(t)->newArray();
    const auto prize = [&](uint32_t k) { return atomPointer<String>(seen->getUintProperty(k)); };

    Removal boards;
    const Atom sets = get(t, me, gamelib::members::GameData::minigamePrizes);
    for (uint32_t i = 0, n = lengthOf(t, sets); i < n; ++i) {
        const Atom set = elementOf(t, sets, i);
        const uint32_t size = lengthOf(t, set);
        for (uint32_t k = 0; k < size; ++k) {
            String* sku = t->core()->atomToString(elementOf(t, set, k));
            seen->push(sku->toAtom());
            removeFromStore(t, me, sku, kBoardWords, boards);
        }
        if (size != kBoardSize)
            logError(t,
                join(t,
                    { textAtom(t, "Not enough Prizes for Set "), number(t, i), textAtom(t, " ("),
                        number(t, size), textAtom(t, " instead of 16)") }));
    }
    logRemoved(t, "Removed Mini-Game Prizes from Store: ", boards);
    logInfo(t, text(t, ""));
    logInfo(t, text(t, "Remove Special Recipe Prizes:"));

    Removal specials;
    const Atom list = get(t, me, gamelib::members::GameData::specials);
    for (uint32_t i = 0, n = lengthOf(t, list); i < n; ++i) {
        const Atom special = elementOf(t, list, i);
        const Atom prizeSKU = get(t, special, gamelib::members::SpecialItem::prizeSKU);
        if (atomIsNullOrUndefined(prizeSKU))
            continue;
        String* sku = t->core()->atomToString(prizeSKU);
        bool known = false;
        for (uint32_t k = 0, n = seen->getLength(); k < n && !known; ++k)
            known = prize(k)->equals(sku);
        if (known)
            logError(t,
                join(t,
                    { textAtom(t, " -- ERROR -- "), prizeSKU,
                        textAtom(t, " Special Prize is already an existing prize!") }));
        else
            seen->push(sku->toAtom());
        if (truthOf(t, get(t, special, gamelib::members::SpecialItem::removePrizeFromStore)))
            removeFromStore(t, me, sku, kSpecialWords, specials);
    }
    logRemoved(t, "Removed Special Prizes from Store: ", specials);
    logInfo(t, text(t, ""));

    // Every duplicate shows twice, once in each order.
    const uint32_t count = seen->getLength();
    for (uint32_t k = 0; k < count; ++k)
        for (uint32_t l = 0; l < count; ++l)
            if (k != l && sameBase(prize(k), prize(l)))
                logError(t,
                    join(t,
                        { textAtom(t, " -- Error -- Prize is used more than once: "), prize(k)->toAtom(),
                            textAtom(t, ", "), prize(l)->toAtom() }));
    logInfo(t, text(t, ""));
}

bool GameData_isRarePrize(ScriptObject* self, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sets = get(t, self->toAtom(), gamelib::members::GameData::minigamePrizes);
    for (uint32_t i = 0, n = lengthOf(t, sets); i < n; ++i) {
        const Atom set = elementOf(t, sets, i);
        // The first place the prize stands decides for this board.
        for (uint32_t k = 0, size = lengthOf(t, set); k < size; ++k)
            if (sameText(elementOf(t, set, k), p_sku)) {
                if (k >= kFirstRareSlot)
                    return true;
                break;
            }
    }
    return false;
}

} // namespace tvmplus
