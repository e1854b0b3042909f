// runtime/vm/core/WeakAtoms.h
//
// Atoms held weakly by the weak heap tables. Undefined, booleans, integers
// and the nulls hold no object and stay as they are; any other atom becomes
// its object's weak reference tagged 7. Inside a weak table tag 7 therefore
// always means a weak reference (a boxed number is held weakly too).
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

Atom makeWeakAtom(Atom a);
constexpr bool isWeakAtom(Atom a)
{
    return atomKind(a) == kNumberKind;
}
// A weak atom whose object has died.
bool weakAtomIsDead(Atom weak);
// The atom a weak atom stands for (undefined once its object has died):
// the object's own atom for counted objects (strings, namespaces, script
// objects), the number atom for a boxed number.
Atom strongAtom(Atom weak);

} // namespace tvmplus
