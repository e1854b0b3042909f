// game/orders/TakeOrderParts.h: what the two order-taking scenes share (the
// counter's in TakeOrderScreen.cpp, the dining room's and phone's in
// DiningTakeOrderScreen.cpp).
#pragma once

#include "game/core/ScriptGuards.h"
#include "gen/game/TakeOrderScreen.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptException;
class ScriptObject;
class Toplevel;

namespace takeorder {

using Screen = gamelib::TakeOrderScreenSlotsAccess<>;

// The screen's own field by name, as script reads and writes it.
Atom field(ScriptObject* self, std::string_view name);
void setField(ScriptObject* self, std::string_view name, Atom value);
// A field of the game module ("hud", "customerManager", ...).
Atom moduleField(ScriptObject* self, std::string_view name);
// A named child of the scene clip.
Atom child(ScriptObject* self, std::string_view name);
double numberOf(Toplevel* t, Atom object, std::string_view name);
void detach(Toplevel* t, Atom object);
Atom headOfLine(ScriptObject* self);
// The art, the kerned name format and the layout listener.
void setupScreen(ScriptObject* self, const char* symbol);
// On the stage beyond the side it comes from, the blurred edge leading.
void beginSlideIn(ScriptObject* self, double direction);
void dropBlur(ScriptObject* self);
void putBlur(ScriptObject* self, bool leftEdge);
double offStage(ScriptObject* self, bool left);
// The lobby picture let go (its pixels are the serving screen's too).
void releaseBackdrop(ScriptObject* self);
// An error's message, as script reads e.message.
using game::errorMessage;

} // namespace takeorder
} // namespace tvmplus
