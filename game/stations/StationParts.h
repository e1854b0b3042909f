// game/stations/StationParts.h: what the stations' bodies share: members of
// other objects read, set and called by name as their script reaches them
// (game/core/ScriptCalls.h), with the few shapes every station repeats.
#pragma once

#include "game/core/ScriptValues.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;

namespace game::stations {

// An object or text field as script reads it: null stays null.
Atom atomOf(ScriptObject* object);
Atom atomOf(String* text);
Atom boolAtom(bool value);
using game::numberAt;
using game::numberOf;
void setNumber(Toplevel* t, Atom object, std::string_view name, double value);
void setFlag(Toplevel* t, Atom object, std::string_view name, bool value);
bool isTrue(Toplevel* t, Atom object, std::string_view name);
bool isText(Atom value, std::string_view wanted);
bool sameText(String* a, String* b);
// The String a value holds, or null for any other value.
String* stringOf(Atom value);
using game::removeFromParent;
bool isChildOf(Toplevel* t, Atom object, Atom parent);
// CoordUtility.getX for the narrow, middle and wide layouts.
double layoutX(Toplevel* t, double narrow, double middle, double wide);
// ClipUtility.getNewMovieClip.
Atom libraryClip(Toplevel* t, Atom symbolName, bool mouseEnabled = true, bool mouseChildren = true);
Atom libraryClip(
    Toplevel* t, std::string_view symbolName, bool mouseEnabled = true, bool mouseChildren = true);
// Tracer.log of the texts joined as script's `a + b + ...`.
void trace(Toplevel* t, std::initializer_list<Atom> parts);
// The sound manager's playSound(name, loop, -1, 0, 0, false): the channel.
Atom playEffect(Toplevel* t, Atom gameModule, std::string_view name, bool loop = false);
// A value that eases by fraction towards target.
inline double eased(double value, double target, double fraction)
{
    return value + (target - value) * fraction;
}

} // namespace game::stations
} // namespace tvmplus
