// runtime/builtins/classes/DispatchCall.h
//
// callByDispatchId: the one way a hand-written body calls a method by its
// dispatch id (the generated <Class>Dispatch constants), as compiled code
// calls through a VTable: the arguments are coerced to the method's declared
// types on the way in and the method runs in a frame of its own.
//
//     callByDispatchId(toplevel, vector, builtinlib::Vector_intDispatch::join, separator);
//     callByDispatchId(number->ivtable(), builtinlib::NumberDispatch::toString, receiverAtom, radix);
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

// receiver's method dispatchId (for a class object: its static method)
// with args; TypeError 1009 when receiver is null, as a call on a null
// reference.
template <class... Args>
Atom callByDispatchId(Toplevel* toplevel, ScriptObject* receiver, uint32_t dispatchId, Args... args)
{
    if (!receiver)
        toplevel->throwTypeError(1009);
    Atom argv[] = { receiver->toAtom(), Atom(args)... };
    return toplevel->invokeMethod(receiver->vtable(), dispatchId, int32_t(sizeof...(Args)), argv);
}

// Method dispatchId of vtable with receiver as its receiver (a value whose
// type's VTable it is, a primitive included).
template <class... Args>
Atom callByDispatchId(VTable* vtable, uint32_t dispatchId, Atom receiver, Args... args)
{
    Atom argv[] = { receiver, Atom(args)... };
    return vtable->toplevel()->invokeMethod(vtable, dispatchId, int32_t(sizeof...(Args)), argv);
}

} // namespace tvmplus
