// player/display/CorePlayerThreads.cpp: the removal of a dying thread from
// every queue that may still name it (the registry itself is
// PlayerThreadRegistry's).
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/core/ExternalInterfaceData.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/ScriptThreadList.h"
#include "player/movie/ScriptThread.h"

namespace {

// An entry whose thread went or no longer wants it: it keeps its place in
// its queue but never runs.
void clearThreadOf(ActionRecord* record)
{
    record->thread = nullptr;
    record->code = nullptr;
    record->length = -1;
}

} // namespace

void CorePlayer::clearThreadFromQueues(ScriptThread* thread)
{
    if (!thread)
        return;
    for (int queue = kInitQueue; queue <= kLateQueue; ++queue) {
        ActionList* list = actionList(queue);
        for (ActionRecord* record = list ? list->head() : nullptr; record; record = record->next)
            if (record->thread == thread)
                clearThreadOf(record);
    }
}

void CorePlayer::dropRemovedClipActions(ScriptThread* thread)
{
    if (!thread)
        return;
    for (const int queue : { kNormalQueue, kLateQueue }) {
        ActionList* list = actionList(queue);
        for (ActionRecord* record = list ? list->head() : nullptr; record; record = record->next)
            if (record->thread == thread
                && !thread->clipEvents().isLoadOrUnloadAction(this, record->code, record->handler))
                clearThreadOf(record);
    }
}

void CorePlayer::forgetThread(ScriptThread* thread)
{
    // The external interface's callbacks of the thread's code go with it.
    if (m_externalInterface)
        m_externalInterface->removeCallbacksOf(thread);
    clearThreadFromQueues(thread);
    m_threadRegistry->unregisterThread(thread);
    m_frameWorkThreads->remove(thread);
    m_placedThreads->remove(thread);
}
