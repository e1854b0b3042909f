// runtime/builtins/classes/NumberClass.cpp: the Number class object, its
// natives, and the bodies of Number's constructor and TX3 methods.
#include "runtime/builtins/classes/NumberClass.h"

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace builtinlib;

namespace {

// The method bodies below are free functions, while _numberToString and _convert need a class
// object for their core and toplevel; this finds the one belonging to the caller's environment.
NumberClass* numberClassOf(MethodEnv* env)
{
    return Number_class(toplevelOf(env));
}

} // namespace

Atom NumberClass::construct(int32_t argc, Atom* argv)
{
    // argv[0] is the receiver and argc does not count it, so the first argument is argv[1], which
    // must not be read when argc is 0.
    if (argc <= 0)
        return intToAtom(0);
    return core()->numberAtom(argv[1]);
}

// --- Natives ------------------------------------------------------------------------

double NumberClass::max(double a, double b, const Atom* rest, uint32_t restCount)
{
    return MathClass::maxOf(core(), a, b, rest, restCount);
}

double NumberClass::min(double a, double b, const Atom* rest, uint32_t restCount)
{
    return MathClass::minOf(core(), a, b, rest, restCount);
}

double NumberClass::random()
{
    return Math_class(toplevel())->random();
}

String* NumberClass::_numberToString(double x, int32_t radix)
{
    TvmCore* c = core();
    // Tested before the radix range, so NaN with radix 99 still gives its text, while 5 with radix
    // 99 raises the error.
    if (radix == 10 || isNaNDouble(x) || infinitySign(x) != 0)
        return c->numberToString(x);
    if (radix < 2 || radix > 36)
        toplevel()->throwRangeError(errors::kError1003, c->internInt(radix));
    return c->doubleToRadixString(radix, x);
}

String* NumberClass::_convert(double x, int32_t precision, int32_t mode)
{
    // A null text is taken to mean a bad precision: toFixed(25) gets null and reports 25 with the
    // bounds 0 and 20.
    if (String* text = convertText(core(), x, precision, mode))
        return text;
    TvmCore* c = core();
    const PrecisionRange range = precisionRange(mode);
    toplevel()->throwRangeError(
        errors::kError1002, c->internInt(precision), c->internInt(range.low), c->internInt(range.high));
}

NumberClass::PrecisionRange NumberClass::precisionRange(int32_t mode)
{
    return mode == DTOSTR_PRECISION ? PrecisionRange { 1, 21 } : PrecisionRange { 0, 20 };
}

String* NumberClass::convertText(TvmCore* core, double x, int32_t precision, int32_t mode)
{
    // The range test is unsigned, so negative precisions fail it.
    const PrecisionRange range = precisionRange(mode);
    // One comparison checks both bounds. For toPrecision (1..21), 21 gives 20 > 20, which passes;
    // 0 gives 0 - 1, which wraps to 4294967295 and is refused.
    if (uint32_t(precision) - uint32_t(range.low) > uint32_t(range.high - range.low))
        return nullptr;
    // Null also for a mode outside 1..3, which only this class passes.
    return core->numberToString(mode, precision, x);
}

// --- Constructor and TX3 methods -----------------------------------------------------

void Number_construct(double self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, doubleToAtom(env, self), 0, nullptr);
}

String* Number_toString(double self, Atom p_radix, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    return numberClassOf(env)->_numberToString(self, core->atomToInt32(p_radix));
}

double Number_valueOf(double self, MethodEnv*)
{
    return self;
}

// An undefined precision converts to 0, which lies within 0..20, so it needs no case of its own as
// in toPrecision.
String* Number_toExponential(double self, Atom p_p, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    return numberClassOf(env)->_convert(self, core->atomToInt32(p_p), DTOSTR_EXPONENTIAL);
}

// Undefined has to be caught before the integer conversion: it would become 0, below the lowest
// precision of 1, and raise RangeError 1002.
String* Number_toPrecision(double self, Atom p_p, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    // p == undefined, so null too: the plain text form.
    if (atomIsNullOrUndefined(p_p))
        return core->numberToString(self);
    return numberClassOf(env)->_convert(self, core->atomToInt32(p_p), DTOSTR_PRECISION);
}

String* Number_toFixed(double self, Atom p_p, MethodEnv* env)
{
    TvmCore* core = toplevelOf(env)->core();
    return numberClassOf(env)->_convert(self, core->atomToInt32(p_p), DTOSTR_FIXED);
}

} // namespace tvmplus
