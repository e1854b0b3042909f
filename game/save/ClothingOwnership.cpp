// game/save/ClothingOwnership.cpp: whether the worker owns a clothing SKU,
// which the shop and the catalogue's clothing list ask of every item.
#include "game/save/SaveCells.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Some element of the inventory equals the SKU, tint part and all.
bool UserData_alreadyOwnsClothing(ScriptObject* self, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* inventory = gamelib::UserDataSlotsAccess<>(self).clothingInventory();
    const Atom sku = p_sku ? p_sku->toAtom() : kNullAtom;
    for (double i = 0, n = game::lengthOf(inventory); i < n; ++i)
        if (t->core()->equals(game::cellOf(t, inventory, i), sku) == kTrueAtom)
            return true;
    return false;
}

} // namespace tvmplus
