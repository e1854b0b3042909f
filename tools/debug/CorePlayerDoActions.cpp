// tools/debug/CorePlayerDoActions.cpp: the run point of queued legacy
// actions, and the debugger's halts of the player. No legacy bytecode is
// interpreted: the frames of pending script calls end with undefined as
// their result, and the queued blocks are dropped, on the actions thread
// while a debugger session is attached and on the calling thread otherwise.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/ScriptThread.h"
#include "tools/debug/ActionListsObserver.h"
#include "tools/debug/DoActionsManager.h"
#include "tools/debug/PlayerDebugger.h"

#include <atomic>

namespace {

// Set before the player runs: the actions thread reads what the test's
// thread stored.
std::atomic<ActionListsObserver> g_observer { nullptr };
std::atomic<void*> g_observerContext { nullptr };

// Whether queued actions go to the actions thread.
bool routesToActionsThread(CorePlayer& player, DoActionsManager* manager)
{
    PlayerDebugger& session = player.debugger();
    const bool connected = session.isSessionActive();
    if (!manager || (!connected && !player.firstHaltPending()))
        return false;
    // A VM's first halt comes from the VM itself, on this thread.
    if (connected && player.firstHaltPending() && player.vmBinding())
        return false;
    return manager->isThreaded() && !manager->isActionsThread() && !session.isEvaluating();
}

} // namespace

void setActionListsObserver(ActionListsObserver observer, void* context)
{
    g_observerContext.store(context, std::memory_order_release);
    g_observer.store(observer, std::memory_order_release);
}

void observeActionLists(CorePlayer& player)
{
    if (const ActionListsObserver observer = g_observer.load(std::memory_order_acquire))
        observer(player, g_observerContext.load(std::memory_order_acquire));
}

void CorePlayer::doActions(int argument)
{
    endPendingCallFrames();
    if (routesToActionsThread(*this, m_doActions.get())) {
        // A halted player keeps its lists until it is let go.
        if (m_debuggerHalted)
            return;
        if (m_doActions->start()) {
            m_doActions->runActions(argument);
            return;
        }
    }
    observeActionLists(*this);
    consumeFieldNotifications();
    clearActionLists();
}

bool CorePlayer::debuggerHalt()
{
    if (!m_doActions) {
        setDebuggerHalted(true);
        return true;
    }
    return m_doActions->waitWhileHalted(DoActionsManager::kDebuggerHalt);
}

void CorePlayer::debuggerResume(int argument)
{
    m_firstHaltPending = false;
    if (!m_debuggerHalted)
        return;
    if (m_doActions)
        m_doActions->resume(argument ^ 1, DoActionsManager::kDebuggerHalt);
    else
        setDebuggerHalted(false);
}

void CorePlayer::consumeFieldNotifications()
{
    const auto consumed = textFieldNodeHooks().notificationConsumed;
    if (!consumed)
        return;
    for (ActionList* list : m_actionLists)
        for (ActionRecord* record = list->head(); record; record = record->next)
            if (!record->code && record->handler != -1 && record->thread)
                if (SObject* node = record->thread->rootObject())
                    consumed(node, record->handler);
}

void CorePlayer::clearActionLists()
{
    for (ActionList* list : m_actionLists)
        list->clear();
}
