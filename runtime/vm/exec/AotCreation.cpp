// runtime/vm/exec/AotCreation.cpp
#include "runtime/vm/exec/AotCreation.h"

#include <vector>

#include "runtime/vm/exec/AotPropertySupport.h"

#include "runtime/gc/RCObject.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

std::string nameText(Toplevel* toplevel, const Multiname* name)
{
    String* text = toplevel ? toplevel->multinameText(name) : nullptr;
    return text ? textOf(text) : std::string();
}

[[noreturn]] void raiseBadIndex(MethodEnv* env)
{
    raiseScriptError(env->method()->pool()->core(), env->toplevel(), ScriptErrorClass::VerifyError, 1107);
}

// The compiled initialiser of method index's activation, from the block's
// table, or null.
MethodInfo* compiledActivationInit(TvmCore* core, PoolObject* pool, int32_t index)
{
    const CompiledBlockDescriptor* block = pool->descriptor();
    if (!block || !block->activationInits || index < 0 || uint64_t(index) >= block->methodCount)
        return nullptr;
    const ActivationInitEntry& entry = block->activationInits[index];
    if (!entry.function)
        return nullptr;
    const int32_t own = entry.methodIndex;
    const bool inRange = own >= 0 && uint64_t(own) < block->methodCount;
    NativeThunk invoker = inRange && block->compiledInvokers ? block->compiledInvokers[own] : nullptr;
    MethodInfo* init = MethodInfo::createCompiledInitializer(core->gc(), own, pool);
    init->setCompiled(entry.function, invoker);
    if (inRange && block->methodFlags && block->methodFlags[own] > 0)
        init->setTakesArgumentVector();
    return init;
}

} // namespace

ScriptObject* aotResolveDefinitionSlot(ScriptObject** slot, MethodFrame* frame, const Multiname* name)
{
    MethodEnv* env = frame->env();
    Toplevel* toplevel = env->toplevel();
    MethodInfo* script = DefinitionLookup::findScriptInPoolByMultiname(env->method()->pool(), *name);
    if (DefinitionLookup::isAmbiguous(script))
        raiseScriptError(env->method()->pool()->core(), toplevel, ScriptErrorClass::ReferenceError, 1008,
            nameText(toplevel, name));
    // A script of another block (a library this one builds on) runs in the
    // environment its domain registered; one of this block in its own.
    PoolEnv* poolEnv = env->poolEnv();
    MethodEnv* scriptEnv = nullptr;
    if (script && poolEnv) {
        scriptEnv = DefinitionLookup::findScriptEnv(poolEnv->domainEnv(), script);
        if (!scriptEnv && script->pool() == poolEnv->pool())
            scriptEnv = poolEnv->methodEnv(uint32_t(script->methodId()));
    }
    if (!scriptEnv)
        raiseScriptError(env->method()->pool()->core(), toplevel, ScriptErrorClass::ReferenceError, 1065,
            nameText(toplevel, name));
    // What the initialiser throws passes on with the slot still empty.
    ScriptObject* global = ScriptEnvironment::ensureInitialized(scriptEnv);
    if (!global)
        raiseScriptError(env->method()->pool()->core(), toplevel, ScriptErrorClass::ReferenceError, 1065,
            nameText(toplevel, name));
    VHgc::GC::writeBarrierRCUnknownContainer(
        reinterpret_cast<VHgc::RCObject**>(slot), reinterpret_cast<VHgc::RCObject*>(global));
    return global;
}

ScriptObject* aotNewClass(MethodEnv* env, uint32_t index, Traits* const* scopeTypes, ScriptObject* base,
    uint32_t withCount, uint32_t scopeCount, const Atom* scopeValues)
{
    PoolObject* pool = env->method()->pool();
    Traits* ct = pool->getClassTraits(index);
    Traits* ti = ct ? ct->instanceTraits() : nullptr;
    if (!ti || withCount > scopeCount)
        raiseBadIndex(env);
    Toplevel* toplevel = env->toplevel();
    VHgc::GC* gc = pool->core()->gc();
    // Class scopes: the running method's, then the given levels; instance
    // scopes add the class object.
    if (!ct->declaringScope()) {
        const ScopeTraitsChain* classTypes = ScopeTraitsChain::fromTraitsArray(
            gc, ct, env->method()->declaringScope(), scopeTypes, scopeCount, withCount, nullptr, ct);
        ct->setDeclaringScope(classTypes);
        if (!ti->declaringScope())
            ti->setDeclaringScope(ScopeTraitsChain::create(gc, ti, classTypes, nullptr, 0, ct, ti));
    }
    ct->resolveWithBases(toplevel);
    ti->resolveWithBases(toplevel);
    return env->newclass(ct, base, env->scope(), scopeValues);
}

ScriptObject* aotNewFunction(MethodEnv* env, uint32_t index, Traits* const* scopeTypes, uint32_t withCount,
    uint32_t scopeCount, const Atom* scopeValues)
{
    PoolObject* pool = env->method()->pool();
    TvmCore* core = pool->core();
    MethodInfo* method = pool->getMethodInfo(index);
    if (!method || withCount > scopeCount)
        raiseBadIndex(env);
    if (!method->declaringScope()) {
        VHgc::GC* gc = core->gc();
        Traits* functionTraits = const_cast<Traits*>(core->functionTraits());
        const ScopeTraitsChain* chain = ScopeTraitsChain::fromTraitsArray(gc, functionTraits,
            env->method()->declaringScope(), scopeTypes, scopeCount, withCount, nullptr, nullptr);
        method->makeFunction(env->toplevel(), chain);
        if (Traits* activation = method->activationTraits()) {
            if (!activation->init()) {
                if (MethodInfo* init = compiledActivationInit(core, pool, int32_t(index))) {
                    init->makeMethodOf(activation);
                    activation->setInit(init);
                }
            }
            if (!activation->declaringScope()) {
                const ScopeTraitsChain* own
                    = ScopeTraitsChain::create(gc, activation, chain, nullptr, 0, nullptr, activation);
                activation->setDeclaringScope(own);
                method->setActivationScope(own);
            }
        }
    }
    return env->newfunction(method, scopeValues);
}

ScriptObject* aotNewActivation(MethodEnv* env)
{
    ScriptObject* activation = env->newActivation();
    if (!activation)
        return nullptr;
    MethodEnv* init = env->getActivationVTable()->init();
    if (!init)
        return activation;
    // The table names the initialiser's own method index: its environment
    // is registered there (the first registration stays).
    const CompiledBlockDescriptor* block = env->method()->pool()->descriptor();
    const int32_t id = env->method()->methodId();
    if (block && block->activationInits && id >= 0 && uint64_t(id) < block->methodCount) {
        const int32_t own = block->activationInits[id].methodIndex;
        if (own >= 0 && env->poolEnv())
            env->poolEnv()->registerMethodEnv(uint32_t(own), init);
    }
    Atom receiver = objectToAtom(activation);
    callAtoms(init, 0, &receiver);
    return activation;
}

// --- Generated script initialisers ---------------------------------------------

void initScriptClass(MethodEnv* env, ScriptObject* global, uint32_t classIndex)
{
    PoolObject* pool = env->method()->pool();
    Traits* ct = pool->getClassTraits(classIndex);
    Traits* ti = ct ? ct->instanceTraits() : nullptr;
    if (!ti)
        raiseBadIndex(env);
    Toplevel* toplevel = env->toplevel();
    const Atom globalAtom = objectToAtom(global);
    // A class object of a base, a definition of this script or of a script
    // that ran before (the library's scripts run in dependency order): read
    // from this script's global when it declares the name (a global is
    // sealed: reading a name it lacks raises 1069), else from the defining
    // script's, run first if need be.
    const auto classObjectOf = [&](Traits* t) -> ScriptObject* {
        const Multiname baseName(t->ns(), t->name());
        ScriptObject* definer = global;
        if (toplevel->getBinding(global->traits(), &baseName) == kBindingNone) {
            ScriptObject* slot = nullptr;
            MethodFrameGuard guard(env);
            definer = aotDefinition(&slot, guard.frame(), &baseName);
        }
        const Atom found = toplevel->getProperty(objectToAtom(definer), &baseName, definer->vtable());
        return atomIsObject(found) ? atomPointer<ScriptObject>(found) : nullptr;
    };
    // The class's scope, as compiled code builds it before creating a
    // class: the global, then the base classes outermost first, so the
    // immediate base is the last value (where inherited instance hooks are
    // read from).
    // A library start makes thousands of classes: the three lists sit on the
    // stack for any usual depth (a heap list per class was a large share of
    // the start under the sanitizers), and on the heap only beyond it.
    uint32_t depth = 0;
    for (Traits* b = ti->base(); b; b = b->base())
        ++depth;
    constexpr uint32_t kStackDepth = 32;
    Traits* stackTypes[2 * (kStackDepth + 1)];
    Atom stackValues[kStackDepth + 1];
    std::vector<Traits*> heapTypes;
    std::vector<Atom> heapValues;
    if (depth > kStackDepth) {
        heapTypes.resize(2 * (size_t(depth) + 1));
        heapValues.resize(size_t(depth) + 1);
    }
    Traits** scopeTypes = heapTypes.empty() ? stackTypes : heapTypes.data();
    Atom* scopeValues = heapValues.empty() ? stackValues : heapValues.data();
    Traits** bases = scopeTypes + depth + 1; // outermost first
    uint32_t at = depth;
    for (Traits* b = ti->base(); b; b = b->base())
        bases[--at] = b;
    scopeTypes[0] = const_cast<Traits*>(global->traits());
    scopeValues[0] = globalAtom;
    uint32_t scopeCount = 1;
    ScriptObject* base = nullptr;
    for (uint32_t i = 0; i < depth; ++i) {
        base = classObjectOf(bases[i]);
        if (!base)
            break; // newclass refuses the missing base (1108)
        scopeTypes[scopeCount] = const_cast<Traits*>(base->traits());
        scopeValues[scopeCount] = objectToAtom(base);
        ++scopeCount;
    }
    ScriptObject* classObject = aotNewClass(env, classIndex, scopeTypes, base, 0, scopeCount, scopeValues);
    const Multiname name(ti->ns(), ti->name());
    // The class's binding in its script is a constant: the script's own
    // initialiser (env) writes it once, as a declaration's first store.
    initProperty(env, globalAtom, &name, objectToAtom(classObject));
}

} // namespace tvmplus
