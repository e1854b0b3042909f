// game/stations/ScooperParts.h: what the scooper's two files share.
#pragma once

#include "gen/game/Scooper.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class Toplevel;

namespace game::stations {

using Scoop = gamelib::ScooperSlotsAccess<>;

// The dough station, or null when the game module or its station is gone.
Atom scooperStation(ScriptObject* self);
// station.method(args), only when there is a station.
void tellStation(ScriptObject* self, std::string_view method, std::initializer_list<Atom> args = {});
// A keyframe of one of the toss tables.
double keyframe(Toplevel* t, ArrayObject* list, double index);
// The scooper's values that follow the screen's width.
void applyScooperLayout(ScriptObject* self);

} // namespace game::stations
} // namespace tvmplus
