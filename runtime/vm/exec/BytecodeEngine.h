// runtime/vm/exec/BytecodeEngine.h
//
// BytecodeEngine: how the execution policy verifies and runs methods that
// keep a bytecode body. The standard engine is the bytecode verifier with
// the interpreter (Interpreter.h); the verifier alone runs nothing (a
// verified method raises Error 1001 when called). Tests may install another
// (ExecutionPolicy::installBytecodeEngine).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class MethodInfo;
class PoolEnv;
class Toplevel;
class VerifiedCodeWriter;

class BytecodeEngine {
public:
    // Verifies method's body for poolEnv, telling writer (the head of the
    // caller's chain) what it accepts; raises the verifier's errors.
    virtual void verify(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv, VerifiedCodeWriter& writer)
        = 0;
    // Runs a verified method; argv[0] is the receiver, the declared
    // arguments are already coerced to their types.
    virtual Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) = 0;

    // The verifier with the interpreter: what the policy installs.
    static BytecodeEngine* standard();
    // The verifier without an interpreter.
    static BytecodeEngine* verifierOnly();

protected:
    ~BytecodeEngine() = default;
};

} // namespace tvmplus
