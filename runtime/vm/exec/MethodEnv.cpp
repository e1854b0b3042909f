// runtime/vm/exec/MethodEnv.cpp
#include "runtime/vm/exec/MethodEnv.h"

#include <string>
#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {
// The two-word record of the closure-and-activation word.
struct ActivationAndCache : VHgc::GCObject {
    VTable* activation;
    WeakKeyHashtable* closures;
};

TvmCore* coreOf(const MethodInfo* method, const VTable* vtable)
{
    if (vtable && vtable->traits())
        return vtable->traits()->core();
    if (PoolObject* pool = method->pool())
        return pool->core();
    Traits* t = method->declaringTraits();
    return t ? t->core() : nullptr;
}
} // namespace

MethodEnv* MethodEnv::create(VHgc::GC* gc, MethodInfo* method, ScopeChain* scope)
{
    auto* env = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocTraced)
        MethodEnv(method, scope);
    ExecutionManager::forObject(env)->methodEnvCreated(env);
    return env;
}

bool MethodEnv::gcTrace(VHgc::GC* gc, size_t)
{
    // The typed entry is a function or a marker word, never a collected
    // object. The closure-and-activation word holds one object whichever
    // its tag.
    gc->traceObjectPointer(m_method);
    gc->traceObjectPointer(m_scope);
    gc->traceObjectPointer(reinterpret_cast<const void*>(m_closureAndActivation & ~kTagMask));
    gc->traceObjectPointer(m_functionObject);
    return false;
}

MethodEnv::MethodEnv(MethodInfo* method, ScopeChain* scope)
    : m_method(method)
    , m_scope(scope)
{
    VTable* vtable = scope ? scope->vtable() : nullptr;
    if (!vtable)
        return;
    Traits* declaring = method->declaringTraits();
    if (vtable->traits() != declaring) {
        if (TvmCore* core = coreOf(method, vtable)) {
            TextWriter& console = core->console();
            console.write("ERROR ").writeString(method->getMethodName()).write(" ");
            console.writeTraits(declaring).write(" ").writeTraits(vtable->traits()).write("\n");
        }
        raiseCorruptBlock(method->pool()->core(), vtable->toplevel());
    }
}

VTable* MethodEnv::vtable() const
{
    return m_scope ? m_scope->vtable() : nullptr;
}

Toplevel* MethodEnv::toplevel() const
{
    VTable* v = vtable();
    return v ? v->toplevel() : nullptr;
}

PoolEnv* MethodEnv::poolEnv() const
{
    return m_scope ? m_scope->poolEnv() : nullptr;
}

CodeContext* MethodEnv::codeContext() const
{
    PoolEnv* p = poolEnv();
    return p ? p->codeContext() : nullptr;
}

void MethodEnv::setFunctionObject(ScriptObject* function)
{
    gc()->writeBarrier(this, &m_functionObject, function);
}

// --- Arguments -------------------------------------------------------------------

void MethodEnv::argcError(int32_t argc)
{
    Toplevel* top = toplevel();
    m_method->resolveSignature(top);
    ResolvedSignature* s = m_method->getSignature();
    String* name = m_method->getMethodName();
    raiseScriptError(m_method->pool()->core(), top, ScriptErrorClass::ArgumentError, 1063,
        name ? textOf(name) : std::string(), std::to_string(s->requiredParamCount()), std::to_string(argc));
}

ScriptObject* MethodEnv::createRest(const Atom* argv, int32_t argc)
{
    const int32_t params = m_method->getSignature()->paramCount();
    const uint32_t count = argc > params ? uint32_t(argc - params) : 0;
    // argv[0] is the receiver: the extra arguments start after the params.
    return ObjectCreators::current()->newArray(toplevel(), count ? argv + params + 1 : nullptr, count);
}

ScriptObject* MethodEnv::createArguments(const Atom* argv, int32_t argc)
{
    ObjectCreators* creators = ObjectCreators::current();
    const uint32_t count = argc > 0 ? uint32_t(argc) : 0;
    ScriptObject* arguments = creators->newArray(toplevel(), count ? argv + 1 : nullptr, count);
    if (!arguments)
        return nullptr;
    // A class's method sees itself bound to its receiver; a function sees
    // its own function object.
    Atom callee = kNullObjectAtom;
    if (m_method->hasFlag(MethodInfo::kBoundToTraits))
        callee = creators->makeMethodClosure(this, argv[0]);
    else if (m_functionObject)
        callee = pointerToAtom(m_functionObject, kObjectKind);
    creators->setHiddenProperty(arguments, "callee", callee);
    return arguments;
}

// --- Activation and closures -----------------------------------------------------

VTable* MethodEnv::getActivationVTable()
{
    if (!m_method->hasFlag(MethodInfo::kNeedActivation))
        return nullptr;
    const uintptr_t word = m_closureAndActivation;
    if (word && !(word & kTagMask))
        return reinterpret_cast<VTable*>(word);
    if (word & kActivationAndCache) {
        auto* record = reinterpret_cast<ActivationAndCache*>(word & ~kTagMask);
        if (record->activation)
            return record->activation;
    }

    Toplevel* top = toplevel();
    // The activation's scope types: the chain itself, or the Traits' own.
    const ScopeTraitsChain* activationScope = m_method->activationScope();
    Traits* activation = m_method->activationTraits();
    if (!activationScope && activation)
        activationScope = activation->declaringScope();
    if (!activation || !activationScope)
        raiseCorruptBlock(m_method->pool()->core(), top);
    if (activation->getTraitsBindingsFor(top)->methodCount() != 0)
        raiseCorruptBlock(m_method->pool()->core(), top);

    // Activation objects answer Object's methods: the table mirrors the
    // Object instance VTable's.
    VHgc::GC* gc = this->gc();
    ObjectCreators* creators = ObjectCreators::current();
    VTable* objectVTable = nullptr;
    if (ScriptObject* objectClass = creators->builtinClassObject(top, kBuiltinObject)) {
        if (VTable* classVTable = creators->vtableOf(objectClass))
            objectVTable = classVTable->ivtable();
    }
    VTable* vtable = VTable::createSharing(gc, activation, top, objectVTable);
    ScopeChain* scope = m_scope->cloneWithNewVTable(gc, vtable, m_scope->poolEnv(), activationScope);
    vtable->resolve(scope);

    if (word & kClosureCacheOnly) {
        auto* record = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero) ActivationAndCache();
        gc->writeBarrier(record, &record->activation, vtable);
        gc->writeBarrier(record, &record->closures, reinterpret_cast<WeakKeyHashtable*>(word & ~kTagMask));
        gc->writeBarrier(
            this, &m_closureAndActivation, reinterpret_cast<uintptr_t>(record) | kActivationAndCache);
    } else if (word & kActivationAndCache) {
        auto* record = reinterpret_cast<ActivationAndCache*>(word & ~kTagMask);
        gc->writeBarrier(record, &record->activation, vtable);
    } else {
        gc->writeBarrier(this, &m_closureAndActivation, reinterpret_cast<uintptr_t>(vtable));
    }
    return vtable;
}

ScriptObject* MethodEnv::newActivation()
{
    VTable* vtable = getActivationVTable();
    if (!vtable)
        return nullptr;
    return ObjectCreators::current()->createInstance(vtable, nullptr);
}

ScriptObject* MethodEnv::newActivationAndInit()
{
    ScriptObject* activation = newActivation();
    if (activation) {
        if (MethodEnv* init = getActivationVTable()->init()) {
            Atom receiver = pointerToAtom(activation, kObjectKind);
            ExecutionManager::forObject(init)->invoke(init, 0, &receiver);
        }
    }
    return activation;
}

WeakKeyHashtable* MethodEnv::closureCache()
{
    const uintptr_t word = m_closureAndActivation;
    if (word & kClosureCacheOnly)
        return reinterpret_cast<WeakKeyHashtable*>(word & ~kTagMask);
    if (word & kActivationAndCache) {
        auto* record = reinterpret_cast<ActivationAndCache*>(word & ~kTagMask);
        if (!record->closures)
            gc()->writeBarrier(record, &record->closures, WeakKeyHashtable::create(gc(), 2));
        return record->closures;
    }
    VHgc::GC* gc = this->gc();
    WeakKeyHashtable* table = WeakKeyHashtable::create(gc, 2);
    if (word) {
        // An activation VTable alone: both go into the two-word record.
        auto* record = new (gc, VHgc::AllocHasPointers | VHgc::AllocZero) ActivationAndCache();
        gc->writeBarrier(record, &record->activation, reinterpret_cast<VTable*>(word));
        gc->writeBarrier(record, &record->closures, table);
        gc->writeBarrier(
            this, &m_closureAndActivation, reinterpret_cast<uintptr_t>(record) | kActivationAndCache);
    } else {
        gc->writeBarrier(
            this, &m_closureAndActivation, reinterpret_cast<uintptr_t>(table) | kClosureCacheOnly);
    }
    return table;
}

// --- Hooks -----------------------------------------------------------------------

void MethodEnv::debugEnter(CallStackEntry& entry, Atom* locals, const uint8_t* localTypes, void* frameWord)
{
    entry.enterMethod(this, locals, localTypes, frameWord);
    TvmCore* core = entry.core();
    // The debugger traces the entry and tells its host.
    if (Debugger* debugger = core ? core->debugger() : nullptr)
        debugger->debugMethod(this);
    countInvocation();
}

void MethodEnv::countInvocation()
{
    const int32_t index = m_method->methodId();
    if (PoolEnv* p = poolEnv(); p && index >= 0)
        p->countCall(uint32_t(index));
}

void MethodEnv::debugExit(CallStackEntry& entry)
{
    entry.exit();
}

uint64_t MethodEnv::invocationCount() const
{
    const int32_t index = m_method->methodId();
    PoolEnv* p = poolEnv();
    return p && index >= 0 ? p->callCount(uint32_t(index)) : 0;
}

ScriptObject* MethodEnv::scopeChainArray()
{
    const uint32_t size = m_scope ? m_scope->getSize() : 0;
    if (size == 0)
        return nullptr;
    std::vector<Atom> values(size);
    for (uint32_t i = 0; i < size; ++i)
        values[i] = m_scope->getScope(size - 1 - i);
    return ObjectCreators::current()->newArray(toplevel(), values.data(), size);
}

void MethodEnv::throwNullOrUndefined(Atom value)
{
    // While the toplevel has no TypeError class object yet, it still raises
    // TypeError by number (a BuiltinErrorThrown), which handlers catch.
    raiseScriptError(m_method->pool()->core(), toplevel(), ScriptErrorClass::TypeError,
        value == kUndefinedAtom ? 1010 : 1009);
}

Atom aotNewArguments(MethodEnv* env, const Atom* argv, int32_t argc)
{
    ScriptObject* arguments = env->createArguments(argv, argc);
    return arguments ? pointerToAtom(arguments, kObjectKind) : kNullObjectAtom;
}

CodeContext* ownerCodeContext(ScriptObject* object)
{
    if (!object)
        return nullptr;
    VTable* vtable = ObjectCreators::current()->vtableOf(object);
    Traits* t = vtable ? vtable->traits() : nullptr;
    if (!t || t == t->core()->functionTraits() || t->kind() == TraitsKind::Catch
        || t->kind() == TraitsKind::Activation)
        return nullptr;
    MethodEnv* init = vtable->init();
    return init ? init->codeContext() : nullptr;
}

} // namespace tvmplus
