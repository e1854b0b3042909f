// game/catalog/ClothingItem.cpp: one item of the clothing catalogue. The
// constructor stores its 25 arguments in the fields of the same names, lists
// by reference, so an item naming one of the catalogue's palettes holds it.
#include "gen/game/ClothingItem.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

using namespace game;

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

} // namespace tvmplus
