// runtime/vm/core/BuiltinTypeCoercion.h
//
// coerceToBuiltinType: the conversion of an argument atom to its declared
// type when it is passed to an interpreted or native method. The primitive
// types convert (Boolean, int, uint, Number; undefined becomes null for
// Object); any other type takes the atom unchanged when its kind already
// belongs to the type, and otherwise goes through the general coercion,
// which raises TypeError 1034 for a value the type cannot hold.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;
class Traits;
class TvmCore;

// No Traits: the atom unchanged. Errors are raised through toplevel.
Atom coerceToBuiltinType(TvmCore* core, Atom atom, const Traits* traits, Toplevel* toplevel);

} // namespace tvmplus
