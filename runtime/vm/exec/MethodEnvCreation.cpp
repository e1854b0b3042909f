// runtime/vm/exec/MethodEnvCreation.cpp: class and function creation.
//
// Both build a scope chain that extends the running method's with the scope
// values captured at creation, resolve VTables on it and make the object
// through the builtin classes' creators. Without installed creators nothing
// can be made and both answer null.
#include <string>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {
constexpr int32_t kErrWrongBaseClass
    = 1108; // "... OP_newclass opcode was used with the incorrect base class."

// The instance VTable of a builtin class of the toplevel, or null.
VTable* builtinInstanceVTable(ObjectCreators* creators, Toplevel* toplevel, BuiltinType type)
{
    ScriptObject* classObject = creators->builtinClassObject(toplevel, type);
    VTable* classVTable = classObject ? creators->vtableOf(classObject) : nullptr;
    return classVTable ? classVTable->ivtable() : nullptr;
}

// A chain of types over outer, its levels beyond outer's filled from scopes.
ScopeChain* extendScope(VHgc::GC* gc, VTable* vtable, PoolEnv* poolEnv, const ScopeTraitsChain* types,
    ScopeChain* outer, Namespace* dxns, const Atom* scopes)
{
    ScopeChain* chain = ScopeChain::create(gc, vtable, poolEnv, types, outer, dxns);
    const uint32_t from = outer ? outer->getSize() : 0;
    for (uint32_t i = from; i < chain->getSize() && scopes; ++i)
        chain->setScope(gc, i, scopes[i - from]);
    return chain;
}

Atom objectAtom(ScriptObject* object)
{
    return pointerToAtom(object, kObjectKind);
}
} // namespace

ScriptObject* MethodEnv::newclass(Traits* ct, ScriptObject* base, ScopeChain* outer, const Atom* scopes)
{
    Toplevel* top = toplevel();
    VHgc::GC* gc = this->gc();
    TvmCore* core = ct->core();
    ObjectCreators* creators = ObjectCreators::current();
    // What class creation allocates is sampled under its own name.
    CallStackEntry newclassFrame(core, core->sampler() ? core->sampler()->newclassName() : nullptr);

    // 1. Class and Object exist before any script runs.
    Traits* ti = ct->instanceTraits();
    if (!ti)
        raiseCorruptBlock(core, top);
    if (ti->builtinType() == kBuiltinClass || ti->builtinType() == kBuiltinObject)
        return creators->builtinClassObject(top, ti->builtinType());

    // 2. The base class must exist when the traits name one.
    Traits* declaredBase = ti->base();
    if (!base && declaredBase) {
        // Before the TypeError class exists this is still TypeError 1009,
        // raised by number (see MethodEnv::throwNullOrUndefined).
        raiseScriptError(core, top, ScriptErrorClass::TypeError, 1009);
    }
    VTable* baseIvtable = nullptr;
    if (base) {
        VTable* baseClassVTable = creators->vtableOf(base);
        baseIvtable = baseClassVTable ? baseClassVTable->ivtable() : nullptr;
        if (!baseIvtable || baseIvtable->traits() != declaredBase)
            raiseVerifyError(core, top, kErrWrongBaseClass);
    }

    // The scope types are recorded in the Traits before a class is made.
    const ScopeTraitsChain* classTypes = ct->init() ? ct->init()->declaringScope() : nullptr;
    const ScopeTraitsChain* instanceTypes = ti->init() ? ti->init()->declaringScope() : nullptr;
    if (!classTypes || !instanceTypes || instanceTypes->size() == 0
        || (outer && classTypes->size() < outer->getSize()) || instanceTypes->size() <= classTypes->size())
        raiseCorruptBlock(core, top);

    // 3. The instance and class vtables.
    VTable* ivtable = VTable::create(gc, ti, baseIvtable, top);
    VTable* cvtable = VTable::create(gc, ct, builtinInstanceVTable(creators, top, kBuiltinClass), top);

    // 4, 5. The class scope, and the instance scope inside it.
    Namespace* dxns = core->publicNamespace();
    ScopeChain* classScope = extendScope(gc, cvtable, poolEnv(), classTypes, outer, dxns, scopes);
    ScopeChain* instanceScope = extendScope(gc, ivtable, poolEnv(), instanceTypes, classScope, dxns, nullptr);

    // 6. Resolve both vtables in their scopes.
    ivtable->resolve(instanceScope);
    cvtable->setIvtable(ivtable);
    cvtable->resolve(classScope);

    // 7. Make the class object; its prototype inherits from the base's.
    ScriptObject* classObject = creators->createClassObject(ct, cvtable);
    if (!classObject)
        return nullptr;
    if (ScriptObject* prototype = creators->prototypeOf(classObject)) {
        if (base)
            creators->setDelegate(prototype, creators->prototypeOf(base));
        creators->setHiddenProperty(prototype, "constructor", objectAtom(classObject));
    }

    // 8. Instance methods find their class as the innermost captured scope.
    instanceScope->setScope(gc, instanceScope->getSize() - 1, objectAtom(classObject));
    if (ScriptObject* classClass = creators->builtinClassObject(top, kBuiltinClass))
        creators->setDelegate(classObject, creators->prototypeOf(classClass));

    // 9. Run the class initialiser.
    if (MethodEnv* init = cvtable->init()) {
        Atom receiver = objectAtom(classObject);
        ExecutionManager::forObject(init)->invoke(init, 0, &receiver);
    }
    return classObject;
}

ScriptObject* MethodEnv::newfunction(MethodInfo* method, const Atom* scopes)
{
    Toplevel* top = toplevel();
    VHgc::GC* gc = this->gc();
    ObjectCreators* creators = ObjectCreators::current();

    // 1. Functions called with new make plain objects.
    ScriptObject* functionClass = creators->builtinClassObject(top, kBuiltinFunction);
    VTable* functionVTable = builtinInstanceVTable(creators, top, kBuiltinFunction);
    if (!functionClass || !functionVTable)
        return nullptr;
    functionVTable->setIvtable(builtinInstanceVTable(creators, top, kBuiltinObject));

    // 2. The function's scope types were recorded when it was bound.
    const ScopeTraitsChain* types = method->declaringScope();
    TvmCore* core = functionVTable->traits()->core();
    if (!types || (m_scope && types->size() < m_scope->getSize()))
        raiseCorruptBlock(core, top);
    ScopeChain* scope
        = extendScope(gc, functionVTable, poolEnv(), types, m_scope, core->publicNamespace(), scopes);

    // 3. The method's environment, registered with its pool.
    MethodEnv* env = MethodEnv::create(gc, method, scope);
    if (PoolEnv* p = poolEnv(); p && method->methodId() >= 0)
        p->registerMethodEnv(uint32_t(method->methodId()), env);

    // 4. Make the function object, with a fresh prototype.
    ScriptObject* function = creators->createFunctionObject(functionVTable, env);
    if (!function)
        return nullptr;
    creators->setDelegate(function, creators->prototypeOf(functionClass));
    if (ScriptObject* prototype = creators->newObject(top)) {
        creators->setFunctionPrototype(function, prototype);
        creators->setHiddenProperty(prototype, "constructor", objectAtom(function));
    }

    // 5. The environment knows its function.
    env->setFunctionObject(function);
    return function;
}

} // namespace tvmplus
