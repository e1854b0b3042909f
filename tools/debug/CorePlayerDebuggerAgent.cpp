// tools/debug/CorePlayerDebuggerAgent.cpp: the player's share of the
// process's debugger agent.
#include "player/core/CorePlayer.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerDebuggerAgent.h"

void CorePlayer::setPrimordialPlayer(CorePlayer* player)
{
    m_primordialPlayer = player ? player : this;
    setupDebuggerAgent();
}

void CorePlayer::setupDebuggerAgent()
{
    CorePlayer* primordial = m_primordialPlayer;
    if (primordial == this) {
        // A player that was another's worker has a borrowed agent.
        PlayerDebuggerAgent* agent = m_debugger->agent();
        if (!agent || agent->mainPlayer() != this)
            m_debugger->attach(std::make_shared<PlayerDebuggerAgent>(this), true);
        return;
    }
    // Made on the worker's own thread: the main player's agent is only
    // read. One that has let go of its agent (it is ending) lends none.
    m_debugger->attach(primordial->m_debugger->sharedAgent(), false);
}
