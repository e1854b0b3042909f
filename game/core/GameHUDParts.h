// game/core/GameHUDParts.h: what the heads-up display's files share.
#pragma once

#include "gen/game/GameHUD.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;

namespace gamehud {

using Hud = gamelib::GameHUDSlotsAccess<>;

// The game module, null once the display is destroyed.
Atom moduleOf(ScriptObject* self);
// A named child of the display's clip.
Atom child(Toplevel* t, ScriptObject* self, const char* name);
bool is(String* station, std::string_view name);
// The game module's field of the screen a station name shows; null for
// "none", "ending" and unknown names.
const char* screenField(String* station);

} // namespace gamehud
} // namespace tvmplus
