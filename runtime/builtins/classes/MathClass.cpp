// runtime/builtins/classes/MathClass.cpp: the Math class object, its
// natives in declaration order, and the algorithms Number's mirrors share.
#include "runtime/builtins/classes/MathClass.h"

#include <cmath>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/DoubleTests.h"
#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

MathClass::MathClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    Random::seed(m_random);
}

ClassClosure* MathClass::createClassObject(VTable* cvtable)
{
    // The hook raises TypeError 1107 through the class object's toplevel.
    return createNative<MathClass>(cvtable, impossibleCreateInstance);
}

MathClass::~MathClass()
{
    m_random.state = 0;
    m_random.taps = 0;
    m_random.mask = 0;
}

Atom MathClass::call(int32_t, Atom*)
{
    toplevel()->throwTypeError(errors::kError1075);
}

Atom MathClass::construct(int32_t, Atom*)
{
    toplevel()->throwTypeError(errors::kError1076);
}

// --- Natives ------------------------------------------------------------------------

double MathClass::_min(double x, double y)
{
    return minPair(x, y, core()->currentCompatibilityFlags());
}

double MathClass::_max(double x, double y)
{
    return maxPair(x, y, core()->currentCompatibilityFlags());
}

double MathClass::abs(double x)
{
    return std::fabs(x);
}
double MathClass::acos(double x)
{
    return std::acos(x);
}
double MathClass::asin(double x)
{
    return std::asin(x);
}
double MathClass::atan(double x)
{
    return std::atan(x);
}
double MathClass::ceil(double x)
{
    return std::ceil(x);
}
double MathClass::cos(double x)
{
    return std::cos(x);
}
double MathClass::exp(double x)
{
    return std::exp(x);
}
double MathClass::floor(double x)
{
    return std::floor(x);
}
double MathClass::log(double x)
{
    return std::log(x);
}

// Exactly floor(x + 0.5): every x from -0.5 to -0 gives +0, and
// 0.49999999999999994 gives 1 because the sum rounds up to 1.
double MathClass::round(double x)
{
    return std::floor(x + 0.5);
}

double MathClass::sin(double x)
{
    return std::sin(x);
}
double MathClass::sqrt(double x)
{
    return std::sqrt(x);
}
double MathClass::tan(double x)
{
    return std::tan(x);
}
double MathClass::atan2(double y, double x)
{
    return std::atan2(y, x);
}
double MathClass::pow(double x, double y)
{
    return math::pow(x, y);
}

double MathClass::max(double x, double y, const Atom* rest, uint32_t restCount)
{
    return maxOf(core(), x, y, rest, restCount);
}

double MathClass::min(double x, double y, const Atom* rest, uint32_t restCount)
{
    return minOf(core(), x, y, rest, restCount);
}

double MathClass::random()
{
    return Random::nextDouble(m_random);
}

// --- Shared algorithms ----------------------------------------------------------------

namespace {

// The extreme of x, y and the rest, where beats(v, current) says v replaces
// current; it also settles which of two equal zeros wins.
template <class Beats>
double extremeOf(TvmCore* core, double x, double y, const Atom* rest, uint32_t restCount, Beats beats)
{
    // 1. A NaN among the declared arguments is the result.
    if (isNaNDouble(x))
        return x;
    if (isNaNDouble(y))
        return y;
    double current = beats(y, x) ? y : x;
    // 2. Each rest argument is converted only when no NaN came before it:
    //    a conversion may run script code (valueOf).
    for (uint32_t i = 0; i < restCount; ++i) {
        const double v = core->atomToNumber(rest[i]);
        if (isNaNDouble(v))
            return v;
        if (beats(v, current))
            current = v;
    }
    return current;
}

} // namespace

double MathClass::minOf(TvmCore* core, double x, double y, const Atom* rest, uint32_t restCount)
{
    // -0 wins over an equal +0.
    return extremeOf(core, x, y, rest, restCount,
        [](double v, double current) { return v < current || (isNegativeZero(v) && v == current); });
}

double MathClass::maxOf(TvmCore* core, double x, double y, const Atom* rest, uint32_t restCount)
{
    // +0 wins over an equal -0.
    return extremeOf(core, x, y, rest, restCount, [](double v, double current) {
        return v > current || (v == 0 && !isNegativeZero(v) && v == current);
    });
}

double MathClass::minPair(double x, double y, uint32_t compatibility)
{
    if (isNaNDouble(x))
        return x;
    if (isNaNDouble(y))
        return y;
    if (x < y)
        return x;
    // Equal zeros: -0 given first wins only for content with the flag.
    if (isNegativeZero(x) && x == y && (compatibility & kCompatSignedZeroMinMax))
        return x;
    return y;
}

double MathClass::maxPair(double x, double y, uint32_t compatibility)
{
    if (isNaNDouble(x))
        return x;
    if (isNaNDouble(y))
        return y;
    if (x > y)
        return x;
    // Equal zeros: +0 given first wins only for content with the flag.
    if (x == 0 && !isNegativeZero(x) && x == y && (compatibility & kCompatSignedZeroMinMax))
        return x;
    return y;
}

} // namespace tvmplus
