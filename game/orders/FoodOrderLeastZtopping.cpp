// game/orders/FoodOrderLeastZtopping.cpp: the least bodies of FoodOrder that
// the build station's toppings call (the cookie count, the placed pieces,
// the pour's switches). The order's full bodies replace this file.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "gen/game/FoodOrder.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

namespace foodorderleast {

using Order = gamelib::FoodOrderSlotsAccess<>;

double numberAt(Toplevel* t, Atom object, std::string_view name)
{
    return t->core()->atomToNumber(game::get(t, object, name));
}

} // namespace foodorderleast

double FoodOrder_getCookieAmount(ScriptObject* self, MethodEnv*)
{
    ScriptObject* cookies = foodorderleast::Order(self).cookies();
    return cookies ? game::lengthOf(self->toplevel(), cookies->toAtom()) : 1;
}

// The tilt of a piece landing on a darid: the nearest darid within its
// radius of x leans it by up to 30 degrees.
double FoodOrder_getPlaceableTargetRotation(ScriptObject* self, double p_x, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ScriptObject* scoops = foodorderleast::Order(self).scoops();
    if (!scoops)
        return 0;
    double best = -1;
    double rotation = 0;
    for (uint32_t i = 0; i < game::lengthOf(t, scoops->toAtom()); ++i) {
        const Atom darid = game::elementAt(t, scoops->toAtom(), i);
        const double reach = 47 * foodorderleast::numberAt(t, darid, "percentScore") / 100;
        const double dx = foodorderleast::numberAt(t, game::get(t, darid, "clip"), "x") - p_x;
        if (std::fabs(dx) <= reach && (best < 0 || std::fabs(dx) < best)) {
            best = std::fabs(dx);
            rotation = reach > 0 ? dx / reach * -30 : 0;
        }
    }
    return rotation;
}

void FoodOrder_addPlaceableTopping(ScriptObject* self, ScriptObject* p_placeable, MethodEnv*)
{
    ScriptObject* placeables = foodorderleast::Order(self).placeables();
    if (placeables)
        game::call(self->toplevel(), placeables->toAtom(), "push",
            { p_placeable ? p_placeable->toAtom() : kNullAtom });
}

bool FoodOrder_isPouring(ScriptObject* self, MethodEnv*)
{
    ScriptObject* topping = foodorderleast::Order(self).topping();
    return topping && game::get(self->toplevel(), topping->toAtom(), "isPouring") == kTrueAtom;
}

void FoodOrder_stopPouring(ScriptObject* self, MethodEnv*)
{
    ScriptObject* topping = foodorderleast::Order(self).topping();
    if (topping && game::get(self->toplevel(), topping->toAtom(), "isPouring") == kTrueAtom)
        game::call(self->toplevel(), topping->toAtom(), "stopPouring", { kFalseAtom });
}

} // namespace tvmplus
