// tools/debug/DoActionsManager.cpp
#include "tools/debug/DoActionsManager.h"

#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "runtime/gc/GC.h"
#include "tools/debug/ActionListsObserver.h"
#include "tools/debug/PlayerDebugger.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace {

void actionsPause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The thread id as a plain number, so that it fits an atomic. loop stores 0 in m_threadId when no
// actions thread is running.
uint64_t actionsThreadId()
{
    return uint64_t(pthread_self());
}

} // namespace

DoActionsManager::DoActionsManager(CorePlayer* player)
    : m_player(player)
    , m_thread(kThreadKind)
    , m_stopped(this)
    , m_reply(this)
{
}

// The stop request goes behind the requests already queued. The wait lets the collector go, since
// the actions thread may need it to finish its current request, and a halted thread leaves its
// halt on the same request. The player is still used here, so it must outlive the manager.
DoActionsManager::~DoActionsManager()
{
    if (m_thread.isRunning()) {
        post(kStop, 0, 0);
        waitReleased(m_stopped);
        m_thread.waitForStop(kStopWaitMs);
    }
}

bool DoActionsManager::start()
{
    if (m_thread.isRunning())
        return true;
    return m_thread.start(&DoActionsManager::threadMain, this, "DoActionsManager");
}

bool DoActionsManager::isActionsThread() const
{
    return m_threaded && m_thread.isRunning()
        && m_threadId.load(std::memory_order_acquire) == actionsThreadId();
}

void DoActionsManager::post(int command, int a, int b)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_queue.push_back({ command, a, b });
}

size_t DoActionsManager::queuedRequests()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_queue.size();
}

bool DoActionsManager::popNode(Node& node)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_queue.empty())
        return false;
    node = m_queue.front();
    m_queue.pop_front();
    return true;
}

void DoActionsManager::waitReleased(ThreadEvent& event)
{
    VHgc::GC* gc = m_player ? m_player->gc() : nullptr;
    if (gc && gc->isHeldByCurrentThread()) {
        gc->callWithGCReleased([](void* e) { static_cast<ThreadEvent*>(e)->wait(-1); }, &event);
        return;
    }
    event.wait(-1);
}

void DoActionsManager::signalReply()
{
    m_reply.signal();
}

// With a player the flag is kept in the player, where the debugger session reads it too; m_halted
// serves only without one.
void DoActionsManager::setPlayerHalted(bool halted)
{
    if (m_player)
        m_player->setDebuggerHalted(halted);
    else
        m_halted = halted;
}

bool DoActionsManager::playerHalted() const
{
    return m_player ? m_player->debuggerHalted() : m_halted.load();
}

// Returns when the run is finished or when the script halts, because threadedHalt signals the same
// reply. A return therefore does not prove that the actions are done: during a halt isBusy stays
// true. The actions thread must be running, or nothing would end the wait.
void DoActionsManager::runActions(int argument)
{
    post(kRunActions, argument, 0);
    waitReleased(m_reply);
    afterRequest(0);
}

void DoActionsManager::threadMain(void* self)
{
    static_cast<DoActionsManager*>(self)->loop();
}

void DoActionsManager::loop()
{
    m_threadId.store(actionsThreadId(), std::memory_order_release);
    for (;;) {
        Node node {};
        if (!popNode(node)) {
            actionsPause(kIdlePollMs);
            continue;
        }
        if (node.command == kRunActions) {
            m_busy = true;
            // When memory has run out the work is skipped, but the reply below is still signalled,
            // as runActions waits for it.
            if (!m_player || !CorePlayer::mustAbortForOutOfMemory(m_player)) {
                if (m_player)
                    enterPlayer(m_player, [&] { runRequest(node.a); });
                else
                    runRequest(node.a);
            }
            // Both flags are cleared before the signal, so that the woken thread already sees the
            // run as ended.
            setPlayerHalted(false);
            m_busy = false;
            signalReply();
        } else if (node.command == kResume) {
            // No halt was waiting for this resume; the signal only lets its sender return.
            signalReply();
        } else if (node.command == kStop) {
            m_stopped.signal();
            break;
        }
    }
    m_threadId.store(0, std::memory_order_release);
}

void DoActionsManager::runRequest(int /*argument*/)
{
    if (!m_player)
        return;
    observeActionLists(*m_player);
    m_player->consumeFieldNotifications();
    m_player->clearActionLists();
    PlayerDebugger& session = m_player->debugger();
    // Step state left by this run must not reach the next one, unless a stop is still to be taken
    // up.
    if (!session.isHaltPending())
        session.clearStepState();
}

bool DoActionsManager::waitWhileHalted(int kind)
{
    // Set before a loop is chosen: unthreadedHalt runs only as long as the flag is up.
    setPlayerHalted(true);
    if (!m_threaded || !isActionsThread()) {
        unthreadedHalt(kind);
        return true;
    }
    return threadedHalt(kind);
}

void DoActionsManager::unthreadedHalt(int kind)
{
    PlayerDebugger* session = m_player ? &m_player->debugger() : nullptr;
    // Handling an event can lower the flag or end the session, and either ends the halt. Without a
    // player there is no session, and the loop is not entered.
    while (playerHalted() && session && session->isSessionActive()) {
        actionsPause(kHaltPollMs);
        session->drainEvents();
    }
    if (kind == kDebuggerHalt && session)
        session->sendResumed();
}

bool DoActionsManager::threadedHalt(int kind)
{
    // Counts the halts in progress on the actions thread. The destructor lowers the count on every
    // return, and resume reads it to learn whether a halt still stands.
    struct Depth {
        explicit Depth(std::atomic<int>& d)
            : depth(d)
        {
            ++depth;
        }
        ~Depth() { --depth; }
        std::atomic<int>& depth;
    } inHalt(m_threadedHalts);
    for (;;) {
        // The thread waiting in runActions (or resume) goes on.
        signalReply();
        Node node {};
        while (!popNode(node))
            actionsPause(kIdlePollMs);
        if (node.command == kResume) {
            // A resume for another kind of halt does not end this one. With kind 1 waiting,
            // resume(1, 0) gives 0 != 1: the next pass signals, its sender returns, and the halt
            // stays.
            if (node.b != kind)
                continue;
            if (kind == kDebuggerHalt && m_player)
                m_player->debugger().sendResumed();
            // No signal is given here. The thread in resume waits on until the script's run ends
            // or halts again.
            return node.a != 0;
        }
        if (node.command == kStop) {
            // The thread's own loop sees it too.
            post(kStop, 0, 0);
            return false;
        }
    }
}

void DoActionsManager::resume(int value, int kind)
{
    if (m_threaded && m_thread.isRunning()) {
        // If the resumed script soon halts again, that halt's signal ends the wait with
        // m_threadedHalts at 1, and the return below leaves the flag up for the new halt. Had the
        // run ended, the count would be 0.
        post(kResume, value, kind);
        waitReleased(m_reply);
        afterRequest(0);
        // A halt of the calling thread's own (not one the actions thread
        // waits in) ends with the flag.
        if (m_threadedHalts.load() > 0)
            return;
    }
    setPlayerHalted(false);
}
