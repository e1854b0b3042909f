// game/catalog/Records.cpp: the catalogue's records. Each constructor stores
// its arguments in the fields of the same names; FurniData answers its points
// and waiting time, doubled in its own holiday month, and SpecialItem its
// bonus as a label.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/FurniData.h"
#include "gen/game/GameMembers.h"
#include "gen/game/SpecialItem.h"
#include "gen/game/StickerData.h"
#include "gen/game/UnlockData.h"
#include "gen/game/Upgrade.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace game;

// Nothing is checked on the way in: a null text or a NaN number is handed to its slot as it came,
// so whoever reads the record has to cope with it.
void Upgrade_construct(ScriptObject* self, String* p_tag, String* p_title, double p_price, String* p_effect,
    String* p_description, double p_waitingOffset, bool p_inLobby, String* p_lobbyClipName,
    String* p_toppingType, MethodEnv* env)
{
    // The superclass constructor runs first, with no arguments, so nothing it sets up can
    // overwrite the values stored below.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::UpgradeSlotsAccess<> slots(self);
    slots.setTag(p_tag);
    slots.setTitle(p_title);
    slots.setPrice(p_price);
    slots.setEffect(p_effect);
    slots.setDescription(p_description);
    slots.setWaitingOffset(p_waitingOffset);
    slots.setInLobby(p_inLobby);
    slots.setLobbyClipName(p_lobbyClipName);
    slots.setToppingType(p_toppingType);
}

// Two of these fields drive the methods below: theme is what they compare with the holiday, and
// waitingOffset is the base figure they scale.
void FurniData_construct(ScriptObject* self, String* p_theme, String* p_tag, String* p_title, double p_price,
    String* p_effect, String* p_description, String* p_type, double p_width, double p_depth,
    double p_waitingOffset, String* p_special, String* p_scoreType, String* p_toppingType, bool p_inStore,
    MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::FurniDataSlotsAccess<> slots(self);
    slots.setTheme(p_theme);
    slots.setTag(p_tag);
    slots.setTitle(p_title);
    slots.setPrice(p_price);
    slots.setEffect(p_effect);
    slots.setDescription(p_description);
    slots.setType(p_type);
    slots.setWidth(p_width);
    slots.setDepth(p_depth);
    slots.setWaitingOffset(p_waitingOffset);
    slots.setSpecial(p_special);
    slots.setScoreType(p_scoreType);
    slots.setToppingType(p_toppingType);
    slots.setInStore(p_inStore);
}

namespace {

// Looks the factor up on the script class at every call and caches nothing, so both methods below
// follow whatever value the class holds at that moment.
double monthMultiplier(Toplevel* t)
{
    return t->core()->atomToNumber(
        get(t, definition(t, "verodIred.data.FurniData"), gamelib::members::FurniData::SCORE_MONTH_MULTI));
}

} // namespace

// Ten points for each unit of waitingOffset, times the class's factor when the theme is the
// holiday. With an offset of 1.5 that is 15, or 30 when the factor is 2.
double FurniData_getMaxPoints(ScriptObject* self, String* p_holiday, MethodEnv*)
{
    gamelib::FurniDataSlotsAccess<> slots(self);
    const double points = slots.waitingOffset() * 10;
    return String::equalsNullable(slots.theme(), p_holiday) ? points * monthMultiplier(self->toplevel())
                                                            : points;
}

// The same base figure as in FurniData_getMaxPoints but without the ten: an offset of 3 stays 3,
// and becomes 6 in a matching month when the factor is 2.
double FurniData_getWaitingOffset(ScriptObject* self, String* p_holiday, MethodEnv*)
{
    gamelib::FurniDataSlotsAccess<> slots(self);
    // The null test has to stand before length(), which goes through the pointer. An empty holiday
    // means no holiday, so it never doubles anything.
    if (p_holiday && p_holiday->length() > 0 && String::equalsNullable(slots.theme(), p_holiday)) {
        Toplevel* t = self->toplevel();
        // A record may have no title, so null is passed on to the message instead of being
        // dereferenced. The 2X is fixed text; the result uses the factor read from the class.
        logDebug(t,
            join(t,
                { textAtom(t, "("), slots.title() ? slots.title()->toAtom() : kNullAtom,
                    textAtom(t, " matches the holiday - "), p_holiday->toAtom(),
                    textAtom(t, " - 2X Points)") }));
        return slots.waitingOffset() * monthMultiplier(t);
    }
    return slots.waitingOffset();
}

void UnlockData_construct(ScriptObject* self, double p_rank, String* p_type, String* p_tag, String* p_title,
    double p_maxRank, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::UnlockDataSlotsAccess<> slots(self);
    slots.setRank(p_rank);
    slots.setType(p_type);
    slots.setTag(p_tag);
    // A title left out (null or undefined, both null as a String) is the tag.
    slots.setTitle(p_title ? p_title : p_tag);
    slots.setMaxRank(p_maxRank);
}

// prizeSKU may be null for a special without a prize: GameData_setPrizes then skips the record and
// doesn't look at removePrizeFromStore.
void SpecialItem_construct(ScriptObject* self, double p_index, String* p_title, String* p_tag,
    String* p_bonusType, double p_bonusAmount, double p_rank, ArrayObject* p_ingredients,
    ArrayObject* p_dominantIngredients, String* p_prizeSKU, bool p_removePrizeFromStore, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::SpecialItemSlotsAccess<> slots(self);
    slots.setIndex(p_index);
    slots.setTitle(p_title);
    slots.setTag(p_tag);
    slots.setBonusType(p_bonusType);
    slots.setBonusAmount(p_bonusAmount);
    slots.setRank(p_rank);
    // The record keeps the arrays it is given, not copies.
    slots.setIngredients(p_ingredients);
    slots.setDominantIngredients(p_dominantIngredients);
    slots.setPrizeSKU(p_prizeSKU);
    slots.setRemovePrizeFromStore(p_removePrizeFromStore);
}

// The kind picks the wording and the amount fills it in: "tips" with 2 gives "2x Tips", "points"
// with 10 gives "10% Points".
String* SpecialItem_getBonusString(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::SpecialItemSlotsAccess<> slots(self);
    String* kind = slots.bonusType();
    const double amount = slots.bonusAmount();
    const Atom shown = number(t, amount);
    // A null kind matches no word, so it falls through every test to the placeholder at the end.
    const auto is = [kind](const char* word) { return kind && kind->equalsLatin1(word); };
    if (is("tips"))
        return join(t, { shown, textAtom(t, "x Tips") });
    // Only an amount of exactly 1 takes the singular; 0 gives "+ 0 Tickets" and 5 gives "+ 5
    // Tickets".
    if (is("tickets"))
        return amount == 1 ? text(t, "+ 1 Ticket")
                           : join(t, { textAtom(t, "+ "), shown, textAtom(t, " Tickets") });
    if (is("points"))
        return join(t, { shown, textAtom(t, "% Points") });
    if (is("stars"))
        return amount == 1 ? text(t, "+ 1 Customer Star")
                           : join(t, { textAtom(t, "+ "), shown, textAtom(t, " Customer Star") });
    // Any other kind ends here, so the caller gets a visible label and not null.
    return text(t, "?????");
}

void StickerData_construct(
    ScriptObject* self, String* p_sku, double p_x, double p_y, double p_page, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::StickerDataSlotsAccess<> slots(self);
    slots.setSku(p_sku);
    slots.setX(p_x);
    slots.setY(p_y);
    slots.setPage(p_page);
}

} // namespace tvmplus
