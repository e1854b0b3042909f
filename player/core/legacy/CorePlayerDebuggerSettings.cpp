// player/core/legacy/CorePlayerDebuggerSettings.cpp: the debugger's
// settings in the player settings store, and the halts that stop the script
// timeout.
#include "player/core/CorePlayer.h"
#include "player/core/DebuggerSettings.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/PlayerSettings.h"
#include "runtime/gc/SystemAlloc.h"

void CorePlayer::readDebuggerSettings(DebuggerSettings& out)
{
    PlayerSettings& store = settings();
    out.localhost = store.getBoolean("debuggerLocalhost");
    const ScriptAtom machine = store.getValue("debuggerMachine");
    char* text = machine.typeCode() == kAtomTypeUndefined ? nullptr : valueToNewCString(machine);
    out.machine = text ? text : "";
    VHgc::systemFree(text);
    out.dontShow = store.getBoolean("debuggerDontShow");
    out.listenForConnection = store.getBoolean("debuggerListenForConnection");
    out.port = store.getInteger("debuggerPort");
}

void CorePlayer::writeDebuggerSettings(const DebuggerSettings& in)
{
    PlayerSettings& store = settings();
    store.setBoolean("debuggerLocalhost", in.localhost);
    ScriptAtom machine;
    machine.setString(this, in.machine.c_str(), rootMovieVersion());
    store.setValue("debuggerMachine", machine);
    store.setBoolean("debuggerDontShow", in.dontShow);
    store.setBoolean("debuggerListenForConnection", in.listenForConnection);
    store.setInteger("debuggerPort", in.port);
}

void CorePlayer::setDebuggerHalted(bool halted)
{
    m_debuggerHalted = halted;
    if (!m_vmBinding)
        return;
    if (halted && !m_timeoutPaused) {
        m_vmBinding->pauseTimeout();
        m_timeoutPaused = true;
    } else if (!halted && m_timeoutPaused) {
        m_vmBinding->resumeTimeout();
        m_timeoutPaused = false;
    }
}

void CorePlayer::notifyDebugger()
{
    setDebuggerHalted(false);
}
