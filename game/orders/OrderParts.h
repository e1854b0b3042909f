// game/orders/OrderParts.h: what the orders folder's bodies share.
#pragma once

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptException.h"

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

// A block whose script errors are caught and handed to failed (to be logged
// or dropped); an uncatchable error goes on up.
template <class Body, class Failed> void ignoreErrors(Body body, Failed failed)
{
    try {
        body();
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        failed(e);
    }
}

template <class Body> void ignoreErrors(Body body)
{
    ignoreErrors(body, [](const ScriptException&) {});
}

} // namespace game
} // namespace tvmplus
