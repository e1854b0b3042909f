// game/stations/BuildScreenParts.h: what the build station's files and its
// ice-cream models share.
#pragma once

#include "gen/game/BuildScreen.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game::stations {

using Build = gamelib::BuildScreenSlotsAccess<>;

Atom buildModule(ScriptObject* self);
// A field of the game module ("hud", "userData", ...).
Atom buildModuleField(ScriptObject* self, std::string_view name);
// A named child of the station's clip.
Atom buildChild(ScriptObject* self, std::string_view name);
// The game module's build station, or null when either is gone.
Atom buildStationOf(Toplevel* t, Atom gameModule);
// The station's mode is that one of its four.
bool inMode(ScriptObject* self, String* mode);
// The elements of a vector (none for null).
uint32_t sizeOf(Toplevel* t, ScriptObject* list);
Atom itemAt(Toplevel* t, ScriptObject* list, uint32_t index);
// The number of cookies on an order (the length of its cookies), 0 for none.
double cookiesOn(Toplevel* t, Atom order);
// The rising small bin and the large bin, one frame.
void advanceIceCreamBins(ScriptObject* self);
// Both axes at once.
void scaleBoth(Toplevel* t, Atom clip, double scale);

} // namespace game::stations
} // namespace tvmplus
