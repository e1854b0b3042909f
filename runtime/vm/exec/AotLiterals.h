// runtime/vm/exec/AotLiterals.h
//
// Object and array literals of compiled code. Both are made by the builtin
// classes through the installed object creators; a toplevel without the
// Object or Array class raises VerifyError 1014 naming it.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
struct MethodFrame;

// A plain Object of the method's Toplevel with count operands taken as
// (name, value) pairs, stored from the last pair to the first (so the first
// of two equal names wins). A name that is not a non-null string raises
// TypeError 1009; names are interned.
Atom aotNewObject(MethodFrame* frame, int32_t count, const Atom* operands);
// An Array of the count values.
Atom aotNewArray(MethodFrame* frame, int32_t count, const Atom* values);
Atom aotNewArrayEnv(MethodEnv* env, const Atom* values, int32_t count);

} // namespace tvmplus
