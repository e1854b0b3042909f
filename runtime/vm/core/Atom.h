// runtime/vm/core/Atom.h
//
// Atom: the VM's universal script value, one 64-bit word.
//
// Bit layout: the low three bits are the kind, the rest is the payload.
//   kind 0  null           only the word 0
//   kind 1  object         ScriptObject pointer; the word 1 is the null object
//   kind 2  string         String pointer; the word 2 is the null string
//   kind 3  namespace      Namespace pointer; the word 3 is the null namespace
//   kind 4  special        only the word 4: undefined
//   kind 5  boolean        5 false, 13 true (value << 3 | 5)
//   kind 6  integer        signed value << 3 | 6, decoded by arithmetic >> 3
//   kind 7  number         pointer to an 8-byte IEEE double on the collected heap
//
// Invariants:
//  1. The words 0 to 3 are all null: a null test is `atom < 4`, a test for
//     null or undefined `atom <= 4`. Every operation treats the four alike.
//  2. Collected objects are 8-aligned, so a pointer and its kind share the
//     word; the pointer is the word with the low three bits cleared.
//  3. An integer atom made from a 32-bit value holds that value; integer
//     arithmetic keeps integer atoms in [-2^53, 2^53) and boxes the rest.
//  4. A double is an integer atom exactly when it equals a 32-bit signed
//     integer and is not -0 (see doubleIsInt32Value). So one number may
//     appear in either form; every comparison treats both forms alike.
#pragma once

#include <cstdint>

namespace tvmplus {

using Atom = uint64_t;

enum AtomKind : uint32_t {
    kNullKind = 0,
    kObjectKind = 1,
    kStringKind = 2,
    kNamespaceKind = 3,
    kSpecialKind = 4,
    kBooleanKind = 5,
    kIntegerKind = 6,
    kNumberKind = 7,
};

inline constexpr Atom kAtomKindMask = 7;

inline constexpr Atom kNullAtom = 0;
inline constexpr Atom kNullObjectAtom = kObjectKind;
inline constexpr Atom kNullStringAtom = kStringKind;
inline constexpr Atom kNullNamespaceAtom = kNamespaceKind;
inline constexpr Atom kUndefinedAtom = kSpecialKind;
inline constexpr Atom kFalseAtom = kBooleanKind;
inline constexpr Atom kTrueAtom = (Atom(1) << 3) | kBooleanKind;
inline constexpr Atom kZeroIntAtom = kIntegerKind;

// Integer atoms made by arithmetic stay in [kIntAtomMin, kIntAtomMax).
inline constexpr int64_t kIntAtomMax = int64_t(1) << 53;
inline constexpr int64_t kIntAtomMin = -kIntAtomMax;

// The canonical NaN that the core boxes once (TvmCore::nanAtom).
inline constexpr uint64_t kCanonicalNaNBits = 0x7FFFFFFFE0000000ull;

constexpr AtomKind atomKind(Atom a)
{
    return AtomKind(a & kAtomKindMask);
}
constexpr uintptr_t atomPointerBits(Atom a)
{
    return uintptr_t(a & ~kAtomKindMask);
}
template <typename T> T* atomPointer(Atom a)
{
    return reinterpret_cast<T*>(atomPointerBits(a));
}

constexpr bool atomIsNull(Atom a)
{
    return a < 4;
}
constexpr bool atomIsNullOrUndefined(Atom a)
{
    return a <= kUndefinedAtom;
}
// Kinds 1-3 point at reference-counted objects; kind 7 at a plain box.
constexpr bool atomIsCounted(Atom a)
{
    return atomKind(a) >= kObjectKind && atomKind(a) <= kNamespaceKind && !atomIsNull(a);
}
constexpr bool atomIsObject(Atom a)
{
    return atomKind(a) == kObjectKind && !atomIsNull(a);
}
constexpr bool atomIsString(Atom a)
{
    return atomKind(a) == kStringKind && !atomIsNull(a);
}
constexpr bool atomIsNamespace(Atom a)
{
    return atomKind(a) == kNamespaceKind && !atomIsNull(a);
}
constexpr bool atomIsBoolean(Atom a)
{
    return atomKind(a) == kBooleanKind;
}
constexpr bool atomIsInt(Atom a)
{
    return atomKind(a) == kIntegerKind;
}
constexpr bool atomIsDouble(Atom a)
{
    return atomKind(a) == kNumberKind;
}
constexpr bool atomIsNumber(Atom a)
{
    return atomIsInt(a) || atomIsDouble(a);
}

// The signed payload of an integer atom (arithmetic shift keeps the sign).
constexpr int64_t atomIntValue(Atom a)
{
    return int64_t(a) >> 3;
}
// The payload of a boolean atom: 0 or 1.
constexpr bool atomBooleanValue(Atom a)
{
    return (a >> 3) != 0;
}
// The double a number atom boxes. Only for atomIsDouble atoms.
inline double atomDoubleValue(Atom a)
{
    return *atomPointer<const double>(a);
}

constexpr Atom intToAtom(int32_t i)
{
    return (uint64_t(int64_t(i)) << 3) | kIntegerKind;
}
constexpr Atom uintToAtom(uint32_t u)
{
    return (uint64_t(u) << 3) | kIntegerKind;
}
constexpr Atom booleanToAtom(bool b)
{
    return b ? kTrueAtom : kFalseAtom;
}

constexpr bool inIntAtomRange(int64_t v)
{
    return v >= kIntAtomMin && v < kIntAtomMax;
}
// Only for values already known to be inIntAtomRange.
constexpr Atom int53ToAtom(int64_t v)
{
    return (uint64_t(v) << 3) | kIntegerKind;
}

// Tags a pointer to a collected object with its kind. The pointer must be
// 8-aligned (invariant 2).
template <typename T> Atom pointerToAtom(T* p, AtomKind kind)
{
    return Atom(reinterpret_cast<uintptr_t>(p)) | kind;
}

// Integer-atom fast path of increment and decrement: true with the sum when
// it stays in the integer-atom range, false when the caller must box.
constexpr bool tryIntAtomAdd(Atom intAtom, int32_t delta, Atom& out)
{
    const int64_t sum = atomIntValue(intAtom) + delta; // |payload| <= 2^60: no overflow
    if (!inIntAtomRange(sum))
        return false;
    out = int53ToAtom(sum);
    return true;
}

} // namespace tvmplus
