// runtime/vm/core/TvmCoreToplevel.cpp: binding the builtin library once per
// core and setting up each toplevel on it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/BuiltinTypeBinding.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/LibraryClassFinder.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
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

// The content version whose behaviour bits builtin code runs with.
constexpr int32_t kBuiltinContentVersion = 34;
// Builtin class numbers of the class table every toplevel has.
constexpr uint32_t kClassObject = 0;
constexpr uint32_t kClassClass = 1;
constexpr uint32_t kClassErrorNumber = 17;

// The class Traits whose instance type is instanceType, or null.
Traits* classTraitsOf(PoolObject* pool, const Traits* instanceType)
{
    for (uint32_t i = 0; i < pool->classCount() && instanceType; ++i) {
        Traits* ct = pool->getClassTraits(i);
        if (ct && ct->instanceTraits() == instanceType)
            return ct;
    }
    return nullptr;
}

Atom objectAtom(ScriptObject* o)
{
    return pointerToAtom(o, kObjectKind);
}

void runInit(VTable* vtable, ScriptObject* receiver)
{
    if (MethodEnv* init = vtable->init()) {
        Atom argv[1] = { objectAtom(receiver) };
        ExecutionManager::forObject(init)->invoke(init, 0, argv);
    }
}

} // namespace

void TvmCore::initBuiltinPool(int32_t traceLevel)
{
    const BuiltinLibrary* library = registeredBuiltinLibrary();
    if (!library) {
        std::fputs(
            "no builtin library is registered: the host must register one before making a core\n", stderr);
        std::abort();
    }
    initBuiltinPool(traceLevel, *library);
}

void TvmCore::initBuiltinPool(int32_t traceLevel, const BuiltinLibrary& library)
{
    // No profiler is ever made.
    if (!m_execMgr)
        m_execMgr = createExecMgr();
    if (!m_debugger)
        if (Debugger* debugger = createDebugger(traceLevel))
            setDebugger(debugger);

    // The builtin domain and default compatibility flags.
    m_builtinDomain = Domain::create(this, nullptr);
    m_defaultCompatibilityFlags = createCompatibilityFlags(kBuiltinContentVersion);
    m_defaultCompatibilityBits = m_defaultCompatibilityFlags->bits();

    // Parse the library and bind its pool.
    BlockBindings bindings(library.descriptor, library.nativeMethods, library.nativeClasses);
    PoolObject* pool = bindings.parseAndInit(this, m_builtinDomain);
    m_builtinPool = pool;
    // Builtin type codes and the null and void types, before any class of
    // the library is laid out (slot kinds follow the codes).
    assignBuiltinTypes(pool, m_builtinTraits);

    // Everything of the library is builtin.
    for (uint32_t i = 0; i < pool->methodCount(); ++i)
        if (MethodInfo* m = pool->getMethodInfo(i))
            m->setFlag(MethodInfo::kBuiltin);
    for (uint32_t i = 0; i < pool->classCount(); ++i)
        if (Traits* ct = pool->getClassTraits(i); ct && ct->init())
            ct->init()->setFlag(MethodInfo::kBuiltin);
    for (uint32_t i = 0; i < pool->scriptCount(); ++i)
        if (Traits* st = pool->getScriptTraits(i); st && st->init())
            st->init()->setFlag(MethodInfo::kBuiltin);
}

Toplevel* TvmCore::initToplevel(CodeContextFactory& factory)
{
    PoolObject* pool = m_builtinPool;
    if (!pool || pool->scriptCount() == 0) {
        std::fputs("initToplevel before the builtin pool is bound\n", stderr);
        std::abort();
    }
    VHgc::GC* gc = this->gc();
    ObjectCreators* creators = ObjectCreators::current();

    // 1. The builtin domain's environment, pool and top level.
    DomainEnv* domainEnv = DomainEnv::create(this, m_builtinDomain, nullptr);
    CodeContext* codeContext = factory.createCodeContext(domainEnv, m_defaultCompatibilityFlags);
    PoolEnv* poolEnv = PoolEnv::create(gc, pool, codeContext);
    poolEnv->setDomainEnv(domainEnv);
    Toplevel* toplevel = createToplevel(poolEnv);
    if (!toplevel)
        return nullptr;
    domainEnv->setToplevel(toplevel);

    // 2. What the set-up allocates is sampled as class creation.
    CallStackEntry newclassFrame(this, m_sampler ? m_sampler->newclassName() : nullptr);

    // 3. Object and Class, their classes and the entry script's table.
    Traits* objectType = objectTraits();
    Traits* classType = classTraits();
    Traits* objectClassType = classTraitsOf(pool, objectType);
    Traits* classClassType = classTraitsOf(pool, classType);
    Traits* entryType = pool->getScriptTraits(pool->scriptCount() - 1);
    if (!objectClassType || !classClassType)
        raiseCorruptBlock(toplevel);

    VTable* objectIVTable = VTable::create(gc, objectType, nullptr, toplevel);
    VTable* classIVTable = VTable::create(gc, classType, objectIVTable, toplevel);
    VTable* objectCVTable = VTable::create(gc, objectClassType, classIVTable, toplevel);
    VTable* classCVTable = VTable::create(gc, classClassType, classIVTable, toplevel);
    objectCVTable->setIvtable(objectIVTable);
    classCVTable->setIvtable(classIVTable);
    VTable* entryVTable = VTable::create(gc, entryType, objectIVTable, toplevel);

    // Scope types: the entry script's global, the base class object (for
    // Class: Object), then for instances the class object itself, as a
    // class made by a script captures them.
    if (!entryType->declaringScope())
        entryType->setDeclaringScope(
            ScopeTraitsChain::create(gc, entryType, nullptr, nullptr, 0, entryType, nullptr));
    const ScopeTraitsChain* scriptTypes = entryType->declaringScope();
    ScopeChain* entryScope = ScopeChain::createScriptScope(gc, scriptTypes, entryVTable, poolEnv);
    struct ClassScopes {
        ScopeChain* classScope;
        ScopeChain* instanceScope;
    };
    const auto classScopes = [&](Traits* ct, Traits* baseClassType, VTable* cvtable, VTable* ivtable) {
        const uintptr_t baseEntry = reinterpret_cast<uintptr_t>(baseClassType);
        const ScopeTraitsChain* cTypes = ScopeTraitsChain::create(
            gc, ct, scriptTypes, &baseEntry, baseClassType ? 1 : 0, nullptr, nullptr);
        const ScopeTraitsChain* iTypes
            = ScopeTraitsChain::create(gc, ct->instanceTraits(), cTypes, nullptr, 0, ct, nullptr);
        ScopeChain* cScope = ScopeChain::create(gc, cvtable, poolEnv, cTypes, entryScope, publicNamespace());
        ScopeChain* iScope = ScopeChain::create(gc, ivtable, poolEnv, iTypes, cScope, publicNamespace());
        return ClassScopes { cScope, iScope };
    };
    const ClassScopes objectScopes = classScopes(objectClassType, nullptr, objectCVTable, objectIVTable);
    const ClassScopes classTypeScopes
        = classScopes(classClassType, objectClassType, classCVTable, classIVTable);
    objectIVTable->resolve(objectScopes.instanceScope);
    classIVTable->resolve(classTypeScopes.instanceScope);
    objectCVTable->resolve(objectScopes.classScope);
    classCVTable->resolve(classTypeScopes.classScope);

    // Instance methods find their class as the innermost scope, and a
    // class's base class object just outside it.
    ScriptObject* objectClass = creators->createClassObject(objectClassType, objectCVTable);
    if (objectClass) {
        objectScopes.instanceScope->setScope(gc, 1, objectAtom(objectClass));
        classTypeScopes.classScope->setScope(gc, 1, objectAtom(objectClass));
        classTypeScopes.instanceScope->setScope(gc, 1, objectAtom(objectClass));
    }
    ScriptObject* classClass
        = objectClass ? creators->createClassObject(classClassType, classCVTable) : nullptr;
    if (!objectClass || !classClass) {
        std::fputs("initToplevel: no object creators make the Object and Class classes\n", stderr);
        std::abort();
    }
    classTypeScopes.instanceScope->setScope(gc, 2, objectAtom(classClass));
    toplevel->setBuiltinClass(kClassObject, reinterpret_cast<ClassClosure*>(objectClass));
    toplevel->setBuiltinClass(kClassClass, reinterpret_cast<ClassClosure*>(classClass));
    ScriptObject* objectPrototype = creators->prototypeOf(objectClass);
    if (ScriptObject* classPrototype = creators->prototypeOf(classClass); classPrototype && objectPrototype)
        creators->setDelegate(classPrototype, objectPrototype);
    if (objectPrototype)
        creators->setHiddenProperty(objectPrototype, "constructor", objectAtom(objectClass));
    if (ScriptObject* classPrototype = creators->prototypeOf(classClass))
        creators->setHiddenProperty(classPrototype, "constructor", objectAtom(classClass));

    // 4. The entry script's global object, seen by every chain above.
    entryVTable->resolve(entryScope);
    MethodEnv* entryEnv = entryVTable->init();
    if (!entryEnv)
        raiseCorruptBlock(toplevel);
    ScriptObject* global = ScriptEnvironment::initGlobal(entryEnv);
    for (ScopeChain* chain : { objectScopes.classScope, objectScopes.instanceScope,
             classTypeScopes.classScope, classTypeScopes.instanceScope })
        chain->setScope(gc, 0, global ? objectAtom(global) : kNullObjectAtom);

    const TvmCoreConfig& cfg = config();
    const bool runNow = !cfg.verifyAll && !cfg.verifyOnly;
    const bool runAfterNotice = cfg.verifyAll;

    // 5. A worker's first script: its isolate is running from here on.
    if (runNow) {
        if (IsolateRef* isolate = isolateRef())
            isolate->enterRunningFromStarting();
        runInit(objectCVTable, objectClass);
        runInit(classCVTable, classClass);
    }

    // 6. The entry script's activations, the other builtin scripts.
    if (MethodInfo* init = entryType->init(); init && init->hasFlag(MethodInfo::kNeedActivation))
        if (Traits* activation = init->activationTraits())
            activation->resolveWithBases(toplevel);
    entryType->initActivations(this);
    std::vector<MethodEnv*> envs;
    envs.push_back(entryEnv);
    for (uint32_t i = 0; i + 1 < pool->scriptCount(); ++i)
        envs.push_back(initScript(toplevel, poolEnv, pool->getScriptTraits(i)));
    DefinitionLookup::registerScriptEnvs(pool, domainEnv, envs.data(), uint32_t(envs.size()));
    // Values that are not objects take their types from the library.
    const Traits* primitive[kBuiltinString + 1] = {};
    for (uint32_t i = 0; i < pool->classCount(); ++i) {
        const Traits* t = pool->getClassTraits(i) ? pool->getClassTraits(i)->instanceTraits() : nullptr;
        if (t && t->builtinType() <= kBuiltinString)
            primitive[t->builtinType()] = t;
    }
    toplevel->setPrimitiveTraits(primitive[kBuiltinString], primitive[kBuiltinNamespace],
        primitive[kBuiltinBoolean], primitive[kBuiltinNumber]);
    // Builtin class numbers are the library's class indices.
    toplevel->setBuiltinManifest(
        ClassIndexTable::create(gc, entryEnv, int32_t(pool->classCount()), findLibraryClassObject));

    // 7, 8. Run the initializers now or after the pool is announced.
    if (runNow) {
        ScriptEnvironment::runInitializer(entryEnv);
        toplevel->builtinClass(kClassErrorNumber);
    }
    ExecutionManager::of(this)->notifyPoolPrepared(pool, toplevel, poolEnv);
    if (runAfterNotice) {
        runInit(objectCVTable, objectClass);
        runInit(classCVTable, classClass);
        ScriptEnvironment::runInitializer(entryEnv);
    }
    return toplevel;
}

} // namespace tvmplus
