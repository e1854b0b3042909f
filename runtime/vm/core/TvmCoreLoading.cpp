// runtime/vm/core/TvmCoreLoading.cpp: loading bytecode blocks into a domain
// environment: the blocks they depend on, their pools and the environments
// of their scripts.
#include <vector>

#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/TqbParser.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

constexpr int32_t kErrNoEntryPoint = 1047; // "No entry point was found."

[[noreturn]] void raiseNoEntryPoint(TvmCore* core, Toplevel* toplevel)
{
    raiseVerifyError(core, toplevel, kErrNoEntryPoint);
}

// The descriptor a stub names, or null (the parse then refuses the bytes).
CompiledBlockDescriptor* descriptorOfStub(const uint8_t* code, size_t length)
{
    if (length != TqbParser::kStubSize || decodeVersionWord(code) != TqbParser::kStubVersion)
        return nullptr;
    return findCompiledBlock(code + 4);
}

// Descriptors whose dependencies are being walked on this thread: a list
// that names its own block again (directly or through others) ends there
// instead of recursing without end.
thread_local std::vector<const CompiledBlockDescriptor*> tDependencyWalk;

class WalkEntry {
public:
    explicit WalkEntry(const CompiledBlockDescriptor* d) { tDependencyWalk.push_back(d); }
    ~WalkEntry() { tDependencyWalk.pop_back(); }
    WalkEntry(const WalkEntry&) = delete;
    WalkEntry& operator=(const WalkEntry&) = delete;
    static bool active(const CompiledBlockDescriptor* d)
    {
        for (const CompiledBlockDescriptor* e : tDependencyWalk)
            if (e == d)
                return true;
        return false;
    }
};

} // namespace

PoolObject* TvmCore::parseActionBlock(const uint8_t* code, size_t length, Toplevel* toplevel, Domain* domain,
    BlockBindings* bindings, int32_t apiVersion)
{
    PoolObject* pool = TqbParser::decodeBlock(this, code, length, toplevel, domain, bindings, apiVersion);
    // An attached debugger models each block once (a repeat is ignored).
    if (m_debugger)
        m_debugger->processPool(pool, length, nullptr);
    return pool;
}

MethodEnv* TvmCore::handleActionBlock(const uint8_t* code, size_t length, Toplevel* toplevel, DomainEnv* env,
    BlockBindings* bindings, CodeContext* codeContext, int32_t apiVersion)
{
    // 1. What the block needs comes first.
    const CompiledBlockDescriptor* descriptor
        = bindings ? bindings->descriptor() : descriptorOfStub(code, length);
    if (descriptor) {
        WalkEntry walking(descriptor);
        loadDependentBlocks(toplevel, env, codeContext, descriptor);
    }

    // 2. The pool: parsed now, or the one this core made before.
    PoolObject* pool = parseActionBlock(code, length, toplevel, env->domain(), bindings, apiVersion);
    const uint32_t scripts = pool->scriptCount();
    if (scripts == 0)
        raiseNoEntryPoint(this, toplevel);

    // A pool made for another domain (a root movie replacing one of the
    // same library) names its definitions here too, or none is found.
    DefinitionLookup::enterPoolNames(pool, env->domain());

    // 3. Loaded into this environment before: its entry script stands.
    MethodInfo* entryInit = pool->getScriptTraits(scripts - 1)->init();
    if (MethodEnv* loaded = DefinitionLookup::findScriptEnv(env, entryInit))
        return loaded;

    PoolEnv* poolEnv = PoolEnv::create(gc(), pool, codeContext);
    poolEnv->setDomainEnv(env);
    return handleActionPool(toplevel, env, poolEnv);
}

MethodEnv* TvmCore::handleActionPool(Toplevel* toplevel, DomainEnv* env, PoolEnv* poolEnv)
{
    PoolObject* pool = poolEnv->pool();
    const uint32_t scripts = pool->scriptCount();
    if (scripts == 0)
        raiseNoEntryPoint(this, toplevel);
    // The entry script (the last) first, then the others in order.
    std::vector<MethodEnv*> envs;
    envs.reserve(scripts);
    envs.push_back(initScript(toplevel, poolEnv, pool->getScriptTraits(scripts - 1)));
    for (uint32_t i = 0; i + 1 < scripts; ++i)
        envs.push_back(initScript(toplevel, poolEnv, pool->getScriptTraits(i)));
    DefinitionLookup::registerScriptEnvs(pool, env, envs.data(), uint32_t(envs.size()));
    ExecutionManager::of(this)->notifyPoolPrepared(pool, toplevel, poolEnv);
    return envs.front();
}

MethodEnv* TvmCore::initScript(Toplevel* toplevel, PoolEnv* poolEnv, Traits* scriptTraits)
{
    VHgc::GC* gc = this->gc();
    // 1. The script's VTable over Object's instance table.
    VTable* objectVTable = nullptr;
    if (toplevel) {
        if (auto* objectClass = reinterpret_cast<ScriptObject*>(toplevel->builtinClass(0)))
            if (VTable* classVTable = ObjectCreators::current()->vtableOf(objectClass))
                objectVTable = classVTable->ivtable();
    }
    VTable* vtable = VTable::create(gc, scriptTraits, objectVTable, toplevel);

    // 2. One scope level, the global object (filled when it is made).
    if (!scriptTraits->declaringScope())
        scriptTraits->setDeclaringScope(
            ScopeTraitsChain::create(gc, scriptTraits, nullptr, nullptr, 0, scriptTraits, nullptr));
    ScopeChain* scope = ScopeChain::createScriptScope(gc, scriptTraits->declaringScope(), vtable, poolEnv);

    // 3, 4. Resolving makes the initialiser's environment (registered in
    // the pool environment by its method index) and the VTable's slots.
    vtable->resolve(scope);
    MethodEnv* env = vtable->init();
    if (!env)
        raiseCorruptBlock(this, toplevel);
    if (MethodInfo* init = scriptTraits->init(); init->hasFlag(MethodInfo::kNeedActivation)) {
        if (Traits* activation = init->activationTraits())
            activation->resolveWithBases(toplevel);
    }
    scriptTraits->initActivations(this);
    return env;
}

void TvmCore::loadDependentBlocks(
    Toplevel* toplevel, DomainEnv* env, CodeContext* codeContext, const CompiledBlockDescriptor* descriptor)
{
    if (!descriptor || !descriptor->dependencies)
        return;
    for (uint64_t i = 0; i < descriptor->dependencyCount; ++i) {
        auto* dependency = const_cast<CompiledBlockDescriptor*>(descriptor->dependencies[i]);
        if (!dependency || WalkEntry::active(dependency))
            continue;
        // Loaded here before: nothing to do. A pool the core made for
        // another environment is loaded into this one as well.
        if (PoolObject* made = findCompiledBlockPool(dependency, this)) {
            const uint32_t scripts = made->scriptCount();
            if (scripts == 0
                || DefinitionLookup::findScriptEnv(env, made->getScriptTraits(scripts - 1)->init()))
                continue;
        }
        // Its own dependencies are walked by handleActionBlock first.
        BlockBindings bindings(dependency);
        MethodEnv* entry = handleActionBlock(dependency->block, size_t(dependency->blockLength), toplevel,
            env, &bindings, codeContext, getDefaultApiVersion());
        ScriptEnvironment::ensureInitialized(entry);
    }
}

} // namespace tvmplus
