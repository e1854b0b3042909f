// game/orders/OrderParts.h: what the orders folder's bodies share.
#pragma once

#include "game/core/ScriptGuards.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <string_view>

namespace tvmplus {

class Toplevel;

namespace game {

// new Vector.<C>() of the class of that qualified name.
Atom newVectorOf(Toplevel* toplevel, std::string_view elementClass);
// Length and element of a script Array or Vector, read as script reads them.
uint32_t lengthOf(Toplevel* toplevel, Atom list);
Atom elementAt(Toplevel* toplevel, Atom list, uint32_t index);
void setElement(Toplevel* toplevel, Atom list, uint32_t index, Atom value);

} // namespace game
} // namespace tvmplus
