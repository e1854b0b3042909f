// game/progress/StickerLookup.cpp: the badge whose sticker has a tag, which
// the customer registry counts a customer's earned stickers by.
#include "game/core/ScriptCalls.h"
#include "gen/game/ChallengeManager.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The first badge whose stickerSKU is the tag; -1 for none, and before the
// catalogue of badges is made.
double ChallengeManager_getChallengeIndexForSticker(ScriptObject* self, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    auto* badges = dynamic_cast<ArrayObject*>(game::objectOf(game::get(t, self->toAtom(), "badges")));
    if (!badges)
        return -1;
    for (uint32_t i = 0; i < badges->getLength(); ++i) {
        const Atom sku = game::get(t, badges->getUintProperty(i), "stickerSKU");
        if (atomIsString(sku) && String::equalsNullable(atomPointer<String>(sku), p_sku))
            return i;
    }
    return -1;
}

} // namespace tvmplus
