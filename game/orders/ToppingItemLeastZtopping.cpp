// game/orders/ToppingItemLeastZtopping.cpp: the least constructor of a
// topping record: its arguments kept, the sauce thicknesses by thickness and
// the sheen colours as the sauce colours. The catalogue's full body replaces
// this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/ToppingItem.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <vector>

namespace tvmplus {

void ToppingItem_construct(ScriptObject* self, String* p_type, String* p_pieceName, double p_month,
    double p_capacity, double p_collisionPaddingX, double p_collisionPaddingY, double p_nudgeAmount,
    double p_dropRate, double p_maxSpeed, bool p_isSauce, ArrayObject* p_sauceColors,
    uint32_t p_sauceGlowColor, double p_rotationMin, double p_rotationMax, bool p_isThick,
    double p_heightMapRadiusX, double p_heightMapRadiusY, bool p_inbetweens, bool p_isWhippedCream,
    bool p_isMulticolorSauce, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    gamelib::ToppingItemSlotsAccess<> item(self);
    item.setType(p_type);
    item.setPieceName(p_pieceName);
    item.setMonth(p_month);
    item.setCapacity(p_capacity);
    item.setCollisionPaddingX(p_collisionPaddingX);
    item.setCollisionPaddingY(p_collisionPaddingY);
    item.setNudgeAmount(p_nudgeAmount);
    item.setDropRate(p_dropRate);
    item.setMaxSpeed(p_maxSpeed);
    item.setIsSauce(p_isSauce);
    ArrayObject* colours = p_sauceColors ? p_sauceColors : game::numbers(t, std::vector<double> {});
    item.setSauceColors(colours);
    item.setSauceGlowColor(p_sauceGlowColor);
    item.setRotationMin(p_rotationMin);
    item.setRotationMax(p_rotationMax);
    item.setIsThick(p_isThick);
    item.setHeightMapRadiusX(p_heightMapRadiusX);
    item.setHeightMapRadiusY(p_heightMapRadiusY);
    item.setInbetweens(p_inbetweens);
    item.setIsWhippedCream(p_isWhippedCream);
    item.setIsMulticolorSauce(p_isMulticolorSauce);
    const std::vector<double> done(6, p_isThick ? 5 : 2);
    const std::vector<double> fall(6, p_isThick ? 4 : 1);
    item.setSauceThicknessDone(game::numbers(t, done));
    item.setSauceThicknessFall(game::numbers(t, fall));
    item.setSauceHighlightColors(p_sauceGlowColor ? colours : game::numbers(t, std::vector<double> {}));
}

} // namespace tvmplus
