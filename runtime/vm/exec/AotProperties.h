// runtime/vm/exec/AotProperties.h
//
// Property access of compiled code where the receiver's type is known only
// at run time: reads, writes, initialisation and deletion by name (static,
// late-bound and with a run-time namespace), access through the base class,
// descendants and the in operator. Every entry point takes the caller's
// MethodFrame, from which it finds the MethodEnv and its Toplevel; a
// multiname is the address of its record in the pool.
//
// Null receivers raise TypeError 1009, undefined 1010. No entry point
// returns after raising.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Multiname;
struct MethodFrame;

Atom aotGetProperty(MethodFrame* frame, const Multiname* name, Atom receiver);
// name is the run-time name; a dictionary-keyed receiver takes an object
// name as its key directly.
Atom aotGetPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver);
// TypeError 1080 unless nsAtom is a Namespace.
Atom aotGetPropertyRuntimeNs(MethodFrame* frame, const Multiname* name, Atom nsAtom, Atom receiver);

void aotSetProperty(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value);
void aotSetPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver, Atom value);

// Constants are written only from the initialiser of their class.
void aotInitProperty(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value);
void aotInitPropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver, Atom value);

// 1 when deleted; an XMLList name raises TypeError 1119 before any lookup.
int32_t aotDeletePropertyLate(MethodFrame* frame, const Multiname* name, Atom nameAtom, Atom receiver);

Atom aotGetSuper(MethodFrame* frame, const Multiname* name, Atom receiver);
void aotSetSuper(MethodFrame* frame, const Multiname* name, Atom receiver, Atom value);

// TypeError 1016 for anything but an object.
Atom aotGetDescendants(MethodFrame* frame, const Multiname* name, Atom object);
int32_t aotInOperator(MethodFrame* frame, Atom name, Atom object);

} // namespace tvmplus
