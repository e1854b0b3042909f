// runtime/builtins/classes/FunctionObject.h
//
// FunctionObject: a function value. It is also class-like: new on it makes
// a plain Object delegating to the function's prototype (its instance
// VTable is Object's). Calling it runs its method environment with the
// receiver coerced to the method's receiver type; a null or undefined
// receiver becomes the global object of the script that made it.
//
// Invariants:
//  1. The environment is set once, by the constructor.
//  2. callProc is never null.
//  3. Every call runs getCallMethodEnv(), so a subclass that answers
//     another environment (a method closure) is called through it.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class MethodEnv;

class FunctionObject : public ClassClosure {
public:
    // apply refuses arrays longer than this (Error 1023).
    static constexpr uint32_t kMaxApplyArguments = 1u << 20;

    using CallProc = Atom (*)(FunctionObject* function, int32_t argc, Atom* argv);

    FunctionObject(VTable* functionVTable, MethodEnv* env);
    // For subclasses with their own call entry (method closures); env may be
    // null when the subclass finds its environment elsewhere.
    FunctionObject(VTable* functionVTable, MethodEnv* env, CallProc callProc);
    ~FunctionObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    static FunctionObject* create(VTable* functionVTable, MethodEnv* env);
    // The call procedure of ordinary functions.
    static Atom callFunction(FunctionObject* function, int32_t argc, Atom* argv);

    MethodEnv* env() const { return m_env; }
    // The receiver rule alone: null and undefined become the defining
    // script's global object; others are coerced to the receiver type.
    virtual Atom coercedReceiver(Atom receiver);
    virtual MethodEnv* getCallMethodEnv() { return m_env; }

    // The natives of Function.
    int32_t getLength();
    Atom getPrototype() const { return ClassClosure::getPrototype(); }
    // null and undefined clear it; another non-object: TypeError 1049.
    void setPrototype(Atom value);
    using ClassClosure::setPrototype;
    Atom call(Atom thisArg, const Atom* argv, uint32_t argc);
    Atom apply(Atom thisArg, Atom argArray);

    // --- Object protocol ------------------------------------------------------
    Atom call(int32_t argc, Atom* argv) override { return m_callProc(this, argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;
    String* formatObjectString() override;
    ScriptObject* asCallable() override { return this; }
    MethodEnv* functionEnvHook() override { return m_env; }
    ScopeChain* functionScopeHook() override;
    Atom coerce(int32_t argc, Atom* argv) override { return m_callProc(this, argc, argv); }

protected:
    // Runs the call environment (getCallMethodEnv) with argv[0] as receiver;
    // TypeError 1006 when there is none left (a weak closure whose method
    // died).
    Atom invoke(int32_t argc, Atom* argv);

private:
    CallProc m_callProc;
    MethodEnv* m_env = nullptr;
};

} // namespace tvmplus
