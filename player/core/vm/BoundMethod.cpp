// player/core/vm/BoundMethod.cpp
#include "player/core/vm/BoundMethod.h"

#include "gen/builtin/MethodClosure.h"
#include "runtime/builtins/classes/CallableClasses.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// Takes the method's environment from self's own vtable, so a subclass's override is what gets
// bound, and has the toplevel's MethodClosure class create the closure with self as its receiver.
FunctionObject* boundMethod(Toplevel* toplevel, ScriptObject* self, uint32_t dispatchId)
{
    return builtinlib::MethodClosure_class<MethodClosureClass>(toplevel)->create(
        self->vtable()->methodEnv(dispatchId), self->toAtom());
}

} // namespace tvmplus
