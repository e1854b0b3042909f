// runtime/builtins/classes/NumberClass.h
//
// NumberClass: the class object of Number. Numbers are atoms, never
// objects: calling or constructing Number gives the converted value itself
// (no argument: 0). Its natives are the text conversions behind toString
// with a radix and toFixed, toPrecision and toExponential, the smallest
// positive double, and mirrors of Math's functions; Number.random draws
// from the Math class object's generator, so both share one sequence.
#pragma once

#include <cstdint>

#include "gen/builtin/Number.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/MathClass.h"

namespace tvmplus {

class NumberClass final : public ClassClosure {
public:
    explicit NumberClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // Calling Number converts as new does, whatever the argument count.
    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    // No argument: 0; else ToNumber of the first.
    Atom construct(int32_t argc, Atom* argv) override;

    // --- Natives, in declaration order ------------------------------------------

    static double abs(double x) { return MathClass::abs(x); }
    static double acos(double x) { return MathClass::acos(x); }
    static double asin(double x) { return MathClass::asin(x); }
    static double atan(double x) { return MathClass::atan(x); }
    static double ceil(double x) { return MathClass::ceil(x); }
    static double cos(double x) { return MathClass::cos(x); }
    static double exp(double x) { return MathClass::exp(x); }
    static double floor(double x) { return MathClass::floor(x); }
    static double log(double x) { return MathClass::log(x); }
    static double round(double x) { return MathClass::round(x); }
    static double sin(double x) { return MathClass::sin(x); }
    static double sqrt(double x) { return MathClass::sqrt(x); }
    static double tan(double x) { return MathClass::tan(x); }
    static double atan2(double y, double x) { return MathClass::atan2(y, x); }
    static double pow(double x, double y) { return MathClass::pow(x, y); }
    double max(double a, double b, const Atom* rest, uint32_t restCount);
    double min(double a, double b, const Atom* rest, uint32_t restCount);
    // The next value of the Math class object's generator (class 16).
    double random();

    // toString's text: the shortest decimal form for radix 10, NaN and the
    // infinities (the radix is not checked then); else the integral part
    // in radix 2..36, RangeError 1003 for another radix.
    String* _numberToString(double x, int32_t radix);
    // toFixed (mode 1), toPrecision (2) and toExponential (3): precision
    // 1..21 for mode 2, 0..20 otherwise, else RangeError 1002.
    String* _convert(double x, int32_t precision, int32_t mode);
    // The precisions mode accepts, bounds included.
    struct PrecisionRange {
        int32_t low;
        int32_t high;
    };
    static PrecisionRange precisionRange(int32_t mode);
    // _convert's text without the error: null out of range.
    static String* convertText(TvmCore* core, double x, int32_t precision, int32_t mode);
    // The smallest positive denormal double, or the smallest normal one
    // where the processor flushes denormals to zero.
    double _minValue();

    builtinlib::NumberClassSlots m_slots {};
};

} // namespace tvmplus
