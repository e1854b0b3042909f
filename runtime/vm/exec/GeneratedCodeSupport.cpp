// runtime/vm/exec/GeneratedCodeSupport.cpp
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <vector>

#include "runtime/gc/GCLayout.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

TvmCore* coreOf(MethodEnv* env) { return env->method()->pool()->core(); }

ResolvedSignature* signatureOf(MethodEnv* env)
{
    MethodInfo* method = env->method();
    if (!method->isResolved())
        method->resolveSignature(env->toplevel());
    return method->getSignature();
}

// Calls env with receiver and no arguments.
void callWithoutArguments(MethodEnv* env, Atom receiver)
{
    Atom argv[1] = { receiver };
    callAtoms(env, 0, argv);
}

} // namespace

Atom doubleToAtom(MethodEnv* env, double d) { return coreOf(env)->doubleToAtom(d); }

String* poolString(MethodEnv* env, uint32_t index)
{
    PoolObject* pool = env->method()->pool();
    if (index == 0)
        return pool->core()->emptyString();
    if (index >= pool->stringCount())
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    return pool->getString(index);
}

Namespace* poolNamespace(MethodEnv* env, uint32_t index)
{
    PoolObject* pool = env->method()->pool();
    if (index >= pool->namespaceCount())
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    return pool->getNamespace(index);
}

const Atom* argumentsVector(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    const ResolvedSignature* s = signatureOf(env);
    TvmCore* core = coreOf(env);
    if (argc < 0)
        argc = 0;
    // Scanned conservatively while the body runs; the body's frame holds
    // the only reference, so the vector dies with the call.
    auto* vector = static_cast<Atom*>(
        core->gc()->alloc((uint64_t(argc) + 1) * sizeof(Atom), VHgc::AllocHasPointers | VHgc::AllocZero));
    const int32_t params = s->paramCount();
    for (int32_t i = 0; i <= argc; ++i)
        vector[i] = i <= params ? boxNative(core, s->paramTraits(i), cells[i]) : Atom(cells[i]);
    return vector;
}

void throwUnwrittenMethod(MethodEnv* env, const char* name)
{
    raiseScriptError(env->toplevel(), ScriptErrorClass::Error, 1001, name);
}

void slotStoreAtom(void* object, Atom* slot, Atom value)
{
    TvmCore::atomWriteBarrier(VHgc::GC::getGC(object), object, slot, value);
}

void slotStoreRC(void* object, void* slot, const void* value)
{
    storeCountedField(VHgc::GC::getGC(object), object, static_cast<CountedObject**>(slot),
        static_cast<CountedObject*>(const_cast<void*>(value)));
}

void callSuperConstructor(MethodEnv* env, Atom self, int32_t argc, Atom* argv)
{
    VTable* vtable = env->vtable();
    VTable* base = vtable ? vtable->base() : nullptr;
    MethodEnv* init = base ? base->init() : nullptr;
    if (!init)
        return;
    if (argc < 0)
        argc = 0;
    std::vector<Atom> args(size_t(argc) + 1);
    args[0] = self;
    for (int32_t i = 1; i <= argc; ++i)
        args[size_t(i)] = argv[i];
    callAtoms(init, argc, args.data());
}

void callStaticMethod(MethodEnv* env, uint32_t classIndex, uint32_t dispatchId)
{
    // Library class indices are the toplevel's builtin class numbers.
    Toplevel* toplevel = env->toplevel();
    ClassClosure* cls = toplevel ? toplevel->builtinClass(classIndex) : nullptr;
    ScriptObject* object = reinterpret_cast<ScriptObject*>(cls);
    VTable* vtable = object ? object->vtable() : nullptr;
    MethodEnv* method = vtable ? vtable->methodEnv(dispatchId) : nullptr;
    if (!method)
        raiseScriptError(toplevel, ScriptErrorClass::ReferenceError, 1065, "class " + std::to_string(classIndex));
    callWithoutArguments(method, objectToAtom(object));
}

void callScriptFunction(MethodEnv* env, ScriptObject* global, uint32_t methodIndex)
{
    PoolObject* pool = env->method()->pool();
    MethodInfo* method = methodIndex < pool->methodCount() ? pool->getMethodInfo(methodIndex) : nullptr;
    if (!method)
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    MethodEnv* function = MethodEnv::create(coreOf(env)->gc(), method, env->scope());
    callWithoutArguments(function, objectToAtom(global));
}

} // namespace tvmplus
