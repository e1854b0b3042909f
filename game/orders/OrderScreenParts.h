// game/orders/OrderScreenParts.h: what the counter station's two files share.
#pragma once

#include "game/core/ScriptValues.h"
#include "gen/game/OrderScreen.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game::counter {

using Station = gamelib::OrderScreenSlotsAccess<>;

// An object field as script reads it: null stays null, so that a call on it
// raises the null-reference error (a destroyed station's clip, say).
Atom atomOf(ScriptObject* object);
using game::numberOf;
Atom moduleOf(ScriptObject* self);
// A field of the game module ("hud", "soundManager", ...).
Atom moduleField(ScriptObject* self, std::string_view name);
// A named child of the station's clip.
Atom child(ScriptObject* self, std::string_view name);
using game::removeFromParent;
bool isText(Atom value, std::string_view wanted);
// The backdrop and the furniture, released with the day.
void releaseLobby(ScriptObject* self);

} // namespace game::counter
} // namespace tvmplus
