// game/catalog/ClothingData.cpp: the clothing catalogue's construction. Its
// colour codes, palettes and items are made whole from the tables in data/
// (gen/catalog/CatalogueLists.cpp) and stored in the constructor's order; an
// item that names one of the catalogue's palettes holds that very list. The
// rest of the class is declared and grows here.
#include "gen/game/ClothingData.h"
#include "game/core/ScriptCalls.h"
#include "gen/catalog/CatalogueLists.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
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

} // namespace tvmplus
