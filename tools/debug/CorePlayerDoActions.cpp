// tools/debug/CorePlayerDoActions.cpp: the run point of queued legacy
// actions. No legacy bytecode is interpreted: the frames of pending script
// calls end with undefined as their result, and the queued blocks are
// dropped unless an attached debugger session accepts them.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "tools/debug/PlayerDebugger.h"

void CorePlayer::doActions(int /*argument*/)
{
    endPendingCallFrames();
    if (m_debugger->acceptsActions())
        return;
    clearActionLists();
}

void CorePlayer::clearActionLists()
{
    for (ActionList* list : m_actionLists)
        list->clear();
}
