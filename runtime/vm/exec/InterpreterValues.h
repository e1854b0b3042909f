// runtime/vm/exec/InterpreterValues.h
//
// The value operations of the interpreter's opcodes: conversions,
// arithmetic and comparisons on atoms. Each has its fast paths inline (two
// int atoms, two double atoms, the kinds a conversion leaves alone) and a
// general half out of line that calls what compiled code calls: the core's
// conversions and comparisons (TvmCore), addAtoms, IntegerArithmetic.h.
//
// Relational tests rest on the one less-than test of the core, which
// answers true, false or undefined (a NaN operand): a < b is "a < b gives
// true", a <= b "b < a gives false", a > b "b < a gives true", a >= b "a < b
// gives false". So every relation is false with NaN, and the negated
// branches (ifnlt ... ifnge) take their branch then.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/IntegerArithmetic.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace interp {

// --- Conversions -----------------------------------------------------------------

// The low 32 bits of an int atom, read as signed.
inline int32_t lowInt32(Atom a)
{
    return int32_t(uint32_t(uint64_t(atomIntValue(a))));
}
// Whether a and b are both int atoms, in one test of their kind bits.
constexpr bool bothInt(Atom a, Atom b)
{
    return (((a ^ kIntegerKind) | (b ^ kIntegerKind)) & kAtomKindMask) == 0;
}
inline int32_t toInt32(TvmCore* core, Atom a)
{
    return atomIsInt(a) ? lowInt32(a) : core->atomToInt32(a);
}
inline double toNumber(TvmCore* core, Atom a)
{
    if (atomIsInt(a))
        return double(atomIntValue(a));
    if (atomIsDouble(a))
        return atomDoubleValue(a);
    return core->atomToNumber(a);
}
inline bool toBoolean(TvmCore* core, Atom a)
{
    if (atomIsBoolean(a))
        return a == kTrueAtom;
    if (atomIsInt(a))
        return a != kZeroIntAtom;
    return core->atomToBoolean(a);
}

// convert_i / coerce_i.
inline Atom convertInt(TvmCore* core, Atom a)
{
    return intToAtom(toInt32(core, a));
}
// convert_u / coerce_u: an int atom already in [0, 2^32) stays.
inline Atom convertUint(TvmCore* core, Atom a)
{
    if (atomIsInt(a) && atomIntValue(a) >= 0 && atomIntValue(a) <= int64_t(UINT32_MAX))
        return a;
    return uintToAtom(uint32_t(toInt32(core, a)));
}
// convert_d / coerce_d: numbers stay (an int atom too).
inline Atom convertNumber(TvmCore* core, Atom a)
{
    return atomIsNumber(a) ? a : core->numberAtom(a);
}
// convert_b / coerce_b.
inline Atom convertBoolean(TvmCore* core, Atom a)
{
    return atomIsBoolean(a) ? a : booleanToAtom(toBoolean(core, a));
}
// convert_s: "null" and "undefined" for those values.
Atom convertString(TvmCore* core, Atom a);
// coerce_s: a string (the null string too) stays; the nulls and undefined
// give the null string.
Atom coerceString(TvmCore* core, Atom a);

// A declared argument coerced to its type t (null: any), as
// coerceAtomToType does; a value that already has the type stays without
// the call: an int atom in range for int, a number for Number, an object
// of exactly class t (t not one of the types whose coercion converts).
// The types whose coercion converts an object of their own class.
constexpr uint32_t kConvertingTypes = 1u << kBuiltinBoolean | 1u << kBuiltinInt | 1u << kBuiltinUint
    | 1u << kBuiltinNumber | 1u << kBuiltinString | 1u << kBuiltinVoid;
static_assert(kBuiltinNone < 32, "builtin types index a 32-bit mask");

inline Atom coerceArgument(TvmCore* core, Atom a, const Traits* t)
{
    if (!t)
        return a;
    const BuiltinType type = t->builtinType();
    if (atomIsInt(a)) {
        const int64_t v = atomIntValue(a);
        if (type == kBuiltinNumber || (type == kBuiltinInt && v == lowInt32(a)))
            return a;
    } else if (atomIsObject(a)) {
        const VTable* v = atomPointer<ScriptObject>(a)->vtable();
        if (v && v->traits() == t && !((kConvertingTypes >> uint32_t(type)) & 1u))
            return a;
    }
    return coerceAtomToType(core, a, t);
}

// Whether argc arguments after the receiver suit signature s.
inline bool argumentCountFits(const ResolvedSignature* s, int32_t argc)
{
    return argc >= s->requiredParamCount() && (argc <= s->paramCount() || s->acceptsExtraArguments());
}

// The entry steps of an interpreted method for its arguments (argv[0] the
// receiver, argc after it): the count checked against s (ArgumentError
// through env), then each declared argument given coerced to its type.
inline void checkAndCoerceEachArgument(
    MethodEnv* env, TvmCore* core, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    if (!argumentCountFits(s, argc)) [[unlikely]]
        env->argcError(argc);
    const int32_t declared = argc < s->paramCount() ? argc : s->paramCount();
    for (int32_t i = 1; i <= declared; ++i)
        argv[i] = coerceArgument(core, argv[i], s->paramTraits(i));
}
// The same, the common shape first: there only an int parameter given
// anything but an int atom in range has a step to take. Inline in every
// caller: the shape's test is the whole of most calls' argument steps.
[[gnu::always_inline]] inline void checkAndCoerceArguments(
    MethodEnv* env, TvmCore* core, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    if (s->takesArgumentsPlainly(argc)) [[likely]] {
        for (uint32_t ints = s->intParams(); ints; ints &= ints - 1) {
            const int32_t i = std::countr_zero(ints);
            if (!atomIsInt(argv[i]) || atomIntValue(argv[i]) != lowInt32(argv[i])) [[unlikely]]
                argv[i] = coerceAtomToType(core, argv[i], s->paramTraits(i));
        }
        return;
    }
    checkAndCoerceEachArgument(env, core, argc, argv, s);
}

// --- Arithmetic ----------------------------------------------------------------------

// The operations that ToNumber both operands in their general path.
enum class NumberOp : uint8_t { Subtract, Multiply, Divide, Modulo };

Atom numberOpSlow(TvmCore* core, NumberOp op, Atom a, Atom b);
// The general +: addAtoms.
Atom addSlow(TvmCore* core, Atom a, Atom b);

inline Atom add(TvmCore* core, Atom a, Atom b)
{
    Atom out;
    if (bothInt(a, b)) {
        if (tryIntAtomAddAtoms(a, b, out))
            return out;
        return core->doubleToAtom(double(atomIntValue(a) + atomIntValue(b)));
    }
    return addSlow(core, a, b);
}

inline Atom subtract(TvmCore* core, Atom a, Atom b)
{
    Atom out;
    if (bothInt(a, b)) {
        if (tryIntAtomSubtract(a, b, out))
            return out;
        return core->doubleToAtom(double(atomIntValue(a) - atomIntValue(b)));
    }
    return numberOpSlow(core, NumberOp::Subtract, a, b);
}
inline Atom modulo(TvmCore* core, Atom a, Atom b)
{
    Atom out;
    if (atomIsInt(a) && atomIsInt(b) && tryIntAtomModulo(a, b, out))
        return out;
    return numberOpSlow(core, NumberOp::Modulo, a, b);
}
inline Atom negate(TvmCore* core, Atom a)
{
    Atom out;
    if (atomIsInt(a) && tryIntAtomNegate(a, out))
        return out;
    return core->doubleToAtom(-toNumber(core, a)); // the int 0 gives -0
}
// increment (delta 1) and decrement (-1); an int atom stays one while the
// result lies in [-2^53, 2^53).
inline Atom addDelta(TvmCore* core, Atom a, int32_t delta)
{
    Atom out;
    if (atomIsInt(a) && tryIntAtomAdd(a, delta, out))
        return out;
    return core->numberAtomAdd(atomIsNumber(a) ? a : core->numberAtom(a), delta);
}

// --- Comparisons --------------------------------------------------------------------

enum class Relation : uint8_t { Less, LessEqual, Greater, GreaterEqual };

bool compareSlow(TvmCore* core, Relation r, Atom a, Atom b);

template <Relation R, typename T> inline bool relate(T x, T y)
{
    switch (R) {
    case Relation::Less:
        return x < y;
    case Relation::LessEqual:
        return x <= y;
    case Relation::Greater:
        return x > y;
    case Relation::GreaterEqual:
        return x >= y;
    }
    return false;
}

template <Relation R> inline bool compare(TvmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return relate<R>(atomIntValue(a), atomIntValue(b));
    if (atomIsDouble(a) && atomIsDouble(b))
        return relate<R>(atomDoubleValue(a), atomDoubleValue(b));
    return compareSlow(core, R, a, b);
}

// Abstract (==) and strict (===) equality.
inline bool equals(TvmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return a == b;
    if (atomIsDouble(a) && atomIsDouble(b))
        return atomDoubleValue(a) == atomDoubleValue(b);
    return core->equals(a, b) == kTrueAtom;
}
inline bool strictEquals(TvmCore* core, Atom a, Atom b)
{
    if (bothInt(a, b))
        return a == b;
    if (atomIsDouble(a) && atomIsDouble(b))
        return atomDoubleValue(a) == atomDoubleValue(b);
    return core->strictEquals(a, b) == kTrueAtom;
}

} // namespace interp

} // namespace tvmplus
