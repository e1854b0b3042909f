// runtime/vm/core/ScriptEnvironment.cpp
#include "runtime/vm/core/ScriptEnvironment.h"

#include <exception>

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Builtin class number of Object in every toplevel's class table.
constexpr uint32_t kClassObject = 0;

// Clears the global when the initialiser leaves by an exception.
class GlobalGuard {
public:
    explicit GlobalGuard(MethodEnv* env)
        : m_env(env)
        , m_exceptions(std::uncaught_exceptions())
    {
    }
    ~GlobalGuard()
    {
        if (std::uncaught_exceptions() > m_exceptions)
            ScriptEnvironment::clearGlobal(m_env);
    }
    GlobalGuard(const GlobalGuard&) = delete;
    GlobalGuard& operator=(const GlobalGuard&) = delete;

private:
    MethodEnv* m_env;
    int m_exceptions;
};

} // namespace

ScriptObject* ScriptEnvironment::global(const MethodEnv* env)
{
    return env->functionObject();
}

ScriptObject* ScriptEnvironment::initGlobal(MethodEnv* env)
{
    if (ScriptObject* existing = env->functionObject())
        return existing;
    ScopeChain* scope = env->scope();
    VTable* vtable = scope ? scope->vtable() : nullptr;
    if (!vtable)
        return nullptr;
    Toplevel* toplevel = vtable->toplevel();
    ObjectCreators* creators = ObjectCreators::current();
    ScriptObject* objectClass
        = toplevel ? reinterpret_cast<ScriptObject*>(toplevel->builtinClass(kClassObject)) : nullptr;
    ScriptObject* prototype = objectClass ? creators->prototypeOf(objectClass) : nullptr;
    ScriptObject* global = creators->createInstance(vtable, prototype);
    if (!global)
        return nullptr;
    env->setFunctionObject(global);
    if (scope->getSize() > 0)
        scope->setScope(env->gc(), 0, pointerToAtom(global, kObjectKind));
    return global;
}

void ScriptEnvironment::clearGlobal(MethodEnv* env)
{
    env->setFunctionObject(nullptr);
    if (ScopeChain* scope = env->scope(); scope && scope->getSize() > 0)
        scope->setScope(env->gc(), 0, kNullObjectAtom);
}

ScriptObject* ScriptEnvironment::ensureInitialized(MethodEnv* env)
{
    if (ScriptObject* existing = env->functionObject())
        return existing;
    runInitializer(env);
    return env->functionObject();
}

Atom ScriptEnvironment::runInitializer(MethodEnv* env)
{
    ScriptObject* global = initGlobal(env);
    GlobalGuard guard(env);
    Atom argv[1] = { global ? pointerToAtom(global, kObjectKind) : kNullObjectAtom };
    return ExecutionManager::forObject(env)->invoke(env, 0, argv);
}

} // namespace tvmplus
