// runtime/builtins/classes/Tx3MethodCall.h
//
// callTx3Method: a call of a receiver's method in the library's TX3
// namespace, from a hand-written body. Prototype functions use it to reach
// the typed method they stand for: a public-name call would find the
// prototype function itself again.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;

// argv[0] is the receiver, argv[1..argc] the arguments; the call's errors
// are the script's (TypeError 1009 on a null receiver, 1006 when the name
// is not a method). argv is the VM's argument vector and may be changed.
Atom callTx3Method(MethodEnv* env, const char* name, int32_t argc, Atom* argv);

} // namespace tvmplus
