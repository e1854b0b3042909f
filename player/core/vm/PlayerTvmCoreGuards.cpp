// player/core/vm/PlayerTvmCoreGuards.cpp: the script timeout (a watchdog
// thread that interrupts a script past its deadline) and the stack guard
// (deep recursion becomes a catchable StackOverflowError while native stack
// remains to build and throw it).
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gen/platform/PlatformBlock.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/ThreadList.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/workers/WorkerIsolate.h"
#include "tools/debug/PlayerDebugger.h"

namespace tvmplus {

namespace {

constexpr int32_t kStackOverflowId = 1023;
constexpr int32_t kTimeoutId = 1502;
constexpr int32_t kTerminatedId = 1503;

// Script code keeps this much native stack above the thread's end; an
// overflow error is built with 8 KB of it and handlers run with 5 KB. The
// margins hold a few frames of the interpreter, whose frames are several
// times larger in sanitizer builds: there they scale with them.
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kFrameScale = 4;
#else
constexpr uintptr_t kFrameScale = 1;
#endif
constexpr uintptr_t kLimitMargin = 0x8000 * kFrameScale;
constexpr uintptr_t kBuildRoom = 8192 * kFrameScale;
constexpr uintptr_t kHandlerRoom = 5120 * kFrameScale;
constexpr int32_t kCatchableOverflows = 3;
// Unwinding situations in which a stack still below the base is expected:
// frames that pass an uncatchable error on.
constexpr int32_t kCatchKindFinally = 3;
constexpr int32_t kCatchKindCleanup = 4;
constexpr int32_t kCatchKindNativeHandler = 5;
constexpr int32_t kCatchKindNativeReport = 6;

constexpr int kWatchdogPeriodMillis = 1000;
constexpr int kWatchdogStopWaitMillis = 2000;
constexpr int kWatchdogThreadKind = 118;

uint32_t playerMillis(void* player)
{
    return uint32_t(static_cast<CorePlayer*>(player)->clock());
}

class TimeoutLock {
public:
    explicit TimeoutLock(PlatformCriticalSection& lock)
        : m_lock(lock)
    {
        m_lock.rawLock();
    }
    ~TimeoutLock() { m_lock.rawUnlock(); }
    TimeoutLock(const TimeoutLock&) = delete;
    TimeoutLock& operator=(const TimeoutLock&) = delete;

private:
    PlatformCriticalSection& m_lock;
};

// The lowest address of the calling thread's stack, or 0 when the system
// cannot tell.
uintptr_t askStackEnd()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* address = nullptr;
    size_t size = 0;
    const int status = pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    return status == 0 ? reinterpret_cast<uintptr_t>(address) : 0;
}

// A thread's stack never moves, but asking costs: for the main thread the
// system reads the whole memory map of the process, and every outermost
// try of a native body and every entry of the collector asks.
uintptr_t currentThreadStackEnd()
{
    thread_local const uintptr_t end = askStackEnd();
    return end;
}

PlayerToplevel* playerToplevelOf(MethodEnv* env, TvmCore* core)
{
    Toplevel* toplevel = env ? env->toplevel() : nullptr;
    if (!toplevel)
        if (CodeContext* context = core->currentCodeContext())
            toplevel = context->toplevel();
    return static_cast<PlayerToplevel*>(toplevel);
}

} // namespace

// --- Timeout -----------------------------------------------------------------

uint32_t PlayerTvmCore::scriptTimeLimit() const
{
    return uint32_t(m_player->getScriptTimeLimit());
}

void PlayerTvmCore::setElapsedClock(ElapsedClock clock, void* context)
{
    // The watchdog reads the clock under the lock.
    TimeoutLock hold(m_timeoutLock);
    m_clock = clock ? clock : playerMillis;
    m_clockContext = clock ? context : m_player;
}

PlayerTvmCore::TimeoutState PlayerTvmCore::timeoutState()
{
    TimeoutLock hold(m_timeoutLock);
    return { m_deadline, m_pauseStart, m_armed, m_paused, m_fired };
}

PlayerTvmCore::TimeoutState PlayerTvmCore::armEvaluationTimeout(uint32_t limit)
{
    TimeoutLock hold(m_timeoutLock);
    const TimeoutState saved { m_deadline, m_pauseStart, m_armed, m_paused, m_fired };
    m_deadline = elapsedMillis() + limit;
    m_armed = true;
    m_paused = false;
    m_fired = false;
    return saved;
}

void PlayerTvmCore::restoreTimeout(const TimeoutState& saved)
{
    TimeoutLock hold(m_timeoutLock);
    m_deadline = saved.deadline;
    m_pauseStart = saved.pauseStart;
    m_armed = saved.armed;
    m_paused = saved.paused;
    m_fired = saved.fired;
}

bool PlayerTvmCore::armTimeout()
{
    TimeoutLock hold(m_timeoutLock);
    if (m_armed)
        return false;
    m_deadline = elapsedMillis() + scriptTimeLimit();
    m_armed = true;
    return true;
}

void PlayerTvmCore::disarmTimeout()
{
    TimeoutLock hold(m_timeoutLock);
    m_armed = false;
}

void PlayerTvmCore::pauseTimeout()
{
    TimeoutLock hold(m_timeoutLock);
    if (m_paused)
        return;
    m_pauseStart = elapsedMillis();
    m_paused = true;
}

void PlayerTvmCore::resumeTimeout()
{
    TimeoutLock hold(m_timeoutLock);
    if (!m_paused)
        return;
    const uint32_t now = elapsedMillis();
    if (m_armed && now > m_pauseStart)
        m_deadline += now - m_pauseStart;
    m_paused = false;
}

void PlayerTvmCore::checkTimeout()
{
    {
        TimeoutLock hold(m_timeoutLock);
        if (!m_armed || m_paused || elapsedMillis() <= m_deadline)
            return;
        // The debugger's "disable_script_stuck" byte lets script run on.
        if (m_player->debugger().scriptStuckDisabled())
            return;
        // Nor is the time a profiler's callback takes the script's.
        if (sampler() && sampler()->isBusy())
            return;
        raiseInterrupt(kScriptTimeout);
    }
    // A script blocked in a lock or a condition wait notices it too.
    if (WorkerIsolate* isolate = WorkerIsolate::of(this))
        isolate->wakeForInterrupt();
}

void PlayerTvmCore::watchdogMain(void* argument)
{
    auto* core = static_cast<PlayerTvmCore*>(argument);
    TSafeThread& thread = *core->m_watchdog;
    while (!thread.isStopRequested()) {
        core->checkTimeout();
        if (core->m_watchdogWake->wait(kWatchdogPeriodMillis) == 0)
            return;
        // While the player is paused the watchdog waits here.
        thread.checkSuspend();
    }
}

void PlayerTvmCore::startTimeoutWatchdog()
{
    if (m_watchdog)
        return;
    m_watchdogWake = std::make_unique<ThreadEvent>();
    m_watchdog = std::make_unique<TSafeThread>(kWatchdogThreadKind);
    if (!m_watchdog->start(watchdogMain, this, "ScriptTimeout")) {
        m_watchdog.reset();
        return;
    }
    m_player->safeThreads().add(m_watchdog.get());
}

void PlayerTvmCore::stopTimeoutWatchdog()
{
    if (!m_watchdog)
        return;
    m_player->safeThreads().remove(m_watchdog.get());
    m_watchdog->requestStop();
    m_watchdogWake->signal();
    // The watchdog reads the core: it must have ended before the core
    // goes, however long that takes past the usual wait.
    if (!m_watchdog->waitForStop(kWatchdogStopWaitMillis))
        m_watchdog->waitForStop(-1);
    m_watchdog.reset();
}

void PlayerTvmCore::interrupt(MethodEnv* env, int32_t reason)
{
    // The watchdog may raise the timeout just as the run that armed it
    // ends; served later, it would end an unrelated run at once.
    if (reason == kScriptTimeout) {
        TimeoutLock hold(m_timeoutLock);
        if (!m_armed)
            return;
    }
    disarmTimeout();
    PlayerToplevel* toplevel = playerToplevelOf(env, this);
    if (reason == kWorkerTermination)
        throwTermination(toplevel);
    if (m_fired)
        throwUncatchableTimeout(toplevel);
    m_fired = true;
    {
        TimeoutLock hold(m_timeoutLock);
        m_deadline = elapsedMillis() + scriptTimeLimit();
        m_armed = true;
        m_paused = false;
    }
    if (toplevel)
        toplevel->throwPlatformError(platformlib::classes::ScriptTimeoutError, kTimeoutId);
    throwBuiltinError(kClassError, kTimeoutId);
}

void PlayerTvmCore::throwTermination(Toplevel* toplevel)
{
    m_terminated = true;
    throwUncatchableTimeout(toplevel);
}

void PlayerTvmCore::throwUncatchableTimeout(Toplevel* toplevel)
{
    String* message = getErrorMessage(kTerminatedId);
    auto* player = static_cast<PlayerToplevel*>(toplevel);
    ClassClosure* errorClass
        = player ? player->platformClass(platformlib::classes::ScriptTimeoutError) : nullptr;
    const Atom error = errorClass ? ErrorClass::constructErrorObject(this, errorClass, message, kTerminatedId)
                                  : message->toAtom();
    Exception* exception = Exception::create(this, error);
    exception->setFlag(Exception::kUncatchable);
    throwException(exception);
}

// --- Stack guard ---------------------------------------------------------------

void PlayerTvmCore::setStackLimitFromThread()
{
    setStackLimitFrom(currentThreadStackEnd());
}

void PlayerTvmCore::setStackLimitFrom(uintptr_t stackEnd)
{
    m_limitBase = stackEnd + kLimitMargin;
    setStackLimit(m_limitBase);
}

void PlayerTvmCore::stopOnUnrecoverableStack()
{
    // No script code may run on this stack any more.
    std::fputs("error: the script stack cannot be recovered\n", stderr);
    std::abort();
}

void PlayerTvmCore::stackOverflow(MethodEnv* env)
{
    if (m_building != 0)
        stopOnUnrecoverableStack();
    if (m_limitBase == 0)
        setStackLimitFromThread();
    ++m_overflowCount;
    // Without the platform's error class there is nothing to throw: the
    // work unwinds to its entry frame as an out-of-memory abort does.
    PlayerToplevel* toplevel = playerToplevelOf(env, this);
    if (!toplevel || !toplevel->platformManifest())
        VHgc::GCHeap::instance()->abortOutOfMemory();
    // At least 8 KB below the base to build the error; the VM's own room
    // around this call, when it is larger, stays.
    setStackLimit(std::min(stackLimit(), m_limitBase - kBuildRoom));
    Exception* exception = nullptr;
    {
        struct Building {
            int32_t& depth;
            explicit Building(int32_t& d)
                : depth(++d)
            {
            }
            ~Building() { --depth; }
        } building(m_building);
        // Made with the id as well as the message, so that its errorID is
        // the number its message shows.
        String* message = getErrorMessage(kStackOverflowId);
        const Atom error = ErrorClass::constructErrorObject(this,
            toplevel->platformClass(platformlib::classes::StackOverflowError), message, kStackOverflowId);
        exception = Exception::create(this, error);
    }
    setStackLimit(m_limitBase - kHandlerRoom);
    if (m_overflowCount > kCatchableOverflows)
        exception->setFlag(Exception::kUncatchable);
    throwException(exception);
}

void PlayerTvmCore::afterCatch(int32_t catchKind)
{
    if (m_overflowCount < 1)
        return;
    // Back above the base by the handlers' room: a handler one frame above
    // the overflow may lie just above the base, and restarting the count
    // there would let a recursion that catches its overflow and recurses
    // again run for ever.
    const auto position = uintptr_t(__builtin_frame_address(0));
    if (position >= m_limitBase + kHandlerRoom) {
        m_overflowCount = 0;
        setStackLimit(m_limitBase);
        return;
    }
    if (catchKind == kCatchKindFinally || catchKind == kCatchKindCleanup
        || catchKind == kCatchKindNativeHandler || catchKind == kCatchKindNativeReport)
        return;
    if (m_overflowCount > kCatchableOverflows || position < m_limitBase - kBuildRoom)
        stopOnUnrecoverableStack();
}

} // namespace tvmplus
