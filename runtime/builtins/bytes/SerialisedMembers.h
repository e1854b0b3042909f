// runtime/builtins/bytes/SerialisedMembers.h
//
// The members the object encodings write for a class: the public variable
// slots and getter-setter pairs of the class and then of its bases, once
// each (the most derived declaration's place), without constants, methods,
// lone getters or setters, and without those marked [Transient].
#pragma once

#include "runtime/vm/core/AtomList.h"

namespace tvmplus {

class Toplevel;
class Traits;

// Appends the names (interned strings) to names.
void appendSerialisedMembers(Toplevel* toplevel, Traits* traits, AtomList& names);

} // namespace tvmplus
