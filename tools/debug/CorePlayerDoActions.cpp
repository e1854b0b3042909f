// tools/debug/CorePlayerDoActions.cpp: the run point of queued legacy
// actions. No legacy bytecode is interpreted: the frames of pending script
// calls end with undefined as their result, and the queued blocks are
// dropped unless an attached debugger session accepts them.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/movie/ScriptThread.h"
#include "tools/debug/PlayerDebugger.h"

void CorePlayer::doActions(int /*argument*/)
{
    endPendingCallFrames();
    if (m_debugger->acceptsActions())
        return;
    consumeFieldNotifications();
    clearActionLists();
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
