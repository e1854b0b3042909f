// runtime/vm/exec/MethodEnv.h
//
// MethodEnv: a method bound to one scope chain, and through it to one VTable,
// one pool environment and one Toplevel: the object every call goes through
// (the last argument of every compiled function).
//
// Invariants:
//  1. With a scope chain, the chain's VTable belongs to the method's
//     declaring Traits (checked at construction; functions and catch and
//     activation scopes are exempt: they have no declaring Traits).
//  2. The closure-and-activation word goes from empty to one of the two
//     single forms, and at most once to the two-word record.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class CallStackEntry;
class CodeContext;
class MethodInfo;
class PoolEnv;
class ScopeChain;
class ScriptObject;
class Toplevel;
class Traits;
class VTable;
class WeakKeyHashtable;

class MethodEnv : public VHgc::GCFinalizedObject {
public:
    // An environment without a scope (methods that tests of stack traces and
    // the debugger make). Allocate with AllocHasPointers.
    explicit MethodEnv(MethodInfo* method)
        : m_method(method)
    {
    }
    // The method bound to scope (VerifyError 1107 when the scope's VTable is
    // not of the method's declaring Traits). Allocate with create.
    MethodEnv(MethodInfo* method, ScopeChain* scope);
    static MethodEnv* create(VHgc::GC* gc, MethodInfo* method, ScopeChain* scope);
    // Exact tracing (create allocates traced): the method, the scope, the
    // activation VTable or its record with the closure cache, and the
    // function object.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    MethodInfo* method() const { return m_method; }
    ScopeChain* scope() const { return m_scope; }
    VTable* vtable() const;
    Toplevel* toplevel() const;
    PoolEnv* poolEnv() const;
    CodeContext* codeContext() const;
    void* typedEntry() const { return m_typedEntry; }
    void setTypedEntry(void* entry) { m_typedEntry = entry; }

    // For a function: the function object this environment belongs to.
    ScriptObject* functionObject() const { return m_functionObject; }
    void setFunctionObject(ScriptObject* function);

    // --- Arguments ---------------------------------------------------------------

    // ArgumentError 1063 naming the required count and argc.
    [[noreturn]] void argcError(int32_t argc);
    // An Array of argv[p + 1 .. argc] for p declared parameters (empty when
    // argc does not exceed p).
    ScriptObject* createRest(const Atom* argv, int32_t argc);
    // The arguments array of argv[1 .. argc] with its "callee".
    ScriptObject* createArguments(const Atom* argv, int32_t argc);

    // --- Activation and closures -----------------------------------------------

    // The VTable of the method's activation objects, made on first use;
    // null when the method needs no activation.
    VTable* getActivationVTable();
    // A new activation object; the running form also runs its initialiser.
    ScriptObject* newActivation();
    ScriptObject* newActivationAndInit();
    // The table of method closures made for this environment, by receiver.
    WeakKeyHashtable* closureCache();

    // --- Hooks ---------------------------------------------------------------------

    // Pushes entry for this method (with its locals) and runs the entry
    // hooks: the debugger, the call counter.
    void debugEnter(CallStackEntry& entry, Atom* locals, const uint8_t* localTypes, void* frameWord);
    // Runs the exit hooks: the caller's entry becomes the top again.
    void debugExit(CallStackEntry& entry);
    uint64_t invocationCount() const;
    // One more call of this environment's method.
    void countInvocation();
    // The captured scope values, innermost first, as an Array (null when
    // there are none).
    ScriptObject* scopeChainArray();
    // TypeError 1010 for undefined, 1009 otherwise (VerifyError 1107 while
    // the toplevel has no TypeError class).
    [[noreturn]] void throwNullOrUndefined(Atom value);

    // --- Class and function creation -------------------------------------------

    // A new class object of class Traits ct whose base class object is base
    // (may be null), in outer with the captured scope values.
    ScriptObject* newclass(Traits* ct, ScriptObject* base, ScopeChain* outer, const Atom* scopes);
    // A new function object of method, with the captured scope values.
    ScriptObject* newfunction(MethodInfo* method, const Atom* scopes);

private:
    // Tags of the closure-and-activation word.
    static constexpr uintptr_t kClosureCacheOnly = 1;
    static constexpr uintptr_t kActivationAndCache = 2;
    static constexpr uintptr_t kTagMask = 3;

    void* m_typedEntry = nullptr;
    MethodInfo* m_method;
    ScopeChain* m_scope = nullptr;
    uintptr_t m_closureAndActivation = 0;
    ScriptObject* m_functionObject = nullptr;
};

// Entry point of compiled code: the arguments object of argv[1 .. argc]
// (argv[0] is the receiver) as an object atom.
Atom aotNewArguments(MethodEnv* env, const Atom* argv, int32_t argc);

// The code context of the code that defined the object's class: null for
// null, for function objects and for catch and activation objects; else
// that of the pool environment of its VTable's initialiser, when it has one.
CodeContext* ownerCodeContext(ScriptObject* object);

} // namespace tvmplus
