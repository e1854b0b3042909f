// tools/debug/PlayerDebugger.h
//
// PlayerDebugger: the player's remote debugger session. There is no
// transport: a session is active only when set so, and the messages it
// sends while active are kept in order (sentMessages) where a transport
// would take them; messages built while inactive are dropped. Commands of
// the host arrive as data events (queueCommand) and run, in order, when the
// queue is drained or while the player is halted.
//
// The script VM's own debugger answers the commands about script values,
// frames, evaluations, watches and steps through VmRequests, which it
// registers when it is made.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "tools/debug/DataRecorder.h"
#include "tools/debug/DebuggerMessage.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DebuggerCommandReader;
class LegacyScriptObject;
class PlayerDebuggerAgent;

class PlayerDebugger {
public:
    // Message types and command codes of the wire protocol that this
    // session writes or reads.
    enum MessageType : uint32_t {
        kMessageTrace = 5,
        kMessageReachable = 13,
        kMessageModule = 14,
        kMessageHalted = 16,
        kMessageResumed = 17,
        kMessageModuleCount = 20,
        kMessageCallStack = 27,
        kMessageValues = 30,
        kMessageFrame = 31,
        kMessageEvaluation = 54,
        kMessageWatch = 55,
        kMessageException = 36,
    };
    enum CommandCode : uint32_t {
        kCommandContinue = 15,
        kCommandStop = 16,
        kCommandStepOver = 20,
        kCommandStepInto = 21,
        kCommandStepOut = 22,
        kCommandDumpValue = 25,
        kCommandDumpFrame = 26,
        kCommandResumeStep = 31,
        kCommandDumpMember = 34,
        kCommandEvaluate = 48,
        kCommandSetWatch = 49,
        kCommandClearWatch = 50,
    };
    // Halt reasons of the session.
    enum HaltReason : int32_t { kHaltNone = 0, kHaltWatch = 2, kHaltFault = 3, kHaltStopRequested = 4 };
    // Step modes of the commands that resume the player.
    enum StepMode : int32_t { kStepInto = 0, kStepOut = 1, kStepOver = 2, kStepResume = 4 };

    // The script VM's answers to the host.
    class VmRequests {
    public:
        virtual ~VmRequests() = default;
        // Commands 25 and 34: one value (flags bit 1: with its members).
        virtual void describeValue(
            DebuggerMessage& reply, uint64_t parent, const std::string& name, uint32_t flags)
            = 0;
        // Command 26.
        virtual void describeFrame(DebuggerMessage& reply, int32_t depth) = 0;
        // Command 48: the request's fields follow in the reader.
        virtual void evaluate(DebuggerMessage& reply, DebuggerCommandReader& request) = 0;
        // Commands 49 and 50: true when the watch was set or removed.
        virtual bool setWatch(uint64_t object, const std::string& name, uint16_t kind, uint16_t tag) = 0;
        virtual bool clearWatch(uint64_t object, const std::string& name) = 0;
        virtual void step(StepMode mode) = 0;
    };

    PlayerDebugger() = default;
    ~PlayerDebugger() { detach(); }
    PlayerDebugger(const PlayerDebugger&) = delete;
    PlayerDebugger& operator=(const PlayerDebugger&) = delete;
    // Back to the state of a new session; the VM's debugger stays
    // registered (it lives as long as the core), and so does the agent.
    void reset();

    // Joins the process's shared agent and takes an isolate number from it
    // (the main player's session is the agent's main one); a session that
    // belonged to another agent leaves it first.
    void attach(std::shared_ptr<PlayerDebuggerAgent> agent, bool mainPlayer);
    // Gives the isolate number back and lets go of the agent.
    void detach();
    // A worker's player takes the main session's agent from its own thread,
    // so the agent reference is read and replaced under a lock.
    PlayerDebuggerAgent* agent() const { return sharedAgent().get(); }
    std::shared_ptr<PlayerDebuggerAgent> sharedAgent() const;
    // 0 while the session has no agent.
    uint32_t isolate() const { return m_isolate; }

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
    // Message 13 for the legacy global object (the identifier -2 as a u32,
    // the path "_global"), while the session is active.
    void announceGlobalObject();
    // Code 1: the recursion limit was reached; code 3: a prototype chain
    // passed 256 levels. The last code is kept for the session.
    void reportLimit(int code) { m_lastLimit = code; }
    int lastLimitReported() const { return m_lastLimit; }

    // The frame driver's questions and bookkeeping: a halted session holds
    // the player's frames.
    bool isHalted() const { return m_halted; }
    void setHalted(bool halted) { m_halted = halted; }
    void afterFrame() { }

    // --- Messages ------------------------------------------------------------

    // Appends the message's frame (payload length, type, payload) to the
    // outgoing buffer and flushes it.
    void send(const DebuggerMessage& message);
    // An active session hands the buffer's messages on; the buffer is
    // cleared either way.
    void flush();
    struct SentMessage {
        uint32_t type;
        std::vector<uint8_t> payload;
    };
    const std::vector<SentMessage>& sentMessages() const { return m_sent; }
    void clearSentMessages() { m_sent.clear(); }

    // --- Commands ------------------------------------------------------------

    void setVmRequests(VmRequests* requests) { m_vm = requests; }
    VmRequests* vmRequests() const { return m_vm; }
    // A received command: its code, then its payload.
    void queueCommand(const uint8_t* bytes, size_t length);
    size_t queuedCommandCount() const { return m_events.size(); }
    // Runs every queued command in order; true when one ran.
    bool drainEvents();
    // Runs one command.
    void dispatch(const uint8_t* bytes, size_t length);
    // The halt's command loop: queued commands run until one resumes the
    // player. With none left it asks the command source, which stands where
    // a transport would wait for the host, and resumes when that queues
    // nothing.
    void runCommandLoop();
    using CommandSource = std::function<void(PlayerDebugger&)>;
    void setCommandSource(CommandSource source) { m_commandSource = std::move(source); }

    // --- Halting and evaluation ----------------------------------------------

    bool isHaltPending() const { return m_haltPending; }
    void setHaltPending(bool pending) { m_haltPending = pending; }
    int32_t haltReason() const { return m_haltReason; }
    void setHaltReason(int32_t reason) { m_haltReason = reason; }
    // Messages 16 and 27 (narrow locations).
    struct HaltFrame {
        uint32_t module;
        uint32_t line;
        uint64_t identifier;
        std::string functionName;
    };
    void reportHalt(const std::vector<HaltFrame>& frames);
    void sendResumed();
    // Set while the host's evaluations run, so that faults then do not halt.
    bool isEvaluating() const { return m_evaluating; }
    void setEvaluating(bool evaluating) { m_evaluating = evaluating; }
    // The option "disable_script_stuck" reports this byte; writing the option
    // changes nothing. The script timeout's watchdog thread reads it.
    bool scriptStuckDisabled() const { return m_scriptStuckDisabled.load(std::memory_order_relaxed); }
    void setScriptStuckDisabled(bool disabled)
    {
        m_scriptStuckDisabled.store(disabled, std::memory_order_relaxed);
    }
    // The number of the next module that meets the session, from 1.
    int32_t nextModuleNumber() { return m_nextModule++; }

private:
    bool m_sessionActive = false;
    bool m_holdsPlayer = false;
    bool m_halted = false;
    bool m_haltPending = false;
    bool m_evaluating = false;
    std::atomic<bool> m_scriptStuckDisabled { false };
    bool m_resumed = false;
    int32_t m_haltReason = kHaltNone;
    int32_t m_nextModule = 1;
    int m_lastLimit = 0;
    DataRecorder m_out;
    std::vector<SentMessage> m_sent;
    std::deque<std::vector<uint8_t>> m_events;
    VmRequests* m_vm = nullptr;
    CommandSource m_commandSource;
    mutable std::mutex m_agentLock;
    std::shared_ptr<PlayerDebuggerAgent> m_agent;
    uint32_t m_isolate = 0;
};
