// runtime/builtins/bytes/SerialisedMembers.h
//
// The members the object encodings write for a class: the public variable
// slots and getter-setter pairs of the class and then of its bases, without
// constants, methods, lone getters or setters, and without those marked
// [Transient]. Encoding 3's class description takes every level's entry,
// so an accessor pair overridden below its declaring class is named at
// each level that declares it; encoding 0's script values name each member
// once (the most derived declaration's place).
#pragma once

#include "runtime/vm/core/AtomList.h"

namespace tvmplus {

class Toplevel;
class Traits;

// Appends the names (interned strings) to names; everyLevel keeps a name
// each time a level declares it.
void appendSerialisedMembers(Toplevel* toplevel, Traits* traits, AtomList& names, bool everyLevel = false);

} // namespace tvmplus
