// runtime/vm/exec/InterpreterValues.cpp: the general halves of the
// interpreter's value operations.
#include "runtime/vm/exec/InterpreterValues.h"

#include <cmath>

#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/AotArithmetic.h"

namespace tvmplus::interp {

// Handles the string conversions, and the arithmetic and comparisons whose operands need more than
// the inline tests. Each function first settles a cheap case or converts its operands, then leaves
// the rest to the core or to addAtoms; numeric results computed here become atoms again through
// doubleToAtom.
Atom convertString(TvmCore* core, Atom a)
{
    if (atomIsString(a))
        return a;
    return core->atomToString(a)->toAtom();
}

Atom coerceString(TvmCore* core, Atom a)
{
    // Tests the kind alone, so the null string passes through unchanged instead of becoming text.
    if (atomKind(a) == kStringKind)
        return a;
    if (atomIsNullOrUndefined(a))
        return kNullStringAtom;
    return core->atomToString(a)->toAtom();
}

[[gnu::noinline]] Atom addSlow(TvmCore* core, Atom a, Atom b)
{
    if (atomIsDouble(a) && atomIsDouble(b))
        return core->doubleToAtom(atomDoubleValue(a) + atomDoubleValue(b));
    return addAtoms(core, a, b);
}

[[gnu::noinline]] Atom numberOpSlow(TvmCore* core, NumberOp op, Atom a, Atom b)
{
    // Left operand first: its conversion may run script code.
    const double x = toNumber(core, a);
    const double y = toNumber(core, b);
    switch (op) {
    case NumberOp::Subtract:
        return core->doubleToAtom(x - y);
    case NumberOp::Multiply:
        return core->doubleToAtom(x * y);
    case NumberOp::Divide:
        return core->doubleToAtom(x / y);
    // fmod keeps the sign of the dividend: -7 and 3 give -1. A zero divisor gives NaN.
    case NumberOp::Modulo:
        return core->doubleToAtom(std::fmod(x, y));
    }
    __builtin_unreachable();
}

[[gnu::noinline]] bool compareSlow(TvmCore* core, Relation r, Atom a, Atom b)
{
    switch (r) {
    case Relation::Less:
        return core->compareAtoms(a, b) == kTrueAtom;
    case Relation::LessEqual:
        // The test is for false, not for "other than true": 1 <= NaN gets undefined from the core,
        // and the relation must then be false.
        return core->compareAtoms(b, a) == kFalseAtom;
    case Relation::Greater:
        return core->compareAtoms(b, a) == kTrueAtom;
    case Relation::GreaterEqual:
        return core->compareAtoms(a, b) == kFalseAtom;
    }
    __builtin_unreachable();
}

} // namespace tvmplus::interp
