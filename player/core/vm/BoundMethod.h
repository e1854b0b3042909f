// player/core/vm/BoundMethod.h
//
// A closure of one of an object's methods bound to that object, as script
// code gets it by naming the method (for a listener, say).
#pragma once

#include <cstdint>

namespace tvmplus {

class FunctionObject;
class ScriptObject;
class Toplevel;

// The method of self at dispatchId, bound to self.
FunctionObject* boundMethod(Toplevel* toplevel, ScriptObject* self, uint32_t dispatchId);

} // namespace tvmplus
