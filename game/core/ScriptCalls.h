// game/core/ScriptCalls.h: how the game's bodies say what their script says.
// A member of another object is read, set and called by its public name, as
// script reaches it (so an override or a dynamic property answers); a class
// is found by its qualified name, as getDefinitionByName finds it.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class ScriptObject;
class String;
class Toplevel;

namespace game {

String* text(Toplevel* toplevel, std::string_view value);
Atom textAtom(Toplevel* toplevel, std::string_view value);
Atom number(Toplevel* toplevel, double value);
// The script's `a + b + ...` over texts: each value as String(value).
String* join(Toplevel* toplevel, std::initializer_list<Atom> values);
// A new script Array of the values in order, as a script literal makes it:
// the tables that class initialisers fill.
ArrayObject* numbers(Toplevel* toplevel, std::span<const double> values);
ArrayObject* texts(Toplevel* toplevel, std::span<const std::string_view> values);

Atom get(Toplevel* toplevel, Atom object, std::string_view name);
void set(Toplevel* toplevel, Atom object, std::string_view name, Atom value);
// object.name(args...); a missing or uncallable member raises TypeError as
// a script call does (the null-reference error for a null object).
Atom call(Toplevel* toplevel, Atom object, std::string_view name, std::initializer_list<Atom> args = {});
// object.name as a bound method, as script reads a method to pass it.
inline Atom method(Toplevel* toplevel, Atom object, std::string_view name)
{
    return get(toplevel, object, name);
}

// The class of that qualified name ("vexa.display.MovieClip"), raising the
// platform's ReferenceError when there is none.
Atom definition(Toplevel* toplevel, std::string_view qualifiedName);
Atom definition(Toplevel* toplevel, String* qualifiedName);
// new Cls(args...)
Atom construct(Atom cls, std::initializer_list<Atom> args = {});
Atom construct(Toplevel* toplevel, std::string_view qualifiedName, std::initializer_list<Atom> args = {});

ScriptObject* objectOf(Atom value);

// The object taken out of its parent, if it has one: script's
// `if (o && o.parent) o.parent.removeChild(o)` (nothing for null).
void removeFromParent(Toplevel* toplevel, Atom object);

} // namespace game
} // namespace tvmplus
