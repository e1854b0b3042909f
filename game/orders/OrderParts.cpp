// game/orders/OrderParts.cpp
#include "game/orders/OrderParts.h"

#include "game/core/ScriptCalls.h"
#include "gen/builtin/BuiltinBlock.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>

namespace tvmplus::game {

Atom newVectorOf(Toplevel* toplevel, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* element = static_cast<ClassClosure*>(objectOf(definition(toplevel, elementClass)));
    return vectors->newTypedVector(element, 0)->toAtom();
}

uint32_t lengthOf(Toplevel* toplevel, Atom list)
{
    // ToInt32 wraps modulo 2^32, so every length comes back whole.
    return uint32_t(toplevel->core()->atomToInt32(get(toplevel, list, "length")));
}

// By index, as script's list[i] reaches an Array's or a Vector's element
// (a Vector has no element named "0").
Atom elementAt(Toplevel* toplevel, Atom list, uint32_t index)
{
    ScriptObject* object = objectOf(list);
    return object ? object->getUintProperty(index) : get(toplevel, list, std::to_string(index));
}

void setElement(Toplevel* toplevel, Atom list, uint32_t index, Atom value)
{
    if (ScriptObject* object = objectOf(list))
        object->setUintProperty(index, value);
    else
        set(toplevel, list, std::to_string(index), value);
}

} // namespace tvmplus::game
