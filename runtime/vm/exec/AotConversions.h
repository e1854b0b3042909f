// runtime/vm/exec/AotConversions.h
//
// Conversions that compiled code calls where a value of run-time type (an
// atom) meets a typed destination, or a native number must become an atom.
// Each is one forwarding step to the atom layer of the core; what they fix
// is the calling form: which arguments come and whether the result is an
// atom, a C boolean (native 0 or 1, not the Boolean atoms), a double or a
// 32-bit integer.
//
// Pure conversions are inline: compiled code reaches them without a call.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Namespace;
class String;
class TvmCore;
struct MethodFrame;

// --- Atom to native ------------------------------------------------------------

// The object's default value; every other atom unchanged.
Atom aotToPrimitive(MethodFrame* frame, Atom a);
double aotToNumber(MethodFrame* frame, Atom a);
int32_t aotToInt32(MethodFrame* frame, Atom a);
// ToInt32's 32 bits read as unsigned (ToUint32).
uint32_t aotToUint32(MethodFrame* frame, Atom a);
bool aotToBoolean(MethodFrame* frame, Atom a);
// "null" and "undefined" for those values.
String* aotToString(MethodFrame* frame, Atom a);
// The String type's coercion: null for the null kinds and undefined.
String* aotCoerceString(MethodFrame* frame, Atom a);
// The Namespace type's coercion: null for the null kinds and undefined, the
// namespace of a namespace atom; anything else raises TypeError 1034.
Namespace* aotCoerceNamespace(MethodFrame* frame, Atom a);
// The text of a value placed in an XML literal: null "null", undefined
// "undefined", booleans and numbers their string form, strings, namespaces
// and other objects their string form trimmed of XML white space and
// escaped as element content.
String* aotEscapeXml(MethodFrame* frame, Atom a);

// False for 0, -0 and NaN.
inline bool aotDoubleToBoolean(double x)
{
    return x == x && x != 0;
}
// Only the true atom itself; no conversion.
inline bool aotIsTrue(MethodFrame*, Atom a)
{
    return a == kTrueAtom;
}
// The Object type's coercion: undefined becomes null.
inline Atom aotUndefinedToNull(MethodFrame*, Atom a)
{
    return a == kUndefinedAtom ? kNullObjectAtom : a;
}

// --- Native to atom ------------------------------------------------------------

// An int atom when x equals a 32-bit signed integer and is not -0, else a
// boxed double.
Atom aotNumberToAtom(TvmCore* core, double x);
inline Atom aotUintToAtom(MethodFrame*, uint32_t u)
{
    return uintToAtom(u);
}

// --- Doubles to integers ---------------------------------------------------------

// ToInt32: modulo 2^32; NaN and the infinities give 0. The first argument
// is not read (compiled code passes whatever it has at hand).
int32_t aotDoubleToInt32(const void* unused, double x);

// Truncation toward zero clamped to [0, 4294967295]; NaN gives 0.
inline uint32_t aotDoubleToUint32Truncate(double x)
{
    if (!(x > 0)) // NaN, the zeros and negatives
        return 0;
    if (x >= 4294967295.0)
        return UINT32_MAX;
    return uint32_t(x); // x in (0, 2^32 - 1): the truncating cast is defined
}

// For atoms the verifier proved to be numbers (int or double kinds). Any
// other atom goes through ToNumber rather than being read as a box.
double aotNumberAtomToDouble(MethodFrame* frame, Atom a);
// An int atom's low 32 bits; a double truncated and clamped as
// aotDoubleToUint32Truncate.
uint32_t aotNumberAtomToUint32(MethodFrame* frame, Atom a);
// For atoms of a null kind, int or double: 0 for the nulls, an int atom's
// low 32 bits, ToUint32 of a double. A double is not clamped to the signed
// range first: uint values from 2^31 up are boxed doubles (doubleToAtom),
// and such a clamp would turn every one of them into 2147483647.
uint32_t aotAtomToUint32(MethodFrame* frame, Atom a);

// --- Pointers and the remainder --------------------------------------------------

// The pointer inside the atom (its low three bits cleared).
inline void* aotAtomToPointer(MethodFrame*, Atom a)
{
    return atomPointer<void>(a);
}
// The builtin library's own copy of aotAtomToPointer.
inline void* aotAtomToPointerBuiltin(MethodFrame*, Atom a)
{
    return atomPointer<void>(a);
}

// The % operator on numbers: the remainder with the sign of x (fmod).
inline double aotFmod(double x, double y)
{
    return std::fmod(x, y);
}

} // namespace tvmplus
