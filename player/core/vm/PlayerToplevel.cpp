// player/core/vm/PlayerToplevel.cpp: construction, the platform library as
// the toplevel sees it, and the calling code's security context and movie.
#include "player/core/vm/PlayerToplevel.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/LibraryClassFinder.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// Platform class numbers of the worker classes.
constexpr int32_t kWorkerDomainClass = 24;
// Both numbers index the platform class manifest and mean nothing in the manifest of a content
// library.
constexpr int32_t kWorkerClass = 408;
constexpr int32_t kNoSecurityContext = 2000;
constexpr int32_t kSecurityErrorClass = 22; // builtin SecurityError

} // namespace

// The collector lists are bound to the core's collector at once. The creation time keeps only the
// low 32 bits of the clock, which is enough because elapsed times are unsigned differences: made
// at 0xFFFFFF00 and asked at 0x00000100, the toplevel is 0x200, or 512, milliseconds old.
PlayerToplevel::PlayerToplevel(PlayerTvmCore* core)
    : Toplevel(core)
    , m_libraryManifests(core->gc())
    , m_tracked(core->gc())
    , m_fonts { AtomList(core->gc()), AtomList(core->gc()) }
    , m_creationTime(uint32_t(uint64_t(currentTimeMillis())))
{
}

PlayerToplevel::~PlayerToplevel()
{
    // Inside a sweep the list's storage may die with the toplevel: let go
    // of it unread. The core may be gone: the collector is the object's.
    VHgc::GC* collector = VHgc::GC::getGC(this);
    const bool release = !collector->isSweeping() && !collector->isDestroying();
    // The kept objects and both font tables get the same treatment, so a further AtomList member
    // has to join this loop as well as gcTrace.
    for (AtomList* list : { &m_tracked, &m_fonts[0], &m_fonts[1] }) {
        if (release)
            list->destroy();
        else
            list->abandon();
    }
    m_trackedObject = nullptr;
}

// Reports the collector pointers held here after those of the base class. A new member pointing at
// a collected object needs a line here, or its object can be freed while the toplevel still uses
// it.
bool PlayerToplevel::gcTrace(VHgc::GC* gc, size_t cursor)
{
    Toplevel::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_platformEnv);
    gc->traceObjectPointer(m_platformManifest);
    m_libraryManifests.gcTrace(gc);
    gc->traceObjectPointer(m_codeContext);
    // This keeps the weak reference object itself alive, not the object it refers to.
    gc->traceObjectPointer(m_trackedObject);
    m_tracked.gcTrace(gc);
    m_fonts[0].gcTrace(gc);
    m_fonts[1].gcTrace(gc);
    return false;
}

PlayerTvmCore* PlayerToplevel::playerCore() const
{
    return PlayerTvmCore::of(core());
}

// Answers null until setPlatform has stored the manifest, because platformClass does not test for
// a missing one.
ClassClosure* PlayerToplevel::workerClass()
{
    return m_platformManifest ? platformClass(kWorkerClass) : nullptr;
}

ClassClosure* PlayerToplevel::workerDomainClass()
{
    return m_platformManifest ? platformClass(kWorkerDomainClass) : nullptr;
}

namespace {

// Walks from the manifest's script environment to its method, pool and descriptor, giving null as
// soon as a step is missing. The manifest itself must not be null.
const CompiledBlockDescriptor* blockOf(const ClassIndexTable* manifest)
{
    MethodEnv* env = manifest->scriptEnv();
    PoolObject* pool = env && env->method() ? env->method()->pool() : nullptr;
    return pool ? pool->descriptor() : nullptr;
}

} // namespace

ClassIndexTable* PlayerToplevel::libraryManifest(const CompiledBlockDescriptor* block)
{
    // Refusing null here also keeps the loop below from matching a manifest whose own descriptor
    // is null.
    if (!block)
        return nullptr;
    // The platform pool belongs to the core but the manifest to this toplevel, so the same
    // platform block leads to a different manifest in each toplevel.
    PoolObject* platform = playerCore()->platformPool();
    if (platform && platform->descriptor() == block)
        return m_platformManifest;
    for (uint32_t i = 0; i < m_libraryManifests.length(); ++i)
        if (blockOf(m_libraryManifests.get(i)) == block)
            return m_libraryManifests.get(i);
    return nullptr;
}

void PlayerToplevel::addLibraryManifest(MethodEnv* entry)
{
    PoolObject* pool = entry && entry->method() ? entry->method()->pool() : nullptr;
    const CompiledBlockDescriptor* block = pool ? pool->descriptor() : nullptr;
    // The lookup doubles as the duplicate test. It turns away the platform's block too, which
    // relies on setPlatform having stored that manifest already.
    if (!block || libraryManifest(block))
        return;
    // The table is sized by the pool's class count, so its valid class numbers run from 0 to one
    // below that count.
    m_libraryManifests.add(
        ClassIndexTable::create(core()->gc(), entry, int32_t(pool->classCount()), findLibraryClassObject));
}

void PlayerToplevel::setPlatform(DomainEnv* platformEnv, ClassIndexTable* manifest)
{
    VHgc::GC* collector = core()->gc();
    // Both pointers go through the write barrier because the toplevel is itself a collected
    // object, and the collector has to learn of references stored after it was made.
    collector->writeBarrier(this, &m_platformEnv, platformEnv);
    collector->writeBarrier(this, &m_platformManifest, manifest);
}

void PlayerToplevel::setCodeContext(PlayerCodeContext* context)
{
    core()->gc()->writeBarrier(this, &m_codeContext, context);
}

// The manifest must be set and the number must be one of the platform's; neither is checked here.
ClassClosure* PlayerToplevel::platformClass(int32_t classNumber)
{
    return static_cast<ClassClosure*>(resolveClassClosureByIndex(m_platformManifest, classNumber));
}

void PlayerToplevel::throwNoSecurityContext()
{
    raiseBuiltinError(kSecurityErrorClass, kNoSecurityContext);
}

PlayerCodeContext* PlayerToplevel::currentPlayerCodeContext()
{
    // Every code context of a player's core is the player's.
    auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    // The throw does not return, so callers may use the result without a null test.
    if (!context)
        throwNoSecurityContext();
    return context;
}

SecurityContext* PlayerToplevel::currentSecurityContext()
{
    return currentPlayerCodeContext()->securityContext();
}

ScriptPlayer* PlayerToplevel::currentScriptPlayer()
{
    // Called only for its SecurityError when no code is running; the context it returns is not
    // needed. The result below can still be null, when there is neither a movie for the context
    // nor a root movie.
    currentPlayerCodeContext();
    return callingMovie(core());
}

ScriptPlayer* PlayerToplevel::callingMovie(TvmCore* core)
{
    CodeContext* context = core->currentCodeContext();
    // The toplevel is taken from the running context, so the answer follows the calling code and
    // not whichever toplevel the caller holds.
    auto* running = context ? static_cast<PlayerToplevel*>(context->toplevel()) : nullptr;
    if (!running)
        return nullptr;
    PlayerTvmCore* binding = running->playerCore();
    if (ScriptPlayer* movie = binding->movieOfContext(context))
        return movie;
    // Reached when the context has no movie of its own; a binding without a player gives null.
    return binding->player() ? binding->player()->rootMovie() : nullptr;
}

DomainEnv* PlayerToplevel::currentDomainEnv()
{
    return currentPlayerCodeContext()->domainEnv();
}

void PlayerToplevel::throwPlatformError(int32_t classNumber, int32_t id, String* a1, String* a2, String* a3)
{
    core()->throwErrorV(platformClass(classNumber), id, a1, a2, a3);
}

} // namespace tvmplus
