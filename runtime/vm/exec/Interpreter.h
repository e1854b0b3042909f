// runtime/vm/exec/Interpreter.h
//
// Interpreter: the bytecode engine the execution policy installs: the
// verifier (BytecodeVerifier) proves a method's body sound on its first
// call, and the interpreter runs it on every call after.
//
// interpret is one function: a prologue that builds the call's frame
// (InterpreterFrame.h), one dispatch loop over the opcodes, the exit, and a
// catch point that sends script exceptions to the method's own handlers.
// It relies on the verifier for every structural guarantee: operand- and
// scope-stack depths, register indexes, branch targets and operand kinds
// are not tested while running, and operands are decoded without bounds.
//
// Catch point: a method with a HandlerTable arms its exception frame as a
// script try before the loop. A ScriptException that reaches the C++ catch
// around the loop restores the core's state as at arming, and the table is
// searched by the offset of the instruction that raised
// (aotFindBytecodeHandler, the search compiled code uses). A chosen handler
// re-arms the frame and continues with an empty scope stack (every scope
// slot null) and the thrown value alone on the operand stack; otherwise the
// exception goes on, and so does an uncatchable one.
//
// Self calls: a method without handlers calling itself plainly (callstatic
// or callproperty of its own environment and signature) is entered inside
// the running loop, on a block of the native stack the outermost call
// reserves (InLoopFrame, Interpreter.cpp), while nothing keeps the call
// stack; every other call is a C++ call of the callee's run.
//
// Interrupts: at every backward branch (a branch to its own offset or
// before; for lookupswitch a case offset of 0 or less, which is relative to
// the lookupswitch itself) a pending interrupt of the core is served, unless
// the method belongs to the builtin library (MethodInfo::kBuiltin).
//
// Names, properties, slots and calls go out of line (InterpreterOperations.h)
// to what compiled code calls.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/exec/BytecodeEngine.h"

namespace tvmplus {

class ResolvedSignature;
class TvmCore;

class Interpreter final : public BytecodeEngine {
public:
    void verify(
        MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv, VerifiedCodeWriter& writer) override;
    // argv[0] is the receiver, argv[1..argc] the arguments; the caller has
    // checked the count and coerced the declared arguments.
    Atom interpret(MethodEnv* env, int32_t argc, Atom* argv) override;
    // The same with the method's resolved signature s at hand (the atom
    // entry's, which has just read it).
    static Atom run(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s);
    // The same for a caller that holds env's core already (an interpreted
    // call's own): the entry then reads nothing more before its first test.
    static Atom run(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s, TvmCore* core);

    static Interpreter* instance();
};

} // namespace tvmplus
