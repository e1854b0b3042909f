// game/orders/TakeOrderParts.h: what the two order-taking scenes share (the
// counter's in TakeOrderScreen.cpp, the dining room's and phone's in
// DiningTakeOrderScreen.cpp).
#pragma once

#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "gen/game/TakeOrderScreen.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptException;
class ScriptObject;
class Toplevel;

namespace takeorder {

using Screen = gamelib::TakeOrderScreenSlotsAccess<>;

using game::scenefields::child;
using game::scenefields::field;
using game::scenefields::isTrue;
using game::scenefields::moduleField;
using game::scenefields::numberOf;
using game::scenefields::setField;

using game::removeFromParent;
Atom headOfLine(ScriptObject* self);
// The art, the kerned name format and the layout listener.
void setupScreen(ScriptObject* self, const char* symbol);
// On the stage beyond the side it comes from, the blurred edge leading.
void beginSlideIn(ScriptObject* self, double direction);
using game::scenefields::dropBlur;
using game::scenefields::offStage;
using game::scenefields::putBlur;
// The lobby picture let go (its pixels are the serving screen's too).
void releaseBackdrop(ScriptObject* self);
// An error's message, as script reads e.message.
using game::errorMessage;

} // namespace takeorder
} // namespace tvmplus
