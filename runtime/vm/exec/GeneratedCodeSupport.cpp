// runtime/vm/exec/GeneratedCodeSupport.cpp
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include "runtime/gc/GCLayout.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

TvmCore* coreOf(MethodEnv* env)
{
    return env->method()->pool()->core();
}

// Resolves the signature on first need, against env's toplevel, so the callers below can read
// parameter and return types whether or not the method was resolved before.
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
    // The receiver sits in argv[0] and is not counted, hence the argument count of 0.
    Atom argv[1] = { receiver };
    callAtoms(env, 0, argv);
}

} // namespace

Atom doubleToAtom(MethodEnv* env, double d)
{
    return coreOf(env)->doubleToAtom(d);
}

String* poolString(MethodEnv* env, uint32_t index)
{
    PoolObject* pool = env->method()->pool();
    // Answered before the range check, so index 0 works even for a pool whose string table is
    // empty.
    if (index == 0)
        return pool->core()->emptyString();
    if (index >= pool->stringCount())
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    return pool->getString(index);
}

String* nameOf(MethodEnv* env, NameKey key)
{
    PoolObject* pool = env->method()->pool();
    // Blocks are compared by address: a key made from env's own block needs no registry lookup.
    if (pool->descriptor() != key.block) {
        // A body naming another library's name: that library's pool in this
        // core.
        pool
            = findCompiledBlockPool(const_cast<CompiledBlockDescriptor*>(key.block), env->toplevel()->core());
        if (!pool)
            raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    }
    // From here on pool may be the other library's, so the index is checked against that pool's
    // string count and not env's.
    if (key.index == 0)
        return pool->core()->emptyString();
    if (key.index >= pool->stringCount())
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    return pool->getString(key.index);
}

Namespace* poolNamespace(MethodEnv* env, uint32_t index)
{
    PoolObject* pool = env->method()->pool();
    // Index 0 has no special case here, unlike in poolString: it is range-checked and looked up
    // like the rest.
    if (index >= pool->namespaceCount())
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    return pool->getNamespace(index);
}

const Atom* argumentsVector(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    const ResolvedSignature* s = signatureOf(env);
    TvmCore* core = coreOf(env);
    // Without this clamp an argc of -1 would make the size below 0 atoms, leaving no room for the
    // receiver.
    if (argc < 0)
        argc = 0;
    // Scanned conservatively while the body runs; the body's frame holds
    // the only reference, so the vector dies with the call.
    auto* vector = static_cast<Atom*>(
        core->gc()->alloc((uint64_t(argc) + 1) * sizeof(Atom), VHgc::AllocHasPointers | VHgc::AllocZero));
    const int32_t params = s->paramCount();
    // Cell 0 is the receiver, typed by paramTraits(0). With 2 declared parameters and argc 3,
    // cells 0 to 2 are boxed by type and cell 3 is copied as the atom it already is; with argc 1
    // only cells 0 and 1 are read. Boxing a Number can allocate, and the zeroed vector then shows
    // the collector no stale values in entries not yet filled.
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
    // The collector is found from object, so object must be the collected object that contains
    // slot.
    TvmCore::atomWriteBarrier(VHgc::GC::getGC(object), object, slot, value);
}

void slotStoreRC(void* object, void* slot, const void* value)
{
    // Casts from void* adjust no address, so slot must hold, and value must be, a pointer to the
    // CountedObject part itself.
    storeCountedField(VHgc::GC::getGC(object), object, static_cast<CountedObject**>(slot),
        static_cast<CountedObject*>(const_cast<void*>(value)));
}

void callSuperConstructor(MethodEnv* env, Atom self, int32_t argc, Atom* argv)
{
    // The base comes from the running constructor's env, not from self. For C extends B extends A,
    // B's constructor running on a C instance must reach A; starting from self's class it would
    // find B again and never end.
    VTable* vtable = env->vtable();
    VTable* base = vtable ? vtable->base() : nullptr;
    MethodEnv* init = base ? base->init() : nullptr;
    // A class without a base, or whose base has no constructor, has nothing to run, and this is
    // not an error.
    if (!init)
        return;
    if (argc < 0)
        argc = 0;
    callAtomsWithReceiver(init, self, argc, argv);
}

void callStaticMethod(MethodEnv* env, uint32_t classIndex, uint32_t dispatchId)
{
    // Library class indices are the toplevel's builtin class numbers.
    Toplevel* toplevel = env->toplevel();
    ClassClosure* cls = toplevel ? toplevel->builtinClass(classIndex) : nullptr;
    // ClassClosure is defined in a library the VM does not depend on, so the cast cannot be
    // checked; it holds only while ScriptObject lies at the start of ClassClosure.
    ScriptObject* object = reinterpret_cast<ScriptObject*>(cls);
    VTable* vtable = object ? object->vtable() : nullptr;
    MethodEnv* method = vtable ? vtable->methodEnv(dispatchId) : nullptr;
    if (!method)
        raiseScriptError(
            toplevel, ScriptErrorClass::ReferenceError, 1065, "class " + std::to_string(classIndex));
    callWithoutArguments(method, objectToAtom(object));
}

void callScriptFunction(MethodEnv* env, ScriptObject* global, uint32_t methodIndex)
{
    PoolObject* pool = env->method()->pool();
    // An index out of range and an empty method entry both end in the same VerifyError.
    MethodInfo* method = methodIndex < pool->methodCount() ? pool->getMethodInfo(methodIndex) : nullptr;
    if (!method)
        raiseScriptError(env->toplevel(), ScriptErrorClass::VerifyError, 1107);
    // A new MethodEnv is made on each call, over the caller's own scope, so the function sees the
    // same outer scopes as the running script.
    MethodEnv* function = MethodEnv::create(coreOf(env)->gc(), method, env->scope());
    callWithoutArguments(function, objectToAtom(global));
}

// --- Function expressions ---------------------------------------------------------

ScriptObject* newActivationOf(MethodEnv* env)
{
    MethodInfo* method = env->method();
    if (!method->hasFlag(MethodInfo::kNeedActivation))
        return nullptr;
    // A function's activation scope is recorded when the function is bound
    // (aotNewFunction); a class's method records its own here, the same
    // shape: the method's scope types plus the activation.
    Traits* activation = method->activationTraits();
    // Records the scope only when neither the method nor the activation traits has one, so later
    // calls keep the first chain.
    if (activation && !method->activationScope() && !activation->declaringScope()) {
        const ScopeTraitsChain* own = ScopeTraitsChain::create(
            coreOf(env)->gc(), activation, method->declaringScope(), nullptr, 0, nullptr, activation);
        // Both records share one chain, set before aotNewActivation runs below.
        activation->setDeclaringScope(own);
        method->setActivationScope(own);
    }
    return aotNewActivation(env);
}

ScriptObject* newClosure(MethodEnv* env, ScriptObject* activation, uint32_t closureIndex)
{
    if (!activation)
        return aotNewFunction(env, closureIndex, nullptr, 0, 0, nullptr);
    // types[0] describes values[0]: the activation is the single scope added on top of env's.
    Traits* types[1] = { const_cast<Traits*>(activation->traits()) };
    const Atom values[1] = { objectToAtom(activation) };
    return aotNewFunction(env, closureIndex, types, 0, 1, values);
}

Atom boxArgument(MethodEnv* env, int32_t index, uint64_t cell)
{
    const ResolvedSignature* s = signatureOf(env);
    // Parameter 0, the receiver, is refused: with 2 declared parameters only 1 and 2 pass.
    if (index < 1 || index > s->paramCount())
        aotThrowVerifyError(env);
    return boxNative(coreOf(env), s->paramTraits(index), cell);
}

uint64_t unboxResult(MethodEnv* env, Atom value)
{
    return unboxNative(coreOf(env), signatureOf(env)->returnTraits(), value);
}

Atom forwardCall(MethodEnv* env, ForwardKind kind, uint32_t classIndex, uint32_t namespaceIndex,
    uint32_t nameIndex, int32_t argc, Atom* argv)
{
    // The guard's frame is handed to both AOT calls below, so it has to last until the final call
    // returns.
    MethodFrameGuard guard(env);
    PoolObject* pool = env->method()->pool();
    TvmCore* core = pool->core();
    if (argc < 0)
        argc = 0;
    if (kind == ForwardKind::Coerce) {
        // The class traits describe the class object; its instance traits are the type the
        // receiver is coerced to.
        Traits* cls = pool->getClassTraits(classIndex);
        Traits* instance = cls ? cls->instanceTraits() : nullptr;
        if (!instance)
            aotThrowVerifyError(env);
        // Either branch overwrites the caller's argv[0], so argv must be writable and hold at
        // least the receiver.
        argv[0] = coerceAtomToType(core, argv[0], instance);
    } else {
        // Library class indices are the toplevel's builtin class numbers.
        ClassClosure* cls = env->toplevel()->builtinClass(classIndex);
        if (!cls)
            aotThrowVerifyError(env);
        // The class is called with a null receiver and the value as sole argument; the count of 2
        // includes that receiver.
        Atom call[2] = { kNullObjectAtom, argv[0] };
        argv[0] = aotCallFunction(guard.frame(), objectToAtom(reinterpret_cast<ScriptObject*>(cls)), 2, call);
    }
    // The name is looked up after the receiver's conversion, so a bad index raises only once any
    // script code run by the conversion has finished.
    const Multiname name(poolNamespace(env, namespaceIndex), poolString(env, nameIndex));
    // This count includes the receiver as well: an argc of 2 passes 3 atoms, argv[0] to argv[2].
    return aotCallProperty(guard.frame(), &name, argc + 1, argv);
}

} // namespace tvmplus
