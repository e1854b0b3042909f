// game/stations/DoughScreenParts.h: what the dough station's files share.
#pragma once

#include "gen/game/DoughScreen.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game::stations {

using Dough = gamelib::DoughScreenSlotsAccess<>;

Atom stationModule(ScriptObject* self);
// A field of the game module ("hud", "userData", ...).
Atom stationModuleField(ScriptObject* self, std::string_view name);
// A named child of the station's clip.
Atom stationChild(ScriptObject* self, std::string_view name);
// The doors play from a label ("open", "close").
void playDoors(ScriptObject* self, std::string_view label);
// The elements of one of the station's vectors (none for null).
uint32_t countOf(Toplevel* t, ScriptObject* list);
Atom at(Toplevel* t, ScriptObject* list, uint32_t index);
// Position of the first element equal to the text, or -1.
int64_t findText(Toplevel* t, ScriptObject* list, String* text);
// Places every mixable bin by the grid with the current layout values.
void placeMixables(ScriptObject* self);

} // namespace game::stations
} // namespace tvmplus
