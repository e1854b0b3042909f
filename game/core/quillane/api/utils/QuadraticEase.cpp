// game/core/quillane/api/utils/QuadraticEase.cpp: the studio's quadratic
// ease in and out over a duration.
#include "gen/game/QuadraticEase.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void QuadraticEase_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// Starts slow: c * (t/d)^2 + b.
double QuadraticEase_easeIn(ClassClosure*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    const double t = p_t / p_d;
    return p_c * t * t + p_b;
}

// Slows toward the end: b - c * (t/d) * (t/d - 2).
double QuadraticEase_easeOut(ClassClosure*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    const double t = p_t / p_d;
    return p_b - p_c * t * (t - 2);
}

// Accelerates over the first half of the duration and slows over the second.
double QuadraticEase_easeInOut(ClassClosure*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    const double t = p_t / (p_d / 2);
    if (t < 1)
        return p_c / 2 * t * t + p_b;
    return -p_c / 2 * ((t - 1) * (t - 3) - 1) + p_b;
}

} // namespace tvmplus
