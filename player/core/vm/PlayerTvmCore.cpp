// player/core/vm/PlayerTvmCore.cpp: construction, the platform library and
// the toplevels of a player's core.
#include "player/core/vm/PlayerTvmCore.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/ApplicationDomains.h"
#include "player/core/vm/PlatformLibrary.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerCompatibilityFlags.h"
#include "player/core/vm/PlayerConsoleStream.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/core/vm/PlayerVmDebugger.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/core/vm/PlayerZmfHooks.h"
#include "player/core/vm/StageHooks.h"
#include "player/core/vm/SymbolClassTable.h"
#include "runtime/builtins/classes/BuiltinObjectCreators.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/CodeContextFactory.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/LibraryClassFinder.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/SafepointRecord.h"

namespace tvmplus {

namespace {

// Platform class numbers the core constructs.
constexpr int32_t kStageClass = 514;

// A missing library is a setup error of the host, so the process ends here. The constructor relies
// on this not returning when it goes on to use the library.
[[noreturn]] void stopWithoutLibrary(const char* what)
{
    std::fprintf(stderr,
        "no %s library is registered: the host must register one before making a player core\n", what);
    std::abort();
}

// The code context of a new toplevel: the content's security context and
// compatibility record.
class ToplevelContextFactory final : public CodeContextFactory {
public:
    ToplevelContextFactory(PlayerTvmCore* core, SecurityContext* securityContext, int32_t level)
        : m_core(core)
        , m_securityContext(securityContext)
        , m_level(level)
    {
    }
    // Called back from within initToplevel. The context is also kept in the public field, as
    // newToplevel needs it as a PlayerCodeContext for attachPlatform.
    CodeContext* createCodeContext(DomainEnv* env, CompatibilityFlags*) override
    {
        // The cast holds because PlayerTvmCore overrides createCompatibilityFlags to make this
        // very type. The flags passed in are ignored in favour of ones for the content's level.
        auto* flags = static_cast<PlayerCompatibilityFlags*>(m_core->createCompatibilityFlags(m_level));
        context = PlayerCodeContext::create(m_core->gc(), env, flags, m_securityContext);
        return context;
    }
    PlayerCodeContext* context = nullptr;

private:
    PlayerTvmCore* m_core;
    SecurityContext* m_securityContext;
    int32_t m_level;
};

} // namespace

// Widens the collector's root from the base class to the whole object. Without it, marking would
// miss an object that only a field of this class points to.
PlayerTvmCore::RootWholeCore::RootWholeCore(PlayerTvmCore* core)
{
    core->setMemory(core, sizeof(PlayerTvmCore)); // the root covers the player's fields too
}

// The body's order matters: the builtin pool must exist before the platform library, whose domain
// is created below the builtin one. The aggregate is joined once both libraries are loaded.
PlayerTvmCore::PlayerTvmCore(
    CorePlayer* player, bool debugger, const PlatformLibrary* platform, Aggregate* aggregate)
    : TvmCore(player->gc(), 0)
    , m_rootWholeCore(this)
    , m_player(player)
    , m_debugger(debugger)
    , m_movieToplevels(player->gc())
    , m_movieContexts(player->gc())
    , m_securityContexts(player->gc())
    , m_securityToplevels(player->gc())
    , m_constructionQueue(player->gc())
    , m_frameScriptQueue(player->gc())
    , m_activateListeners(player->gc())
    , m_deactivateListeners(player->gc())
    , m_throttleListeners(player->gc())
    , m_completeListeners(player->gc(), 128)
    , m_pendingLoads(player->gc(), 128)
    , m_deferredScripts(player->gc())
    , m_deferredContexts(player->gc())
{
    setElapsedClock(nullptr, nullptr);
    registerPlayerZmfHooks();
    CorePlayer::setSafepointRecordClear(&SafepointRecord::clearCurrent);
    // Holds of the player reach the timeout through the core's binding,
    // unless the player has one of its own.
    if (!player->vmBinding())
        player->setVMBinding(std::make_unique<PlayerVMBinding>(this));
    m_consoleStream = std::make_unique<PlayerConsoleStream>(player);
    setConsoleStream(m_consoleStream.get());
    // Interned strings are counted references, so each constant is retained for the life of the
    // core and released in the destructor.
    for (int32_t i = 0; i < kPlayerConstantCount; ++i) {
        m_constants[i] = internStringLatin1(kPlayerConstantTexts[i]);
        retainCounted(m_constants[i]);
    }
    installBuiltinClasses(this);
    // The debugger is installed before the two libraries are loaded. The core owns it and deletes
    // it in the destructor.
    if (m_debugger)
        setDebugger(new PlayerVmDebugger(this, 0, player->firstHaltPending()));
    if (!registeredBuiltinLibrary())
        stopWithoutLibrary("builtin");
    initBuiltinPool(0);
    // A library passed by the caller takes precedence over the registered one.
    const PlatformLibrary* library = platform ? platform : registeredPlatformLibrary();
    if (!library)
        stopWithoutLibrary("platform");
    bindPlatformLibrary(*library);
    joinAggregate(aggregate);
    // Cores of other players start no watchdog of their own.
    if (isMainPlayer())
        startTimeoutWatchdog();
}

PlayerTvmCore* PlayerTvmCore::create(
    CorePlayer* player, bool debugger, const PlatformLibrary* platform, Aggregate* aggregate)
{
    auto core = std::make_unique<PlayerTvmCore>(player, debugger, platform, aggregate);
    PlayerTvmCore* made = core.get();
    // Replaces the plain binding the constructor may have set with one that owns the core. From
    // here the player's binding decides the core's lifetime, and the returned pointer is only
    // borrowed.
    player->setVMBinding(std::make_unique<PlayerVMBinding>(std::move(core)));
    return made;
}

namespace {
// Shared by all cores of the process. While it is null, both the presweep and the destructor skip
// the legacy movies.
PlayerTvmCore::LegacyMovieSweep g_legacyMovieSweep = nullptr;

PlayerTvmCore::LegacyRootWrap g_legacyRootWrap = nullptr;
} // namespace

void PlayerTvmCore::setLegacyMovieSweep(LegacyMovieSweep sweep)
{
    g_legacyMovieSweep = sweep;
}

void PlayerTvmCore::setLegacyRootWrap(LegacyRootWrap wrap)
{
    g_legacyRootWrap = wrap;
}

// Null when no wrapper is registered or there is no toplevel, so callers must expect it.
ScriptObject* PlayerTvmCore::wrapLegacyRoot(PlayerToplevel* toplevel, SObject* root)
{
    return g_legacyRootWrap && toplevel ? g_legacyRootWrap(toplevel, root) : nullptr;
}

void PlayerTvmCore::presweep()
{
    // The false marks a sweep during collection; the destructor passes true for the final one. A
    // core without legacy movies skips the call.
    if (g_legacyMovieSweep && m_legacyMovieHead)
        g_legacyMovieSweep(this, false);
    TvmCore::presweep();
}

// Undoes the constructor's work while the base class is still alive. The legacy movies get their
// final sweep first, and the watchdog stops before the aggregate is left, which may wait for other
// isolates.
PlayerTvmCore::~PlayerTvmCore()
{
    dropLivenessToken();
    if (g_legacyMovieSweep && m_legacyMovieHead)
        g_legacyMovieSweep(this, true);
    stopTimeoutWatchdog();
    m_runtimeServices = nullptr;
    leaveAggregate();
    // Cleared only if it still leads to this core; a binding to another one stays in place.
    if (auto* binding = dynamic_cast<PlayerVMBinding*>(m_player->vmBinding());
        binding && binding->core() == this)
        m_player->setVMBinding(nullptr);
    releaseApplicationObjects();
    releaseCounted(m_stage);
    m_stage = nullptr;
    if (m_currentTarget)
        releaseCounted(m_currentTarget);
    m_currentTarget = nullptr;
    for (int32_t i = kPlayerConstantCount; i-- > 0;) {
        releaseCounted(m_constants[i]);
        m_constants[i] = nullptr;
    }
    Debugger* debugger = this->debugger();
    // The core lets go of the debugger before it is deleted, so it never points at a dead one.
    setDebugger(nullptr);
    delete debugger;
    // The stream dies with this object, so the console must drop it. One that somebody else has
    // installed since is left alone.
    if (console().stream() == m_consoleStream.get())
        setConsoleStream(nullptr);
}

void PlayerTvmCore::joinAggregate(Aggregate* aggregate)
{
    // A core that joins an existing group just holds a reference. Its primordial isolate stays
    // empty, which later tells leaveAggregate not to shut the group down.
    if (aggregate) {
        m_aggregate = FixedHeapRef<Aggregate>(aggregate);
        return;
    }
    m_aggregate = FixedHeapRef<Aggregate>(new Aggregate([](int32_t id, int32_t parentId, Aggregate* group) {
        return static_cast<WorkerIsolate*>(new PlayerWorkerIsolate(id, parentId, group));
    }));
    m_primordialIsolate = m_aggregate->newIsolate(nullptr);
    // The group is kept even when no isolate could be made; the core is then not attached to it,
    // and leaving skips the shutdown.
    if (!m_primordialIsolate)
        return;
    // The isolate learns its creator before the core is attached, and is declared running only
    // after both steps.
    static_cast<PlayerWorkerIsolate*>(m_primordialIsolate.get())->takeCreator(this, nullptr);
    m_aggregate->attachVM(this, m_primordialIsolate.get());
    m_aggregate->stateTransition(m_primordialIsolate.get(), WorkerIsolate::kRunning);
}

void PlayerTvmCore::leaveAggregate()
{
    // The group ends with its primordial core: this isolate finishes
    // first, so the shutdown that asks every other one to end does not
    // interrupt this core, and the wait finds no isolate of its own.
    if (WorkerIsolate* isolate = m_primordialIsolate.get()) {
        static_cast<PlayerWorkerIsolate*>(isolate)->closeEndpoint();
        m_aggregate->detachVM(isolate);
        m_aggregate->isolateFinished(isolate);
        m_aggregate->beginShutdown();
        m_aggregate->waitForIsolatesAndCleanup();
    }
    m_primordialIsolate.reset();
    m_aggregate.reset();
}

// True for the player that is its own primordial player. The timeout watchdog and the application
// domains depend on it.
bool PlayerTvmCore::isMainPlayer() const
{
    return m_player->primordialPlayer() == m_player;
}

void PlayerTvmCore::bindPlatformLibrary(const PlatformLibrary& platform)
{
    // Only the pointer is kept, so the library record must outlive the core.
    m_platform = &platform;
    m_platformClassCount = platform.classCount;
    // Puts a named entry on the call stack while the library is parsed and initialized.
    CallStackEntry activity(this, internStringLatin1("[playerglobal.tqb]"));
    m_platformDomain = Domain::create(this, builtinDomain());
    BlockBindings bindings(platform.descriptor, platform.nativeMethods, platform.nativeClasses);
    m_platformPool = bindings.parseAndInit(this, m_platformDomain);
    // The library's code runs on behalf of its callers, as the builtin
    // library's does.
    for (uint32_t i = 0; i < m_platformPool->methodCount(); ++i)
        if (MethodInfo* m = m_platformPool->getMethodInfo(i))
            m->setFlag(MethodInfo::kBuiltin);
}

// The override makes every toplevel of this core a PlayerToplevel, which is what the static casts
// in newToplevel and createStage rely on.
Toplevel* PlayerTvmCore::createToplevel(PoolEnv*)
{
    auto* toplevel = new (gc(), Toplevel::kToplevelFlags) PlayerToplevel(this);
    toplevel->setBuiltinClassSource(&m_builtinClasses);
    toplevel->setMethodCallPath(vtableMethodCallPath());
    return toplevel;
}

CompatibilityFlags* PlayerTvmCore::createCompatibilityFlags(int32_t level)
{
    return new (gc()) PlayerCompatibilityFlags(CompatibilityFlags::bitsForVersion(level), level);
}

int32_t PlayerTvmCore::determineLanguage()
{
    // The one language of the message table.
    return 0;
}

// Returns null without a security context or when initialization gives no toplevel or code
// context. Otherwise the result has its platform classes and its content domain attached.
PlayerToplevel* PlayerTvmCore::newToplevel(SecurityContext* securityContext, int32_t contentLevel)
{
    if (!securityContext)
        return nullptr;
    // Raises the flag for the whole creation and lowers it on every exit, early returns and
    // exceptions included.
    struct CreationFlag {
        bool& flag;
        ~CreationFlag() { flag = false; }
    } creating { m_creatingToplevel = true };
    ToplevelContextFactory factory(this, securityContext, contentLevel);
    auto* toplevel = static_cast<PlayerToplevel*>(initToplevel(factory));
    if (!toplevel || !factory.context)
        return nullptr;
    attachPlatform(toplevel, factory.context);
    // A page's placeholder context makes no Stage: the first movie's does.
    if (!m_stage && !securityContext->isPlaceholder())
        createStage(toplevel->codeContext());
    return toplevel;
}

// Builds two environments for the toplevel, one for the platform library and one for the content
// below it. The library's initializer is obtained early but run last, once the class table and the
// content's code context are in place.
void PlayerTvmCore::attachPlatform(PlayerToplevel* toplevel, PlayerCodeContext* context)
{
    VHgc::GC* gc = this->gc();
    DomainEnv* platformEnv = DomainEnv::create(this, m_platformDomain, context->domainEnv());
    platformEnv->setToplevel(toplevel);
    PoolEnv* poolEnv = PoolEnv::create(gc, m_platformPool, context);
    poolEnv->setDomainEnv(platformEnv);
    MethodEnv* entry = handleActionPool(toplevel, platformEnv, poolEnv);
    // Platform classes are reached by number through this table, which platformClass needs; it is
    // therefore set before any initializer code runs.
    toplevel->setPlatform(
        platformEnv, ClassIndexTable::create(gc, entry, m_platformClassCount, findLibraryClassObject));
    // The content's own code: a domain below the platform's (or the
    // application runtime's), seen through an environment below it.
    DomainEnv* parentEnv = contentParentEnv(platformEnv);
    DomainEnv* contentEnv = DomainEnv::create(this, Domain::create(this, parentEnv->domain()), parentEnv);
    contentEnv->setToplevel(toplevel);
    // The content gets a code context of its own but shares the flags and the security context of
    // the first one.
    toplevel->setCodeContext(
        PlayerCodeContext::create(gc, contentEnv, context->playerFlags(), context->securityContext()));
    // Makes the content's context the current one while the library's initializer runs.
    CodeContextFrameGuard frame(this, toplevel->codeContext());
    ScriptEnvironment::runInitializer(entry);
}

// Picks the deepest environment there is: the second application one, else the first, else the
// platform's. Players other than the main one get the platform's directly.
DomainEnv* PlayerTvmCore::contentParentEnv(DomainEnv* platformEnv)
{
    if (!m_applicationDomains || !isMainPlayer())
        return platformEnv;
    DomainEnv* application = m_applicationDomains->applicationEnv(platformEnv);
    DomainEnv* second = application ? m_applicationDomains->secondEnv(application) : nullptr;
    if (second)
        return second;
    return application ? application : platformEnv;
}

void PlayerTvmCore::createStage(PlayerCodeContext* context)
{
    auto* toplevel = static_cast<PlayerToplevel*>(context->toplevel());
    const StageHooks* hooks = registeredStageHooks();
    // Without hooks m_stage stays null, so the next toplevel with a real security context tries
    // again.
    if (!hooks)
        return;
    CodeContextFrameGuard frame(this, context);
    // Script construction of a Stage is refused; the player makes it
    // natively, bound to the top node of the display list it heads.
    m_stage = hooks->create(toplevel->platformClass(kStageClass), m_player->mainDisplayList());
    // The core holds its own count on the Stage, given back in the destructor.
    if (m_stage)
        retainCounted(m_stage);
}

} // namespace tvmplus
