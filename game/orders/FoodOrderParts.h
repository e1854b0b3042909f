// game/orders/FoodOrderParts.h: what the food order's two files share (its
// journey through the stations in FoodOrder.cpp, what goes onto the plate in
// FoodOrderContents.cpp).
#pragma once

#include "game/core/ScriptValues.h"
#include "game/orders/OrderParts.h"
#include "gen/game/FoodOrder.h"
#include "runtime/vm/core/Atom.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace foodorder {

using Slots = gamelib::FoodOrderSlotsAccess<>;

Atom atomOf(ScriptObject* object);
Atom moduleOf(ScriptObject* self);
// A field of the game module ("hud", "buildScreen", ...).
Atom moduleField(ScriptObject* self, std::string_view name);
using game::numberOf;
using game::removeFromParent;
bool isText(Toplevel* t, Atom value, std::string_view text);
// Each non-null element of a list, first to last.
template <class Each> void forEachPresent(Toplevel* t, Atom list, Each each);
uint32_t countOf(Toplevel* t, Atom list);

} // namespace foodorder
} // namespace tvmplus

namespace tvmplus::foodorder {

template <class Each> void forEachPresent(Toplevel* t, Atom list, Each each)
{
    if (atomIsNullOrUndefined(list))
        return;
    const uint32_t length = game::lengthOf(t, list);
    for (uint32_t i = 0; i < length; ++i) {
        const Atom element = game::elementAt(t, list, i);
        if (!atomIsNullOrUndefined(element))
            each(element, i);
    }
}

} // namespace tvmplus::foodorder
