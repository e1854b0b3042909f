// game/catalog/ClothingData.cpp: the clothing catalogue's construction. Its
// colour codes, palettes and items are made whole from the tables in data/
// (gen/catalog/CatalogueLists.cpp) and stored in the constructor's order; an
// item that names one of the catalogue's palettes holds that very list. Its
// item record stores its 25 arguments as they come. The rest of the class is
// declared and grows here.
#include "gen/game/ClothingData.h"
#include "game/core/ScriptCalls.h"
#include "gen/catalog/CatalogueLists.h"
#include "gen/game/ClothingItem.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

namespace {

// The dress form's colour: a plain colour, not a coded one.
constexpr uint32_t kMannequinColor = 0xDDDDDD;

} // namespace

void ClothingData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    gamelib::ClothingDataSlotsAccess<> slots(self);
    slots.setMannequinColor(kMannequinColor);
    slots.setColorCodes(catalog::makeColorCodes(t));
    // Filled on first use.
    slots.setMainPalette(arrayClassOf(t)->newArray());
    // The metal, neutral and denim palettes, the denim stitch rules and the
    // month palettes, each kept here for the items that share it.
    ArrayObject* palettes[catalog::kPaletteCount];
    for (int i = 0; i < catalog::kPaletteCount; ++i) {
        palettes[i] = catalog::makePalette(t, i);
        set(t, self->toAtom(), catalog::kPaletteFields[i], palettes[i]->toAtom());
    }
    slots.setClothing(catalog::makeClothing(t, palettes));
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    slots.setGameObj(p_gameObj);
}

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
    // Lists by reference: shared palettes stay the catalogue's own.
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
