// runtime/vm/exec/IntegerArithmetic.h
//
// Integer fast paths of the script's arithmetic, shared by compiled code and
// the interpreter. None of them overflows in C++: 32-bit arithmetic wraps
// in unsigned types, and int-atom arithmetic works on payloads below 2^60 in
// magnitude, whose sums and differences fit 64 bits.
//
// Two families:
//  - int32*: the int type's operators on 32-bit values, wrapping modulo
//    2^32 as the script's integer operations do. Division and remainder give
//    what ToInt32 makes of the Number result, so a zero divisor gives 0 and
//    INT32_MIN / -1 wraps to INT32_MIN instead of trapping.
//  - tryIntAtom*: the exact result of two int atoms while it stays in the
//    int-atom range [-2^53, 2^53); false sends the caller to its double path.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

// --- The int type (32-bit two's complement, wrapping) ---------------------------

constexpr int32_t int32Add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
constexpr int32_t int32Subtract(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
constexpr int32_t int32Multiply(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}
constexpr int32_t int32Negate(int32_t a)
{
    return int32_t(0u - uint32_t(a));
}

// Shift counts use their low five bits.
constexpr int32_t int32ShiftLeft(int32_t a, int32_t count)
{
    return int32_t(uint32_t(a) << (uint32_t(count) & 31));
}
constexpr int32_t int32ShiftRight(int32_t a, int32_t count)
{
    return a >> (uint32_t(count) & 31);
}
constexpr uint32_t uint32ShiftRight(int32_t a, int32_t count)
{
    return uint32_t(a) >> (uint32_t(count) & 31);
}

// ToInt32 of the quotient a / b. Every quotient of two 32-bit integers lies
// farther from the next integer than its rounding error, so truncating the
// exact quotient (C++ division) gives what ToInt32 makes of the double.
constexpr int32_t int32DivideToInt32(int32_t a, int32_t b)
{
    if (b == 0)
        return 0; // the infinities and NaN
    if (b == -1)
        return int32Negate(a); // INT32_MIN / -1 is 2^31, which wraps
    return a / b;
}

// ToInt32 of the remainder a % b (the sign of a).
constexpr int32_t int32RemainderToInt32(int32_t a, int32_t b)
{
    if (b == 0 || b == -1)
        return 0; // NaN; any x % -1 is a zero (INT32_MIN % -1 would trap)
    return a % b;
}

// --- Int atoms (values in [-2^53, 2^53)) ---------------------------------------

constexpr bool tryIntAtomAddAtoms(Atom a, Atom b, Atom& out)
{
    const int64_t sum = atomIntValue(a) + atomIntValue(b);
    if (!inIntAtomRange(sum))
        return false;
    out = int53ToAtom(sum);
    return true;
}

constexpr bool tryIntAtomSubtract(Atom a, Atom b, Atom& out)
{
    const int64_t difference = atomIntValue(a) - atomIntValue(b);
    if (!inIntAtomRange(difference))
        return false;
    out = int53ToAtom(difference);
    return true;
}

// The truncating remainder for a non-zero divisor. A zero remainder of a
// negative dividend stays the int 0 (the double path would give -0).
constexpr bool tryIntAtomModulo(Atom a, Atom b, Atom& out)
{
    const int64_t divisor = atomIntValue(b);
    if (divisor == 0)
        return false;
    out = int53ToAtom(atomIntValue(a) % divisor); // |dividend| < 2^60: no INT64_MIN / -1
    return true;
}

// Negation, except of 0 (whose negation is the double -0) and of -2^53
// (whose negation leaves the range).
constexpr bool tryIntAtomNegate(Atom a, Atom& out)
{
    const int64_t v = atomIntValue(a);
    if (v == 0 || !inIntAtomRange(-v))
        return false;
    out = int53ToAtom(-v);
    return true;
}

} // namespace tvmplus
