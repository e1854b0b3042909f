// runtime/vm/exec/AotComparisons.h
//
// Equality and relational comparison of atoms for compiled code, as C
// booleans (native 0 or 1, not the Boolean atoms).
//
// The relational tests all rest on one less-than test that answers true,
// false or undefined (a NaN operand): a < b is "less-than gives true";
// a <= b is "b < a gives false", so an undefined answer makes both false.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class String;
struct MethodFrame;

// Abstract equality (==).
bool aotEquals(MethodFrame* frame, Atom a, Atom b);
// Strict equality (===): int and double atoms compare by value.
bool aotStrictEquals(MethodFrame* frame, Atom a, Atom b);
// The same String, or both non-null with the same code units (whatever
// their storage: 8 or 16 bits, dependent or not).
bool aotStringEquals(MethodFrame* frame, const String* a, const String* b);

// a < b; false with a NaN operand.
bool aotLessThan(MethodFrame* frame, Atom a, Atom b);
// a <= b, which holds when b < a is false; false with a NaN operand.
bool aotLessEquals(MethodFrame* frame, Atom a, Atom b);
// a >= b, which holds when a < b is false; false with a NaN operand.
bool aotGreaterEquals(MethodFrame* frame, Atom a, Atom b);

} // namespace tvmplus
