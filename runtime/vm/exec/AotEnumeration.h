// runtime/vm/exec/AotEnumeration.h
//
// for-in and for-each-in of compiled code. hasNext2 advances the pair
// (object, index) the loop keeps in two variables; aotNextName and
// aotNextValue read the name or value at that index from the same source:
// a namespace's own enumeration, the object's next-name/next-value
// operations, or for other primitives the prototype of their type.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
struct MethodFrame;

// Index below 1: the null string. Null raises TypeError 1009, undefined
// 1010; a primitive whose type has no prototype gives undefined.
Atom aotNextName(MethodFrame* frame, Atom object, int32_t index);
// Index below 1: undefined; otherwise as aotNextName.
Atom aotNextValue(MethodFrame* frame, Atom object, int32_t index);
// The loop step of the two variables (see hasNext2): 1 while more follow.
int32_t aotHasNext2(MethodEnv* env, Atom* object, int32_t* index);

} // namespace tvmplus
