// game/shop/FurnitureItem.cpp: the least form of a lobby piece that the
// counter station needs: it keeps its catalogue record, its layer and its
// tile, so that the lobby's badges can be counted from the placed pieces.
// Its clip, drawing into the backdrop and music toggle are the piece's own
// and grow here (docs/waits.md).
#include "gen/game/FurnitureItem.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void FurnitureItem_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    ScriptObject* p_data, double p_xtile, double p_ytile, bool p_isDragging, bool p_isLobby, bool,
    ScriptObject* p_screen, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::FurnitureItemSlotsAccess<> slots(self);
    slots.setGameObj(p_gameObj);
    slots.setContainer(p_container);
    slots.setData(p_data);
    slots.setXtile(p_xtile);
    slots.setYtile(p_ytile);
    slots.setLastXtile(p_xtile);
    slots.setLastYtile(p_ytile);
    slots.setIsDragging(p_isDragging);
    slots.setIsLobby(p_isLobby);
    slots.setScreen(p_screen);
}

// Without its clip there is nothing to draw in yet (docs/waits.md).
void FurnitureItem_flattenItem(ScriptObject*, BitmapDataObject*, bool, double, MethodEnv*)
{
}

void FurnitureItem_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::FurnitureItemSlotsAccess<> slots(self);
    if (MovieClipObject* clip = slots.clip()) {
        const Atom parent = get(t, clip->toAtom(), "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { clip->toAtom() });
    }
    slots.setClip(nullptr);
    slots.setData(nullptr);
    slots.setGameObj(nullptr);
}

} // namespace tvmplus
