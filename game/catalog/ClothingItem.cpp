// game/catalog/ClothingItem.cpp: one item of the clothing catalogue. The
// constructor stores its 25 arguments in the fields of the same names, lists
// by reference, so an item naming one of the catalogue's palettes holds it.
// The item answers for its options, whether it is tinted, its minor colour
// slots and its forcing rules; it never changes a field.
#include "gen/game/ClothingItem.h"
#include "game/catalog/CatalogueScan.h"
#include "game/core/ScriptCalls.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// A forcing rule: [source slot, source colour, target slot, forced colour].
// A rule that is no object raises the null-reference error, as reading its
// elements in script does.
Atom ruleElement(Toplevel* t, Atom rule, uint32_t k)
{
    if (atomIsNullOrUndefined(rule))
        t->throwTypeError(errors::kError1009);
    return elementOf(t, rule, k);
}

bool isNumber(Toplevel* t, Atom value, double wanted)
{
    return t->core()->equals(value, t->core()->doubleToAtom(wanted)) == kTrueAtom;
}

} // namespace

void ClothingItem_construct(ScriptObject* self, String* p_tag, String* p_title, String* p_description,
    String* p_type, double p_price, String* p_gender, uint32_t p_options, bool p_inStore,
    bool p_addToDefaultInventory, double p_holidayBonus, String* p_tintSKU, bool p_tintColor1,
    bool p_tintColor2, bool p_tintColor3, String* p_tintDecal, bool p_tintDecalColor,
    ArrayObject* p_limitColor1, ArrayObject* p_limitColor2, ArrayObject* p_limitColor3,
    ArrayObject* p_limitDecalColor, ArrayObject* p_decalSwap, double p_decalMatchColor,
    double p_tintHolidayBonus, ArrayObject* p_colorForceMatch, ArrayObject* p_minorColors, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::ClothingItemSlotsAccess<> slots(self);
    slots.setTag(p_tag);
    slots.setTitle(p_title);
    slots.setDescription(p_description);
    slots.setType(p_type);
    slots.setPrice(p_price);
    slots.setGender(p_gender);
    slots.setOptions(p_options);
    slots.setInStore(p_inStore);
    slots.setAddToDefaultInventory(p_addToDefaultInventory);
    slots.setHolidayBonus(p_holidayBonus);
    slots.setTintSKU(p_tintSKU);
    slots.setTintColor1(p_tintColor1);
    slots.setTintColor2(p_tintColor2);
    slots.setTintColor3(p_tintColor3);
    slots.setTintDecal(p_tintDecal);
    slots.setTintDecalColor(p_tintDecalColor);
    slots.setLimitColor1(p_limitColor1);
    slots.setLimitColor2(p_limitColor2);
    slots.setLimitColor3(p_limitColor3);
    slots.setLimitDecalColor(p_limitDecalColor);
    slots.setDecalSwap(p_decalSwap);
    slots.setDecalMatchColor(p_decalMatchColor);
    slots.setTintHolidayBonus(p_tintHolidayBonus);
    slots.setColorForceMatch(p_colorForceMatch);
    slots.setMinorColors(p_minorColors);
}

bool ClothingItem_isForcingColor(ScriptObject* self, double p_slot, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* rules = gamelib::ClothingItemSlotsAccess<>(self).colorForceMatch();
    if (!rules)
        return false;
    for (uint32_t i = 0, n = rules->getLength(); i < n; ++i)
        if (isNumber(t, ruleElement(t, rules->element(i), 2), p_slot))
            return true;
    return false;
}

uint32_t ClothingItem_getForceColor(
    ScriptObject* self, double p_slot, uint32_t p_color1, uint32_t p_color2, uint32_t p_color3, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* rules = gamelib::ClothingItemSlotsAccess<>(self).colorForceMatch();
    if (!rules)
        return 0;
    const uint32_t colours[] = { p_color1, p_color2, p_color3 };
    for (uint32_t i = 0, n = rules->getLength(); i < n; ++i) {
        const Atom rule = rules->element(i);
        if (!isNumber(t, ruleElement(t, rule, 2), p_slot))
            continue;
        const Atom source = ruleElement(t, rule, 0);
        for (int slot = 1; slot <= 3; ++slot)
            if (isNumber(t, source, slot) && isNumber(t, ruleElement(t, rule, 1), colours[slot - 1]))
                return doubleToUint32(t->core()->atomToNumber(ruleElement(t, rule, 3)));
    }
    return 0;
}

bool ClothingItem_hasOption(ScriptObject* self, uint32_t p_option, MethodEnv*)
{
    return (gamelib::ClothingItemSlotsAccess<>(self).options() & p_option) == p_option;
}

// An empty artwork name still marks a tinted item.
bool ClothingItem_isTinting(ScriptObject* self, MethodEnv*)
{
    return gamelib::ClothingItemSlotsAccess<>(self).tintSKU() != nullptr;
}

bool ClothingItem_isMinorColor(ScriptObject* self, int32_t p_slot, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* minor = gamelib::ClothingItemSlotsAccess<>(self).minorColors();
    if (!minor)
        return false;
    for (uint32_t i = 0, n = minor->getLength(); i < n; ++i)
        if (isNumber(t, minor->element(i), p_slot))
            return true;
    return false;
}

} // namespace tvmplus
