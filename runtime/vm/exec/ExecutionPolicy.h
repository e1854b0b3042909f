// runtime/vm/exec/ExecutionPolicy.h
//
// ExecutionPolicy: the VM's execution manager. It decides what the two entry
// words of every MethodInfo hold and implements the generic call:
//
//   typed entry  uintptr_t (MethodEnv*, argc, cells), or the double form
//                for a method whose declared result is Number (cells as the
//                generic invoker takes them, CompiledInvoker.h);
//   atom entry   Atom (MethodEnv*, argc, Atom* argv), argv[0] the receiver.
//
// Life of the entries: cleared when the method is made; once its signature
// is resolved both hold first-call stubs, which prepare the method (resolve,
// verify) and install the real entries:
//   native method    typed = its argument thunk (with a debugger attached,
//                    nativeDebugWrapper around it: a call-stack entry the
//                    debugger traces), atom = unbox, call, box;
//   compiled method  typed = invokeCompiled or invokeCompiledNumber,
//                    atom = invokeCompiledFromAtoms (unbox, the typed
//                    entry's steps, box, in one pass);
//   bytecode method  verified by the bytecode engine, then atom = the
//                    engine's interpreter (argument count checked first) and
//                    typed = box the cells, interpret, unbox the result, so
//                    that a typed call of an interpreted method has a target.
// The bytecode engine (BytecodeEngine.h) is the verifier and the
// interpreter (Interpreter.h); with the verifier alone a verified method
// raises Error 1001 naming it when called. A failed verification marks the method
// and leaves the stubs: every call verifies and fails again. With the
// verify-all or verify-only setting every method a block can reach is
// verified when the block is prepared (VerifyAllPass.h).
//
// Trace ("execpolicy" verbose word): "execpolicy OSR=<threshold> (<id>)
// <method>" for every bytecode method made, "execpolicy interp <method>"
// for every method verified for the interpreter.
//
// A MethodEnv's own entry word starts as a copy-on-first-call mark; the
// first typed call through the environment copies the method's typed entry
// into it (callTyped below).
//
// Interface buckets of a VTable start empty (not built); the first interface
// call through a bucket builds it (InterfaceDispatch.h).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/exec/BytecodeEngine.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class MethodCallPath;
class MethodEnv;
class MethodInfo;
class PoolEnv;
class PoolObject;
class ResolvedSignature;
class Toplevel;

using AtomEntry = Atom (*)(MethodEnv* env, int32_t argc, Atom* argv);

class ExecutionPolicy final : public ExecutionManager {
public:
    void methodCreated(MethodInfo* method) override;
    void methodEnvCreated(MethodEnv* env) override;
    void signatureResolved(MethodInfo* method) override;
    void vtableResolved(VTable* vtable) override;
    void notifyPoolPrepared(PoolObject* pool, Toplevel* toplevel, PoolEnv* poolEnv) override;
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override;
    Atom apply(MethodEnv* env, Atom receiver, const Atom* elements, int64_t count) override;

    // Prepares method for running with toplevel and poolEnv (that of the
    // environment being called) and installs its real entries (see above).
    static void verifyMethod(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv);

    // Sets a bytecode method's on-stack-replacement threshold (the
    // setting's, or its metadata's) with the policy's trace line.
    static void setOsrThreshold(MethodInfo* method, uint32_t threshold);

    // Installs engine (null: the standard engine, the verifier with the
    // interpreter); answers the previous.
    static BytecodeEngine* installBytecodeEngine(BytecodeEngine* engine);

    // The mark a MethodEnv's entry word holds until its first typed call.
    static void* copyEntryOnFirstCallMark();
};

// Calls env's typed entry with argument cells (argc after the receiver):
// callTyped for every result type but Number (the native representation in
// a word), callTypedNumber for Number.
uintptr_t callTyped(MethodEnv* env, int32_t argc, uint64_t* cells);
double callTypedNumber(MethodEnv* env, int32_t argc, uint64_t* cells);

// Calls env's atom entry: argv[0] the receiver, argc arguments after it.
Atom callAtoms(MethodEnv* env, int32_t argc, Atom* argv);
// The same with the receiver apart from the arguments, args[1..argc]
// (args[0] is not read; args may be null when argc is 0), as a base
// constructor's call from a compiled or native constructor holds them: a
// compiled or native callee unboxes them in place, any other gets them
// copied after the receiver into one vector (on the stack while it fits).
// The callee's steps, errors and frames are those of callAtoms.
Atom callAtomsWithReceiver(MethodEnv* env, Atom receiver, int32_t argc, const Atom* args);
// The same for a caller holding the callee's resolved signature s (its
// method's): an interpreted callee is entered with it directly, anything
// else through its atom entry.
Atom callAtomsWithSignature(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s);
// Whether method initialises its object before its body runs (the
// initialiser of its declaring Traits, or a slot initialiser without a
// body): such calls need the atom entry's own steps.
bool initialisesItsObject(MethodInfo* method);
// callAtomsWithSignature for a callee that a caller's site found not to
// initialise its object (keyed by the callee's method): an interpreted
// callee is run by the standard interpreter without the entry's
// initialiser steps.
Atom callPlainWithSignature(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s);
// Whether env's atom entry is the standard interpreter's: a caller holding
// the signature of a method that does not initialise its object may then
// make the entry's argument steps (interp::checkAndCoerceArguments) and
// call Interpreter::run itself, as callPlainWithSignature does.
bool entersStandardInterpreter(const MethodEnv* env);
// The word that test compares a method's atom entry with: the standard
// interpreter's entry while it is the bytecode engine, otherwise a word no
// method's entry ever holds. Inline for the dispatch loop's calls.
extern const void* gStandardInterpreterEntry;
inline bool entersStandardInterpreter(const void* atomEntry)
{
    return atomEntry == gStandardInterpreterEntry;
}
// Whether env's calls go through the policy (its invoke is callAtoms), so
// that a caller may call callAtoms or callAtomsWithSignature itself.
bool callsThroughPolicy(MethodEnv* env);

// How a Toplevel calls methods of script objects: through the method's slot
// in the receiver's VTable (its MethodEnv), by the atom entry. The host's
// toplevel set-up installs it (Toplevel::setMethodCallPath).
MethodCallPath* vtableMethodCallPath();

} // namespace tvmplus
