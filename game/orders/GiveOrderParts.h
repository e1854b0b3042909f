// game/orders/GiveOrderParts.h: what the serving scene's files share: its
// set-up and lobby picture (GiveOrderScreen.cpp), its timeline
// (GiveOrderPresentation.cpp), its grading (GradingOrder.cpp,
// GradingBuild.cpp) and the delivery variant (DiningGiveOrderScreen.cpp).
#pragma once

#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GiveOrderScreen.h"
#include "runtime/vm/core/Atom.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;

namespace giveorder {

using GiveScreen = gamelib::GiveOrderScreenSlotsAccess<>;

using game::scenefields::child;
using game::scenefields::field;
using game::scenefields::isTrue;
using game::scenefields::moduleField;
using game::scenefields::numberOf;
using game::scenefields::setField;

bool isText(Toplevel* t, Atom value, std::string_view wanted);
// Math.random, the script's own generator (so --seed fixes it).
double random(Toplevel* t);
// A variant from 1 to variants, ceil(draw * variants): a draw of exactly 0
// would give 0, which no reaction has, so it is drawn again.
template <class Draw> double variantFrom(double variants, Draw draw)
{
    double variant = 0;
    while (variant < 1)
        variant = std::ceil(draw() * variants);
    return variant;
}
void trace(Toplevel* t, std::initializer_list<Atom> parts);

// On the stage beyond the side it comes from, target x 0, the blurred edge
// leading (the station flags are the caller's).
void enterStage(ScriptObject* self, double direction);
// The slide-out's target beyond the side it leaves by, the blurred edge
// trailing.
void slideOut(ScriptObject* self, double direction);
using game::removeFromParent;
using game::scenefields::dropBlur;
using game::scenefields::offStage;
using game::scenefields::putBlur;
// The day's lobby drawn out of focus into a bitmap (or the one drawn
// ahead, when it is of the same lobby), with its line in the log.
Atom drawLobby(ScriptObject* self);
// The drawing itself, and what it is drawn from.
Atom paintLobby(ScriptObject* self);
std::string lobbyFrom(ScriptObject* self);
// The customer whose order is on the build station's plate.
Atom servedOrder(ScriptObject* self);

} // namespace giveorder
} // namespace tvmplus
