// game/core/quillane/api/utils/CoordUtility.cpp: layout x coordinates for
// the visible stage width, between the narrow (480), middle (568) and wide
// (694) layouts.
#include "gen/game/CoordUtility.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

namespace game {

// Piecewise linear between the three layouts: the width's share of its interval moves the result
// by the same share of the gap between the two coordinates. Width 524 with narrowX 0 and middleX
// 100 gives ratio 44 / 88 = 0.5, so 50.
double layoutX(double width, double narrowX, double middleX, double wideX)
{
    if (width <= 480)
        return narrowX;
    if (width >= 694)
        return wideX;
    if (width > 480 && width <= 568) {
        const double ratio = std::max(0.0, std::min(1.0, (width - 480) / (568 - 480)));
        // floor(v + 0.5) rounds halves upward, so -2.5 becomes -2, where std::round would give -3.
        return std::floor(narrowX + ratio * (middleX - narrowX) + 0.5);
    }
    if (width > 568 && width <= 694) {
        const double ratio = std::max(0.0, std::min(1.0, (width - 568) / (694 - 568)));
        return std::floor(middleX + ratio * (wideX - middleX) + 0.5);
    }
    return narrowX; // NaN
}

} // namespace game

void CoordUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void CoordUtility_setGameModule(ClassClosure* self, Atom p_module, MethodEnv*)
{
    game::set(self->toplevel(), self->toAtom(), gamelib::members::CoordUtility::gameModule, p_module);
}

double CoordUtility_getX(ClassClosure* self, double p_narrowX, double p_middleX, double p_wideX, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    try {
        // The module is read from the class's own static on each call, so a change made through
        // setGameModule or by script takes effect at the next call.
        const Atom module = game::get(t, self->toAtom(), gamelib::members::CoordUtility::gameModule);
        // Until a module is set, callers get the narrow coordinate, not an error.
        if (module == kNullAtom)
            return p_narrowX;
        // The visible width is the distance between the module's two edges, so a left edge below
        // zero widens it: -44 and 524 make 568, the middle layout.
        const double width
            = self->core()->atomToNumber(game::get(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT))
            - self->core()->atomToNumber(game::get(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
        return game::layoutX(width, p_narrowX, p_middleX, p_wideX);
    } catch (const ScriptException& e) {
        // An ordinary script error while reading the module falls back to the narrow coordinate;
        // an uncatchable one has to keep unwinding.
        if (e.isUncatchable())
            throw;
        return p_narrowX;
    }
}

} // namespace tvmplus
