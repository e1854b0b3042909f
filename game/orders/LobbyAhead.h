// game/orders/LobbyAhead.h: the lobby backdrops of the order and serving
// screens drawn ahead, in a quiet frame of the day-start scene, and taken by
// the screens' createLobbyBackdropBitmap at the day's start when what they
// are drawn from is what they were drawn from; otherwise drawn then, as
// always. The day's start then does not draw them in the frame that also
// starts the shift.
#pragma once

#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"

#include <string>

namespace tvmplus {

class ScriptObject;

namespace game::lobbyahead {

// Both lobby screens of the module's day, where it has them.
void drawBackdropsAhead(Toplevel* t, Atom module);
// Each screen's own (OrderScreenLobby.cpp, GiveOrderScreen.cpp).
void drawOrderBackdropAhead(ScriptObject* orderScreen);
void drawServingBackdropAhead(ScriptObject* giveOrderScreen);

// What a drawing depends on beyond the lobby's looks: the module's upscale
// (the raster's scale) and the stage's quality.
inline std::string drawnUnder(Toplevel* t, Atom module)
{
    const auto shown
        = [&](Atom value) { return std::string(StringUtf8Copy(t->core()->atomToString(value)).c_str()); };
    const Atom stage = get(t, module, "stage");
    return shown(get(t, module, gamelib::members::any::upscaleAmount)) + "|"
        + (atomIsNullOrUndefined(stage) ? std::string() : shown(get(t, stage, "quality")));
}

// The backdrop kept from ahead, taken when it was drawn from `from`; null
// otherwise, its pixels then freed. Either way the screen keeps none.
template <class Slots> Atom takeBackdrop(Toplevel* t, Slots slots, const std::string& from)
{
    BitmapObject* ahead = slots.aheadBackdrop();
    String* was = slots.aheadBackdropFrom();
    slots.setAheadBackdrop(nullptr);
    slots.setAheadBackdropFrom(nullptr);
    if (!ahead)
        return kNullAtom;
    if (was && std::string(StringUtf8Copy(was).c_str()) == from)
        return ahead->toAtom();
    const Atom pixels = get(t, ahead->toAtom(), "bitmapData");
    if (!atomIsNullOrUndefined(pixels))
        call(t, pixels, "dispose");
    return kNullAtom;
}

template <class Slots> void keepBackdrop(Toplevel* t, Slots slots, Atom bitmap, const std::string& from)
{
    takeBackdrop(t, slots, std::string());
    slots.setAheadBackdrop(static_cast<BitmapObject*>(objectOf(bitmap)));
    slots.setAheadBackdropFrom(text(t, from));
}

} // namespace game::lobbyahead
} // namespace tvmplus
