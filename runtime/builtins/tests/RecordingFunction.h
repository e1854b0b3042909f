// runtime/builtins/tests/RecordingFunction.h
//
// A Function object whose calls a test sees and answers, for natives that
// call script functions (replacers, revivers). It shares the method
// environment of an existing function of the booted library; while it
// lives, invocations of that environment are recorded (receiver first, the
// arguments as Strings) and answered by `answer`, and every other
// invocation goes on to the manager installed before.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/exec/ExecutionManager.h"

namespace tvmplus::recording_function {

class RecordingFunction final : public ExecutionManager {
public:
    // A function made from `model`'s class and environment.
    explicit RecordingFunction(FunctionObject* model)
        : m_previous(ExecutionManager::current())
        , m_function(FunctionObject::create(model->vtable(), model->env()))
    {
        // As a function the VM makes: Function.prototype's functions (call,
        // apply) are reachable from it.
        m_function->setDelegate(model->getDelegate());
        ExecutionManager::install(this);
    }
    ~RecordingFunction() { ExecutionManager::install(m_previous); }
    RecordingFunction(const RecordingFunction&) = delete;
    RecordingFunction& operator=(const RecordingFunction&) = delete;

    Atom toAtom() const { return m_function->toAtom(); }
    // What a call with an undefined or null receiver runs with.
    Atom missingReceiver() const { return m_function->coercedReceiver(kUndefinedAtom); }

    void methodCreated(MethodInfo* m) override { m_previous->methodCreated(m); }
    void methodEnvCreated(MethodEnv* e) override { m_previous->methodEnvCreated(e); }
    void signatureResolved(MethodInfo* m) override { m_previous->signatureResolved(m); }
    void vtableResolved(VTable* v) override { m_previous->vtableResolved(v); }
    void notifyPoolPrepared(PoolObject* p, Toplevel* t, PoolEnv* e) override
    {
        m_previous->notifyPoolPrepared(p, t, e);
    }
    Atom apply(MethodEnv* env, Atom receiver, const Atom* elements, int64_t count) override
    {
        return m_previous->apply(env, receiver, elements, count);
    }
    Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) override
    {
        if (env != m_function->env())
            return m_previous->invoke(env, argc, argv);
        receivers.push_back(argv[0]);
        std::vector<std::string> texts;
        TvmCore* core = m_function->core();
        for (int32_t i = 1; i <= argc; ++i)
            texts.push_back(tvmplus::textOf(core->atomToString(argv[i])));
        calls.push_back(texts);
        const std::vector<Atom> args(argv, argv + argc + 1);
        return answer ? answer(args) : kUndefinedAtom;
    }

    // Receiver first.
    std::function<Atom(const std::vector<Atom>&)> answer;
    std::vector<Atom> receivers;
    std::vector<std::vector<std::string>> calls;

private:
    ExecutionManager* m_previous;
    FunctionObject* m_function;
};

} // namespace tvmplus::recording_function
