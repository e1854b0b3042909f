// game/orders/TicketParts.h: what the ticket's two files share (its moves in
// Ticket.cpp, its panels and baked picture in TicketPanels.cpp).
#pragma once

#include "game/core/ScriptValues.h"
#include "game/orders/OrderParts.h"
#include "gen/game/Ticket.h"
#include "runtime/vm/core/Atom.h"

#include <string_view>

namespace tvmplus {

class ScriptObject;
class Toplevel;

namespace ticketparts {

using Slots = gamelib::TicketSlotsAccess<>;

Atom atomOf(ScriptObject* object);
Atom moduleOf(ScriptObject* self);
// A field of the game module ("hud", "ticketManager", ...).
Atom moduleField(ScriptObject* self, std::string_view name);
// A named child of the display's clip ("sidetray", "zoomholder", ...).
Atom hudChild(ScriptObject* self, std::string_view name);
using game::numberOf;
void place(Toplevel* t, Atom object, double x, double y);
using game::removeFromParent;
// String(value).
Atom textOf(Toplevel* t, Atom value);
// The special's logo on the ticket, let go of its pixels and its parent.
void releaseSpecialLogo(ScriptObject* self);

} // namespace ticketparts
} // namespace tvmplus
