// game/stations/CookieParts.h: what the cookie's and the bake station's
// files share: the cookie's slots, its neighbours reached by name, the
// doneness rule and the press and release events of the input in use.
#pragma once

#include "gen/game/BakeScreen.h"
#include "gen/game/Cookie.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace game::stations {

using CookieSlots = gamelib::CookieSlotsAccess<>;
using BakeSlots = gamelib::BakeScreenSlotsAccess<>;

// The cookie's game module and a field of it ("hud", "bakeScreen", ...);
// null once the cookie is destroyed.
Atom cookieModule(ScriptObject* cookie);
Atom cookieModuleField(ScriptObject* cookie, std::string_view name);
// The bake station's game module and a field of it.
Atom bakeModule(ScriptObject* bake);
Atom bakeModuleField(ScriptObject* bake, std::string_view name);
// A named child of the bake station's clip ("finish_0", "meter_3", ...).
Atom bakeChild(ScriptObject* bake, std::string_view name);
bool multiTouchOf(Toplevel* t, Atom module);
// "touchBegin" / "mouseDown" and "touchEnd" / "mouseUp" for that module.
const char* pressEventOf(Toplevel* t, Atom module);
const char* releaseEventOf(Toplevel* t, Atom module);
// FoodData's cook times: the maximum (2000) and the target (1500).
double maxCookTime(Toplevel* t);
double targetCookTime(Toplevel* t);
// The doneness picture of a cook time: 1 raw is never given; 2 at 0, 11
// from the target, one more every 83.3 units past it, without end.
double donenessFrame(double cookTime, double maxTime);
// Length and element of a script Vector (0 and null for none).
uint32_t vectorLength(Toplevel* t, ScriptObject* list);
Atom vectorAt(Toplevel* t, ScriptObject* list, uint32_t index);
// list.splice(index, 1).
void cutOut(Toplevel* t, ScriptObject* list, uint32_t index);

} // namespace game::stations
} // namespace tvmplus
