// runtime/vm/exec/AotArithmetic.h
//
// The script's + operator on atoms, in the two forms the VM needs, and the
// concatenation of typed strings.
//
// Both forms add numbers, join strings, and otherwise convert their
// operands; they differ for an object added to a string: addAtoms (the
// interpreter's form) converts the object with ToString at once, aotAdd
// (compiled code's form) takes its primitive value first (valueOf before
// toString).
//
// Adding two XML or XMLList values makes a new XMLList holding both.
#pragma once

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class String;
class TvmCore;
struct MethodFrame;

// Compiled code's +:
//  1. two numbers (int or double, any mix): the double sum as an atom;
//  2. two non-null strings: their concatenation;
//  3. a non-null string on the left only, or a Date on either side:
//     ToString of both, joined;
//  4. two XML or XMLList values: a new XMLList holding both;
//  5. otherwise both become primitives; when neither is a non-null string
//     the double sum of their numbers, else ToString of both, joined.
Atom aotAdd(TvmCore* core, Atom left, Atom right);

// The interpreter's +:
//  1. two int atoms: the exact sum, an int atom while it lies in
//     [-2^53, 2^53), else a boxed double;
//  2. either operand not a number: with a non-null string or a Date on
//     either side, ToString of both joined; two XML or XMLList values make
//     a new XMLList holding both; else both become primitives and,
//     with a non-null string among them, ToString of both joined;
//  3. otherwise the double sum of the numbers.
Atom addAtoms(TvmCore* core, Atom left, Atom right);

// The two strings joined; a null operand counts as "null".
String* aotConcatStrings(MethodFrame* frame, String* left, String* right);

} // namespace tvmplus
