// tools/debug/PlayerDebugger.h
//
// PlayerDebugger: the player's remote debugger. Without a transport no
// session is ever active, so every report of the legacy object model goes
// nowhere and queued actions are never handed to a session.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

class LegacyScriptObject;

class PlayerDebugger {
public:
    // Whether a debugger connection is active; the transport sets it.
    bool isSessionActive() const { return m_sessionActive; }
    void setSessionActive(bool active) { m_sessionActive = active; }
    // While the debugger holds the player (stopped at a breakpoint), calls
    // from native code are recorded and replayed at the release.
    bool holdsPlayer() const { return m_holdsPlayer; }
    void setHoldsPlayer(bool holds) { m_holdsPlayer = holds; }
    // A connected session that accepts queued actions (message 1026).
    bool acceptsActions() const { return false; }
    // The two debugger words of a new member; false when none is supplied.
    bool memberCreated(LegacyScriptObject*, ScriptAtom, uint16_t&, uint16_t&) { return false; }
    bool tracesVariableChanges() const { return false; }

    // Reports of the legacy object model.
    void reportNewObject(LegacyScriptObject*) { }
    void reportDeletedObject(const void* /*debuggerId*/) { }
    void reportMemberSet(
        LegacyScriptObject*, ScriptAtom /*name*/, ScriptAtom /*value*/, uint32_t /*attributes*/)
    {
    }
    void reportMemberDeleted(LegacyScriptObject*, ScriptAtom /*name*/) { }
    void reportGetterValues(LegacyScriptObject*) { }
    // Code 1: the recursion limit was reached; code 3: a prototype chain
    // passed 256 levels. The last code is kept for the session.
    void reportLimit(int code) { m_lastLimit = code; }
    int lastLimitReported() const { return m_lastLimit; }

    // The frame driver's questions and bookkeeping: a halted session holds
    // the player's frames.
    bool isHalted() const { return false; }
    void afterFrame() { }

private:
    bool m_sessionActive = false;
    bool m_holdsPlayer = false;
    int m_lastLimit = 0;
};
