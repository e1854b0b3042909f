// runtime/builtins/classes/MethodClosure.h
//
// MethodClosure: a method read as a value, bound to the receiver it was read
// from. It is a function object: Function's call and apply, Function-typed
// parameters and typeof treat it as one. Calling it calls the method on the
// bound receiver whatever receiver the call passes. The VM hands out one
// closure per environment and receiver (an object's closures in its own
// table, other receivers' in the environment's closure cache), so two reads
// of one method from one object give the identical object and closures can
// serve as listeners.
//
// Two forms:
//  - strong: the function-object part holds the environment; the closure
//    holds the receiver;
//  - weak (weakCopy): holds both through weak references, for holders that
//    must not keep the receiver alive. Once the receiver is gone the weak
//    closure calls with a null receiver and is no longer callable.
//
// The MethodClosure class object (builtin class 15) makes closures through
// MethodClosureClass::create, which the builtin object creators offer the
// VM as makeMethodClosure.
//
// Invariants:
//  1. A strong closure's environment and receiver never change.
//  2. A weak closure has no environment in its function-object part; its
//     two weak references are set at creation and never change.
//  3. The caches map (receiver, environment) -> weak atom of the closure
//     (an object receiver's closures in one table of its own, see
//     MethodClosure.cpp); they never hold a closure or a receiver alive.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/FunctionObject.h"

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {

class MethodEnv;

class MethodClosure final : public FunctionObject {
public:
    // The closure of env bound to receiver: the cached one while it lives,
    // else a new one of the closure class's instance VTable with prototype
    // as its prototype (delegate), recorded in env's closure cache.
    static MethodClosure* create(VTable* ivtable, ScriptObject* prototype, MethodEnv* env, Atom receiver);
    // A hint: about count methods are about to be bound to receiver (a
    // constructor registering its frame methods), so its closures' table
    // is made with room for them instead of growing one doubling at a time.
    static void expectBindings(Toplevel* toplevel, Atom receiver, uint32_t count);

    ~MethodClosure() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Function-object part ------------------------------------------------

    // The receiver calls use, whatever receiver is passed: the saved one, or
    // for a weak closure the weakly held object (the null object once gone).
    Atom coercedReceiver(Atom) override { return receiverForCall(); }
    // The environment calls run in (for a weak closure, null once it died).
    MethodEnv* getCallMethodEnv() override { return callEnv(); }

    MethodEnv* callEnv() const;
    Atom receiverForCall() const;
    // The receiver for hashing and equality (the same as receiverForCall).
    Atom hashReceiver() const { return receiverForCall(); }

    bool isWeak() const { return m_weakEnv != nullptr; }
    // Whether calling still reaches the receiver (a strong closure always).
    bool isCallable() const;
    // A weak closure of the same environment and receiver; the closure
    // itself when it is weak already or its receiver is not an object.
    MethodClosure* weakCopy();

    // Same environment and same receiver (by the hashing receiver).
    bool equals(const MethodClosure* other) const;
    uint64_t hash() const;

    // --- Object protocol -------------------------------------------------------

    // TypeError 1064 naming the method: a method is no constructor.
    Atom construct(int32_t argc, Atom* argv) override;
    MethodClosure* asMethodClosure() override { return this; }
    MethodEnv* functionEnvHook() override { return callEnv(); }
    ScopeChain* functionScopeHook() override;
    // "MC{<receiver> <method>}@<address>".
    void writeDebugName(TextWriter& writer) const override;

private:
    MethodClosure(VTable* ivtable, ScriptObject* prototype, MethodEnv* env);
    static MethodClosure* allocate(VTable* ivtable, ScriptObject* prototype, MethodEnv* env);
    // The call entry of both forms: argv[0] is replaced by the bound receiver.
    static Atom callBound(FunctionObject* function, int32_t argc, Atom* argv);

    Atom m_receiver = 0; // strong form only; atom barrier
    VHgc::GCWeakRef* m_weakEnv = nullptr; // weak form only
    VHgc::GCWeakRef* m_weakReceiver = nullptr; // weak form only
};

} // namespace tvmplus
