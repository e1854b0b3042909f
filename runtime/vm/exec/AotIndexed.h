// runtime/vm/exec/AotIndexed.h
//
// Indexed access of compiled code (o[i]) where the receiver's type is known
// only at run time. A non-negative index within the object's index range
// goes straight to the object's indexed operations without making a string;
// any other index is the property named by the index's decimal string.
//
// Primitive receivers read through the prototype of their type; writes to a
// primitive raise ReferenceError 1056. Null raises TypeError 1009,
// undefined 1010.
//
// The array element forms take an object the compiled code knows to be an
// Array (any script object serves): its own index rules through the
// object's int and Number operations. The typed vectors' element forms
// (aotIntVectorGet and its twins) take the vector classes themselves and
// live with them (runtime/builtins/classes/AotVectorElements.h).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

struct MethodFrame;

Atom aotGetIntIndexed(MethodFrame* frame, int32_t index, Atom receiver);
Atom aotGetUintIndexed(MethodFrame* frame, uint32_t index, Atom receiver);
// Indexed for a whole number from 0 to 2^31 - 1, else by the number's name.
Atom aotGetDoubleIndexed(MethodFrame* frame, Atom receiver, double index);

void aotSetIntIndexed(MethodFrame* frame, int32_t index, Atom receiver, Atom value);
void aotSetUintIndexed(MethodFrame* frame, uint32_t index, Atom receiver, Atom value);
// Indexed for a whole number from 0 to 2^32 - 1, else by the number's name.
void aotSetDoubleIndexed(MethodFrame* frame, Atom receiver, Atom value, double index);

class ScriptObject;

Atom aotArrayGetUint(MethodFrame* frame, uint32_t index, ScriptObject* array);
Atom aotArrayGetInt(MethodFrame* frame, int32_t index, ScriptObject* array);
Atom aotArrayGetDouble(MethodFrame* frame, ScriptObject* array, double index);
void aotArraySetUint(MethodFrame* frame, uint32_t index, ScriptObject* array, Atom value);
void aotArraySetInt(MethodFrame* frame, int32_t index, ScriptObject* array, Atom value);
void aotArraySetDouble(MethodFrame* frame, double index, ScriptObject* array, Atom value);

} // namespace tvmplus
