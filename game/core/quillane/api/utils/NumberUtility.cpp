// game/core/quillane/api/utils/NumberUtility.cpp: the studio's number
// helpers: a random whole number below a limit, a distance, angle units.
#include "gen/game/NumberUtility.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <numbers>

namespace tvmplus {

void NumberUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// floor(Math.random() x limit), through the script's own generator (so a
// run's seed fixes it).
double NumberUtility_getRandom(ClassClosure* self, double p_limit, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double draw = t->core()->atomToNumber(game::call(t, game::definition(t, "Math"), "random"));
    return std::floor(draw * p_limit);
}

// The two x coordinates come first, then the two y.
double NumberUtility_getDist(ClassClosure*, double p_x1, double p_x2, double p_y1, double p_y2, MethodEnv*)
{
    return std::sqrt((p_x2 - p_x1) * (p_x2 - p_x1) + (p_y2 - p_y1) * (p_y2 - p_y1));
}

double NumberUtility_degreesToRads(ClassClosure*, double p_degrees, MethodEnv*)
{
    return std::numbers::pi * p_degrees / 180;
}

double NumberUtility_radsToDegrees(ClassClosure*, double p_radians, MethodEnv*)
{
    return p_radians * 180 / std::numbers::pi;
}

} // namespace tvmplus
