// runtime/builtins/classes/MathClass.h
//
// MathClass: the class object of Math, which has only constants and static
// functions. It cannot be called (TypeError 1075) nor constructed
// (TypeError 1076), makes no prototype, and every other attempt to create
// an instance through its instance VTable raises TypeError 1107. Its own
// data is the random generator's state, seeded from the monotonic clock
// when the class object is made; each toplevel has its own MathClass and so
// its own generator, used only on that toplevel's thread.
//
// The computations are static members, so that Number's mirrors of them
// (Number.abs ... Number.random) and benchmarks share one definition:
//  - abs, ceil, floor, sqrt: IEEE operations (abs clears the sign bit);
//  - the transcendental functions: the platform's math library;
//  - round: floor(x + 0.5) in doubles, no special case for signed zeros;
//  - pow: the VM's math::pow;
//  - min, max: NaN wins, then -0 below +0 (min) and +0 above -0 (max);
//    rest arguments are converted one at a time and a NaN stops the
//    conversion of those after it;
//  - _min, _max: the two-argument forms whose choice between equal zeros
//    depends on compatibility flag 0x400 (kCompatSignedZeroMinMax).
#pragma once

#include <cstdint>

#include "gen/builtin/Math.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/Random.h"

namespace tvmplus {

class MathClass final : public ClassClosure {
public:
    // Set in the running code's compatibility word: _min prefers -0 and
    // _max +0 between equal zeros given first.
    static constexpr uint32_t kCompatSignedZeroMinMax = 0x400;

    // Seeds the generator from the monotonic clock; leaves the prototype
    // none.
    explicit MathClass(VTable* cvtable);
    // The instance VTable's hook raises TypeError 1107; no prototype.
    static ClassClosure* createClassObject(VTable* cvtable);
    // Clears the generator's state before the class object's own
    // destructor.
    ~MathClass() override;

    [[noreturn]] Atom call(int32_t argc, Atom* argv) override;
    [[noreturn]] Atom construct(int32_t argc, Atom* argv) override;

    // --- Natives, in declaration order ------------------------------------------

    double _min(double x, double y);
    double _max(double x, double y);
    static double abs(double x);
    static double acos(double x);
    static double asin(double x);
    static double atan(double x);
    static double ceil(double x);
    static double cos(double x);
    static double exp(double x);
    static double floor(double x);
    static double log(double x);
    static double round(double x);
    static double sin(double x);
    static double sqrt(double x);
    static double tan(double x);
    static double atan2(double y, double x);
    static double pow(double x, double y);
    double max(double x, double y, const Atom* rest, uint32_t restCount);
    double min(double x, double y, const Atom* rest, uint32_t restCount);
    // The next value of this toplevel's generator: a multiple of 2^-31 in
    // [0, 1).
    double random();

    // --- Shared algorithms ------------------------------------------------------

    // min and max over x, y and the rest arguments, each converted by
    // ToNumber in core only when no NaN came before it.
    static double minOf(TvmCore* core, double x, double y, const Atom* rest, uint32_t restCount);
    static double maxOf(TvmCore* core, double x, double y, const Atom* rest, uint32_t restCount);
    // _min and _max with the compatibility word given.
    static double minPair(double x, double y, uint32_t compatibility);
    static double maxPair(double x, double y, uint32_t compatibility);

    RandomState& generator() { return m_random; }

private:
    RandomState m_random;

public:
    builtinlib::MathClassSlots m_slots {};
};

} // namespace tvmplus
