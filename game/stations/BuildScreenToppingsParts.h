// game/stations/BuildScreenToppingsParts.h: what the build station's
// topping members share: the station's slots, the topping list and bin
// lookups, and the kinds of topping a bin can show.
#pragma once

#include "gen/game/BuildScreen.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace buildtoppings {

using Screen = gamelib::BuildScreenSlotsAccess<>;

enum class Kind { None, Shaker, Syrup, Drop, LongDrop };

Atom me(ScriptObject* self);
Atom moduleOf(ScriptObject* self);
Atom binholderOf(ScriptObject* self);
bool isMultiTouch(ScriptObject* self);
Atom foodData(Toplevel* t);
Atom foodConstant(Toplevel* t, std::string_view name);
bool foodTest(Toplevel* t, std::string_view test, Atom name);
bool inMode(ScriptObject* self, std::string_view mode);

uint32_t toppingCount(ScriptObject* self);
// The topping-list index a bin shows, or -1 (also past the list).
double indexOfBin(ScriptObject* self, double bin);
bool namesTopping(ScriptObject* self, double index);
Kind kindAt(ScriptObject* self, double index);
Kind kindOfBin(ScriptObject* self, double bin);
Atom binClip(ScriptObject* self, double bin);
Atom pieceAt(ScriptObject* self, double index);

} // namespace buildtoppings
} // namespace tvmplus
