// runtime/vm/exec/AotComparisons.cpp
#include "runtime/vm/exec/AotComparisons.h"

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

// Reduces the core's atom answers to C booleans by comparing them with the true or false atom.
// Relational tests settle two int atoms directly and leave other pairs to the core's less-than.
bool aotEquals(MethodFrame* frame, Atom a, Atom b)
{
    return frame->core()->equals(a, b) == kTrueAtom;
}

bool aotStrictEquals(MethodFrame* frame, Atom a, Atom b)
{
    return frame->core()->strictEquals(a, b) == kTrueAtom;
}

bool aotStringEquals(MethodFrame*, const String* a, const String* b)
{
    // Identity also covers two nulls; a single null fails below.
    if (a == b)
        return true;
    return a && b && a->equals(b);
}

bool aotLessThan(MethodFrame* frame, Atom a, Atom b)
{
    if (atomIsInt(a) && atomIsInt(b))
        return atomIntValue(a) < atomIntValue(b);
    return frame->core()->compareAtoms(a, b) == kTrueAtom;
}

bool aotLessEquals(MethodFrame* frame, Atom a, Atom b)
{
    if (atomIsInt(a) && atomIsInt(b))
        return atomIntValue(a) <= atomIntValue(b);
    // Operands are swapped: 2 <= 2.5 asks whether 2.5 < 2. Testing for the false atom keeps
    // undefined from passing.
    return frame->core()->compareAtoms(b, a) == kFalseAtom;
}

bool aotGreaterEquals(MethodFrame* frame, Atom a, Atom b)
{
    if (atomIsInt(a) && atomIsInt(b))
        return atomIntValue(a) >= atomIntValue(b);
    return frame->core()->compareAtoms(a, b) == kFalseAtom;
}

} // namespace tvmplus
