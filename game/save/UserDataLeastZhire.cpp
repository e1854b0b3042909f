// game/save/UserDataLeastZhire.cpp: the waiter's hiring in the save record,
// which the hire screen calls: the waiter's name and kind, the outfit's
// SKUs added to the wardrobe (those not owned yet, in their order), the
// hired flag, and the slot saved.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "gen/game/UserData.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

void UserData_setWaiter(ScriptObject* self, String* p_name, String* p_kind, ArrayObject* p_items, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::set(t, me, "waiterName", p_name ? p_name->toAtom() : kNullAtom);
    game::set(t, me, "whichWaiter", p_kind ? p_kind->toAtom() : kNullAtom);
    ArrayObject* inventory = game::listOf(game::get(t, me, "clothingInventory"));
    for (double i = 0, n = game::lengthOf(p_items); i < n && inventory; ++i) {
        const Atom sku = game::cellOf(t, p_items, i);
        if (game::positionOf(t, inventory, sku) < 0)
            game::setCell(t, inventory, game::lengthOf(inventory), sku);
    }
    game::set(t, me, "didCreateWaiter", kTrueAtom);
    game::call(t, me, "saveData", { kTrueAtom });
}

} // namespace tvmplus
