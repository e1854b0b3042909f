// tools/debug/PlayerDebugger.h
//
// PlayerDebugger: the player's remote debugger session. A main player whose
// movie carries a debug password connects to the debugger host (or listens
// for it) through the process's one connection, which the agent holds; a
// worker's player joins that connection. Messages are built in the session's
// buffer and leave at once while the session is connected; messages built
// while it is not are dropped. The host's commands arrive on the session's
// event queue and run, in order, on the thread that drains it: at each
// frame's poll, and while the player is halted.
//
// Flow control: after a frame in which it sent anything the session sends
// message 25 and runs no frame until the host answers with command 23.
//
// Without a transport (setSessionActive, as tests and tools use it) the
// session is connected by fiat, and the messages it sends are kept in order
// (sentMessages) where the connection would take them.
//
// The script VM's own debugger answers the commands about script values,
// frames, evaluations, watches and steps through VmRequests, which it
// registers when it is made.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/movie/MovieConsumers.h"
#include "tools/debug/DataRecorder.h"
#include "tools/debug/DebuggerMessage.h"
#include "tools/debug/DebuggerSocketEventQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ActionContext;
class CorePlayer;
class DebuggerCommandReader;
class HeapScriptNameHashTable;
class SObject;
class VexaString;
namespace VHgc {
class GCRoot;
}
class RemoteDebugger;
class LegacyScriptObject;
class PlayerDebuggerAgent;
class ScriptPlayer;
class ScriptPlayerHandle;

class PlayerDebugger : public DebugSymbolsLoader::Debugger {
public:
    // Message types and command codes of the wire protocol that this
    // session writes or reads.
    enum MessageType : uint32_t {
        kMessageSessionEnd = 2,
        kMessageNewObject = 3,
        kMessageDeletedObject = 4,
        kMessageTrace = 5,
        kMessageTargetNotFound = 6,
        kMessageRecursionLimit = 7, // 8 and 9 for events 2 and 3
        kMessageMemberText = 10,
        kMessageMemberDeleted = 11,
        kMessageLoadFailed = 24,
        kMessageMemberValue = 28,
        kMessageEventSix = 37,
        kMessageEventSeven = 38,
        kMessageEventEight = 39,
        kMessageWorkerEnd = 59,
        kMessageIsolateSelected = 61,
        kMessageParameter = 12,
        kMessageReachable = 13,
        kMessageModule = 14,
        kMessageHalted = 16,
        kMessageResumed = 17,
        kMessageModuleCount = 20,
        kMessageMoviesDescribed = 15,
        kMessageDebugInfoComplete = 23,
        kMessageFrameEnd = 25,
        kMessageOpening = 26,
        kMessageCallStack = 27,
        kMessageValues = 30,
        kMessageFrame = 31,
        kMessageEvaluation = 54,
        kMessageWatch = 55,
        kMessageException = 36,
        kMessageConsoleError = 44,
        kMessageIsolateOpening = 58,
        kMessageState = 0,
        kMessageFocusProperty = 1,
        kMessageBreakpoints = 19,
        kMessageModuleGone = 21,
        kMessageBreakpointsGone = 22,
        kMessageSuppression = 29,
        kMessageOption = 32,
        kMessageWatchNarrow = 33,
        kMessageMovieBytes = 34,
        kMessageDebugBytes = 35,
        kMessagePosition = 40,
        kMessageNoData = 41,
        kMessageMovieList = 42,
        kMessageConstantPool = 43,
        kMessageFunctions = 45,
    };
    enum CommandCode : uint32_t {
        kCommandEndSession = 13,
        kCommandContinue = 15,
        kCommandStop = 16,
        kCommandStepOver = 20,
        kCommandStepInto = 21,
        kCommandStepOut = 22,
        kCommandFrameEndSeen = 23,
        kCommandDumpValue = 25,
        kCommandDumpFrame = 26,
        kCommandResumeStep = 31,
        kCommandDumpMember = 34,
        kCommandZoomIn = 0,
        kCommandZoomOut = 1,
        kCommandZoom100 = 2,
        kCommandHome = 3,
        kCommandSetQuality = 4,
        kCommandTogglePlay = 5,
        kCommandToggleLoop = 6,
        kCommandRewind = 7,
        kCommandForward = 8,
        kCommandBack = 9,
        kCommandSetVariable = 11,
        kCommandSetProperty = 12,
        kCommandSetFocus = 14,
        kCommandSetBreakpoint = 17,
        kCommandClearBreakpoint = 18,
        kCommandClearAllBreakpoints = 19,
        kCommandSuppress = 24,
        kCommandReadOption = 27,
        kCommandWriteOption = 28,
        kCommandSetWatchNarrow = 29,
        kCommandClearWatchNarrow = 30,
        kCommandMovieBytes = 32,
        kCommandDebugBytes = 33,
        kCommandPosition = 35,
        kCommandNoDataRead = 36,
        kCommandNoDataWrite = 37,
        kCommandDescribeMovies = 38,
        kCommandConstantPool = 39,
        kCommandDescribeFunctions = 40,
        kCommandEvaluate = 48,
        kCommandSetWatch = 49,
        kCommandClearWatch = 50,
    };
    // Halt reasons of the session.
    enum HaltReason : int32_t {
        kHaltNone = 0,
        kHaltWatch = 2,
        kHaltFault = 3,
        kHaltStopRequested = 4,
        kHaltBeforeStart = 7
    };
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
        // Command 11 with a VM: the value as the host wrote it (type name
        // and text); true when it was set.
        virtual bool setVariable(uint64_t /*parent*/, const std::string& /*name*/,
            const std::string& /*type*/, const std::string& /*text*/)
        {
            return false;
        }
        // The options the VM keeps ("verbose", "trace", the getter and
        // setter time limits, "can_terminate").
        virtual bool verbose() const { return false; }
        virtual void setVerbose(bool /*on*/) { }
        virtual int32_t traceLevel() const { return 0; }
        virtual void setTraceLevel(int32_t /*level*/) { }
        virtual int32_t getterTimeout() const { return 0; }
        virtual void setGetterTimeout(int32_t /*ms*/) { }
        virtual int32_t setterTimeout() const { return 0; }
        virtual void setSetterTimeout(int32_t /*ms*/) { }
        virtual bool hasApplicationRoot() const { return false; }
        // The host ended the session asking to terminate: the application
        // is asked to exit, as its own exit with code 0 would.
        virtual void requestApplicationExit() { }
    };

    // The register names a movie's debug information gives one code
    // offset: count register numbers and as many names.
    class RegisterNameTable {
    public:
        RegisterNameTable(int32_t offset, int32_t count);
        int32_t offset() const { return m_offset; }
        int32_t count() const { return m_count; }
        void set(int32_t position, uint8_t number, std::string name);
        // The first position whose name equals text byte for byte; -1 when none.
        int32_t find(const char* text) const;
        uint8_t registerAt(int32_t position) const;
        const std::string& nameAt(int32_t position) const { return m_names[size_t(position)]; }

    private:
        int32_t m_offset;
        int32_t m_count;
        std::vector<uint8_t> m_numbers;
        std::vector<std::string> m_names;
    };
    // A script module a movie's debug information announces.
    struct DebugModule {
        int32_t number = 0;
        uint32_t identifier = 0;
        std::string name;
        std::string source;
        uint32_t flags = 0;
    };
    // What the session knows of one registered movie. The handle keeps
    // the movie reachable while it is registered; movie() is null once it
    // is gone.
    struct DebugMovie {
        explicit DebugMovie(ScriptPlayer* movie);
        ~DebugMovie();
        ScriptPlayer* movie() const;
        ScriptPlayer* key;
        std::unique_ptr<ScriptPlayerHandle> handle;
        bool hasDebugBytes = false;
        std::vector<uint8_t> debugBytes;
        std::vector<DebugModule> modules;
        // Module identifier of the debug information to module number.
        std::map<uint32_t, int32_t> moduleNumbers;
        // Narrow location words of the lines the line records name.
        std::set<uint32_t> lines;
        // Narrow location words of the breakpoints set.
        std::set<uint32_t> breakpoints;
        std::vector<RegisterNameTable> registerNames;
        uint8_t debugId[16] = {};
        bool announced = false;
    };

    // The port of the debugger host that the player connects to.
    static constexpr uint16_t kHostPort = 7935;
    // A configured host that does not answer is tried this many times more,
    // this far apart.
    static constexpr int kHostRetries = 3;
    static constexpr int kHostRetryMs = 10;
    static constexpr int kHaltPollMs = 1;

    PlayerDebugger();
    ~PlayerDebugger() override;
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

    // The owner, whose settings, platform prompts and halts the session uses.
    void setPlayer(CorePlayer* player) { m_player = player; }
    CorePlayer* player() const { return m_player; }

    // With the transport: whether the connection is up. Without it: the
    // connected flag.
    bool isSessionActive() const;
    // Leaves the transport: the session is connected while active is true.
    void setSessionActive(bool active)
    {
        m_remoteEnabled = false;
        m_connected = active;
    }
    bool isConnected() const { return m_connected; }
    bool usesTransport() const { return m_remoteEnabled; }

    // --- Starting a session --------------------------------------------------------

    // The movie's enable-debugger tag: its password (null or empty: none);
    // a new password connects when the platform debugs remotely.
    void setTryConfiguredHost(bool flag) { m_tryConfiguredHost = flag; }
    void setPassword(const char* password);
    const std::string& password() const { return m_password; }
    // The connection procedure; true when connected.
    bool connect(bool prompt);
    // Attempts at a host since the session was made (for the logs).
    int hostAttempts() const { return m_hostAttempts; }
    // The port connect dials (kHostPort unless changed).
    void setHostPort(uint16_t port) { m_hostPort = port; }
    // The event queue the connection posts to while this session is current.
    DebuggerSocketEventQueue& eventQueue() { return *m_queue; }
    // Ends the attachment; a failed connection terminates nothing.
    void disconnect(bool afterFailedConnect, bool terminate);
    // The player goes away.
    void endSession(bool closeConnection);
    // Option writes that reach the session (the host's command 28, or the
    // agent's remembered options when a worker joins).
    void writeOption(const std::string& name, const std::string& value);

    // --- Frames -----------------------------------------------------------------------

    // The frame step's poll: runs the host's commands; true while the frame
    // must not run (message 25 not yet answered).
    bool poll();
    // After each frame: message 25 when the frame sent anything.
    void frameEnd();
    bool isFrameEndPending() const { return m_frameEndPending; }
    // A stop request of the host halts the player between frames: 16 and
    // 27, then the host's commands until one resumes it, then 17.
    void haltBetweenFrames();
    // While the debugger holds the player (stopped at a breakpoint), calls
    // from native code are recorded and replayed at the release.
    bool holdsPlayer() const { return m_holdsPlayer; }
    void setHoldsPlayer(bool holds) { m_holdsPlayer = holds; }
    // The two debugger words of a new member; false when none is supplied.
    bool memberCreated(LegacyScriptObject*, ScriptAtom, uint16_t&, uint16_t&) { return false; }
    bool tracesVariableChanges() const { return false; }

    // --- Reports of the legacy object world ------------------------------------------
    // Each sends nothing without an active session; the object reports send
    // nothing either while reporting is restricted. Those marked (V) also do
    // nothing for content of the newer script generation (a player with a
    // newer-VM binding), whose debugger does not know legacy objects.

    // Message 3 (only with the platform's debug setting on); remember
    // enters the id in the table of reported objects with text.
    void reportNewObject(LegacyScriptObject* object, const char* text = nullptr, bool remember = false);
    // (V) Message 4; the id leaves the table of reported objects.
    void reportDeletedObject(const void* debuggerId);
    // A member set on object: its record to the host (reportMember).
    void reportMemberSet(LegacyScriptObject* object, ScriptAtom name, ScriptAtom value, uint32_t attributes);
    // Message 11.
    void reportMemberDeleted(LegacyScriptObject* object, ScriptAtom name);
    // Every member in order, then the values of the members' getters.
    void reportMembers(LegacyScriptObject* object);
    void reportMember(uint64_t objectId, ScriptAtom value, ScriptAtom name, uint32_t attributes);
    // Message 10 for strings and names, 28 for other values; nothing for a
    // member other than "$version" while reporting is restricted, nor for a
    // hidden member (attribute 0x1) unless hidden members are shown.
    void sendMember(uint64_t objectId, const char* name, ScriptAtom value, uint32_t attributes);
    // The members that have a getter, on the object and its prototype
    // chain: each getter is called with the object as this, and its result
    // reported as the member's value.
    void reportGetterValues(LegacyScriptObject* object);
    // (V) A clip's node: message 13 (its id and "/"-separated target path),
    // its members, and its id in the table; never for a trusted clip.
    void reportClip(SObject* node);
    // (V) The clips of a subtree in order, each followed by its members.
    void reportDisplayTree(SObject* node);
    // (V) A clip-like node (kinds 6, 9, 97, 98) left the display list.
    void reportNodeRemoved(SObject* node);
    // Message 5.
    void sendTrace(const char* text);
    // The player's localized text of messageId, its %1 and %2 replaced.
    void sendLocalizedTrace(int messageId, const char* first = nullptr, const char* second = nullptr);
    // Execution events 0 to 9 (messages 6, 7, 8, 9, 24, 36, 37, 38, 39, 44),
    // sent only while the session's local active flag is set; a requested
    // break on events then halts the player. Answers whether a break had a
    // movie to halt in.
    enum Event : int {
        kEventTargetNotFound = 0,
        kEventRecursionLimit = 1,
        kEventThirdLimit = 2,
        kEventPrototypeLimit = 3,
        kEventLoadFailed = 4,
        kEventException = 5,
        kEventSixth = 6,
        kEventSeventh = 7,
        kEventEighth = 8,
        kEventConsoleTrace = 9,
    };
    bool sendEvent(
        int event, SObject* node, const char* text, const uint8_t* extra = nullptr, size_t extraLength = 0);
    // The break a requested break on events ends in, at once: for content
    // of the newer generation the VM's debugger halts where the player
    // stands; for legacy content the movie's stop test decides, with the
    // player's current execution values (no legacy code runs, so no code
    // offset), and the player's break loop runs when it stops. A halt the
    // test refuses stays pending for the frame's end. Answers whether there
    // was a movie to break in.
    bool breakNow();
    // A value from its text and type name ("string", "number", "boolean",
    // "null", any case); any other type name gives undefined.
    ScriptAtom parseValue(const char* text, const char* typeName);
    // The debug type code of a value (0 number ... 6 undefined).
    static uint16_t debugTypeCode(ScriptAtom value);
    // The last element of a variable record.
    void appendValue(DebuggerMessage& message, ScriptAtom value);
    // A variable record (id, name text, debug type, attributes, value);
    // false and nothing appended for an absent value.
    bool appendVariable(DebuggerMessage& message, uint64_t objectId, ScriptAtom name, uint32_t attributes,
        const ScriptAtom* value);
    // A register set: bit n of word n / 64 for register n, the first four
    // words held inline.
    class RegisterSet {
    public:
        void add(uint32_t number);
        bool contains(uint32_t number) const;

    private:
        static constexpr size_t kInlineWords = 4;
        uint64_t m_inline[kInlineWords] = {};
        std::vector<uint64_t> m_more;
    };
    struct FrameRegister {
        uint32_t number;
        std::string name;
    };
    // One variable record (id, the register's name, debug type, attributes
    // 0, value) per register of the list, read from frame's registers (a
    // frame without registers counts 4, which this player keeps none of, so
    // they read undefined): with include, the registers in the set below
    // the frame's count; without it, those below the count not in the set.
    void appendFrameRegisters(DebuggerMessage& message, uint64_t objectId, ActionContext* frame,
        const std::vector<FrameRegister>& registers, const RegisterSet& set, bool include);
    // Remembers the player and makes the debugger's name table.
    void attachPlayer(CorePlayer* player);
    // Empties the name table and the table of reported objects.
    void clearTables();
    // What the host was told of: object id to the object (a clip) or text.
    struct ReportedObject {
        LegacyScriptObject* object = nullptr;
        std::string text;
    };
    const std::unordered_map<uint64_t, ReportedObject>& reportedObjects() const { return m_reported; }
    HeapScriptNameHashTable* nameTable() const { return m_names; }
    // Reporting settings: restricted reporting (only "$version" goes),
    // hidden members shown, console trace (event 9), break on events.
    void setRestrictedReporting(bool on) { m_restricted = on; }
    bool restrictedReporting() const { return m_restricted; }
    void setShowHiddenMembers(bool on) { m_showHidden = on; }
    void setConsoleTrace(bool on) { m_consoleErrors = on; }
    void setBreakOnEvent(bool on) { m_breakOnEvent = on; }
    bool isStopRequested() const { return m_stopRequested; }
    int32_t stopReason() const { return m_stopReason; }
    // Message 13 for the legacy global object (the identifier -2 as a u32,
    // the path "_global"), while the session is active.
    void announceGlobalObject();
    // Code 1: the recursion limit was reached; code 3: a prototype chain
    // passed 256 levels. The last code is kept for the session.
    // Each also goes to the host as its event (sendEvent 1 or 3).
    void reportLimit(int code);
    int lastLimitReported() const { return m_lastLimit; }

    // The frame driver's questions and bookkeeping: a halted session holds
    // the player's frames.
    bool isHalted() const { return m_halted; }
    void setHalted(bool halted) { m_halted = halted; }
    void afterFrame() { frameEnd(); }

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
    size_t queuedCommandCount() const { return m_queue->size(); }
    // Runs every queued command in order; true when one ran.
    bool drainEvents();
    // Runs one command.
    void dispatch(const uint8_t* bytes, size_t length);
    // The halt's command loop: queued commands run until one resumes the
    // player. With the transport it waits for the host's commands, 1 ms at
    // a time, while the session stays connected. Without it, with none left
    // it asks the command source, which stands where the host would answer,
    // and resumes when that queues nothing.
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
    // A console error (message 44, only with the option "console_errors"),
    // without its trailing carriage return and line feed.
    void sendConsoleError(const char* text);
    // Clears the step state of the halt, and its reason.
    void clearStepState() { m_haltReason = kHaltNone; }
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
    // The number of a source file the VM found in movie's code: the number
    // the movie's debug information gave the module of that name (then
    // described is true: the registry announces it, with its source), else
    // one of the VM's own, the same for the name each time. So a breakpoint
    // the host sets on a module of the debug information reaches the VM's
    // source file, whichever of the two met the session first.
    int32_t vmModuleNumber(ScriptPlayer* movie, const std::string& name, bool& described);
    // Gives the VM the breakpoints the host set on module of movie's debug
    // information before the VM had found that source file in the code
    // (the host may set them while the movie is still loading): the file
    // takes them when it is found.
    void giveBreakpointsToVm(ScriptPlayer* movie, int32_t module);

    // --- Player controls and options -----------------------------------------------

    // A control in text form: one XML element (EXIT, ZOOMIN, ZOOM100,
    // ZOOMOUT, HOME, FORWARD, BACK, REWIND, PRINT, TOGGLE, SETQUALITY,
    // SETPROPERTY, SETVARIABLE, SETFOCUS). A text that yields no tag, or an
    // element outside the list, changes nothing.
    void handleControlCommand(const char* text);
    // Commands 0 to 9 (quality: the name command 4 carries).
    void runControl(uint32_t code, const std::string& quality = std::string());
    // Quality level 2 becomes 0, any other 2; automatic quality goes off.
    void toggleHighQuality();
    // The two player-state masks of message 0 (both 0 without a ready main
    // timeline), and message 0 when either differs from the last sent.
    void playerState(uint32_t& enabled, uint32_t& checked) const;
    void sendState();
    // Message 1 for every display property of the focus object that
    // differs from the value last sent.
    void sendFocusProperties();
    void setFocus(uint64_t object);
    uint64_t focusObject() const { return m_focus; }
    void setVariable(
        uint64_t object, const std::string& name, const std::string& value, const std::string& type);
    void setProperty(int32_t index, const std::string& value, const std::string& type);
    // Message 32 with the option's value as text.
    void readOption(const std::string& name);
    std::string optionText(const std::string& name) const;
    // Session options.
    bool breakOnFault() const { return m_breakOnEvent; }
    bool loadMessages() const { return m_loadMessages; }
    bool notifyOnFailure() const { return m_notifyOnFailure; }
    bool invokeSetters() const { return m_invokeSetters; }
    bool wideLines() const { return m_wideLines; }

    // --- Movie registry ------------------------------------------------------------

    void addWaitingMovie(ScriptPlayer* movie);
    bool isWaitingMovie(ScriptPlayer* movie) const;
    void removeWaitingMovie(ScriptPlayer* movie);
    void movieLoaded(ScriptPlayer* movie);
    // A movie's debug-information block; false (nothing changed) unless
    // it starts with "VMD" and a version above 5.
    bool loadDebugInfo(const uint8_t* bytes, size_t length, ScriptPlayer* movie);
    void movieUnloaded(ScriptPlayer* movie);
    bool removeFromMovieList(ScriptPlayer* movie);
    void registerKnownMovies();
    // After a connection: the level movies wait for their debug
    // information, and every listed movie's modules and breakpoints go.
    void announceRegisteredMovies();
    void sendModules(ScriptPlayer* movie);
    void sendBreakpoints(ScriptPlayer* movie);
    void sendModuleCount(uint32_t count, ScriptPlayer* movie);
    void sendModuleRecord(const DebugModule& module, ScriptPlayer* movie);
    void sendMovieList(uint16_t index);
    void sendMovieBytes(uint16_t index);
    void sendDebugBytes(uint16_t index);
    bool checkDebugInfoComplete();
    // The receiver of a movie's debug-symbol file.
    void stopWaitingFor(ScriptPlayer* movie) override { removeWaitingMovie(movie); }
    void readSymbols(ScriptPlayer* movie, const uint8_t* bytes, int32_t count) override
    {
        if (count > 0)
            loadDebugInfo(bytes, size_t(count), movie);
    }
    // The registered movie's record; null when it is not registered.
    DebugMovie* debugMovie(ScriptPlayer* movie) const;
    // The movie's position in the list; -1 when it is not in it.
    int32_t movieIndex(ScriptPlayer* movie) const;
    // The movie at a list position; null for an empty one, one past the
    // list, or a movie that went.
    ScriptPlayer* listedMovie(uint32_t index) const;
    // Appends a movie to the list: its index.
    uint32_t appendToMovieList(ScriptPlayer* movie);
    // Command 17's location (narrow word or module and line): the first
    // registered movie that takes it; true when one did.
    bool setBreakpoint(uint32_t module, uint32_t line);
    void clearBreakpoint(uint32_t module, uint32_t line);
    void clearAllBreakpoints();

    // --- Variable inspection and watches -------------------------------------------

    void dumpValue(uint64_t object, const std::string& name, uint32_t flags);
    void dumpFrame(int32_t depth);
    void dumpConstantPool(uint16_t index);
    void describeFunctions(uint32_t script, int32_t line);
    void setWatch(uint64_t object, const std::string& name, uint16_t kind, uint16_t tag, bool narrow);
    // The watch kind and tag of a watched member; false when its name
    // carries no watch.
    bool findWatch(LegacyScriptObject* object, ScriptAtom name, uint16_t& kind, uint16_t& tag);
    // The value's text as messages 1 and 10 carry it: an object's or a
    // clip's identifier in decimal, other values as legacy text.
    std::string valueText(ScriptAtom value);

private:
    // The commands of controls, options, the registry and inspection;
    // false for a code this part of the session does not run.
    bool dispatchPlayerCommand(uint32_t code, DebuggerCommandReader& reader);
    bool dispatchRegistryCommand(uint32_t code, DebuggerCommandReader& reader);
    void writeLocation(DebuggerMessage& message, uint32_t word) const;
    uint32_t readLocation(DebuggerCommandReader& reader) const;
    void appendMovieRecord(DebuggerMessage& message, uint32_t index) const;
    // Runs one event; true for a connect result.
    bool handleEvent(DebuggerEvent& event);
    void connectToHost(const std::string& host);
    void listenForHost(int32_t port);
    void sendOpeningMessages();
    bool isMainPlayer() const;
    bool isConcurrent() const;
    std::shared_ptr<RemoteDebugger> remote() const;

    CorePlayer* m_player = nullptr;
    std::unique_ptr<DebuggerSocketEventQueue> m_queue;
    bool m_remoteEnabled = true;
    bool m_connected = false;
    bool m_tryConfiguredHost = false;
    bool m_connectAttempted = false;
    bool m_frameEndPending = false;
    bool m_sentSinceFrameEnd = false;
    bool m_redrawRequested = false;
    bool m_debugInfoCompleteSent = false;
    bool m_consoleErrors = false;
    uint16_t m_hostPort = kHostPort;
    int m_hostAttempts = 0;
    std::string m_password;
    bool m_holdsPlayer = false;
    bool m_halted = false;
    bool m_haltPending = false;
    bool m_evaluating = false;
    std::atomic<bool> m_scriptStuckDisabled { false };
    bool m_resumed = false;
    int32_t m_haltReason = kHaltNone;
    int32_t m_nextModule = 1;
    // (movie, source file name) -> number, for the VM's source files.
    std::map<std::pair<const ScriptPlayer*, std::string>, int32_t> m_vmModules;
    int m_lastLimit = 0;
    DataRecorder m_out;
    std::vector<SentMessage> m_sent;
    VmRequests* m_vm = nullptr;
    CommandSource m_commandSource;
    mutable std::mutex m_agentLock;
    std::shared_ptr<PlayerDebuggerAgent> m_agent;
    uint32_t m_isolate = 0;
    bool m_restricted = false;
    bool m_showHidden = false;
    bool m_breakOnEvent = false;
    bool m_stopRequested = false;
    int32_t m_stopReason = 0;
    std::unordered_map<uint64_t, ReportedObject> m_reported;
    HeapScriptNameHashTable* m_names = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_namesRoot;
    // Controls and options.
    uint64_t m_focus = 0;
    // The texts last sent for the focus object's properties (values are
    // compared by their text, so no script value is held past the frame);
    // empty while undefined.
    std::optional<std::string> m_focusTexts[22];
    uint32_t m_sentEnabled = 0;
    uint32_t m_sentChecked = 0;
    bool m_loadMessages = false;
    bool m_notifyOnFailure = false;
    bool m_invokeSetters = false;
    bool m_wideLines = false;
    // The stuck-script dialog's switch: this player shows no such dialog,
    // so the switch is only remembered for the host.
    bool m_stuckDialogDisabled = false;
    // The registry.
    std::map<ScriptPlayer*, std::unique_ptr<DebugMovie>> m_movies;
    std::map<ScriptPlayer*, std::unique_ptr<ScriptPlayerHandle>> m_waiting;
    // The list's movies by address (null: an empty position), each with a
    // handle, so that a movie that went is never reached through it.
    std::vector<ScriptPlayer*> m_movieList;
    std::vector<std::unique_ptr<ScriptPlayerHandle>> m_movieHandles;
    // Watched names (text) of legacy members.
    std::set<std::string> m_watched;
};

// A growable set of small non-negative integers: bit n in word n / 64.
// Four words are held in place; more live in an allocated array.
class BitSet {
public:
    BitSet() = default;
    virtual ~BitSet();
    BitSet(const BitSet&) = delete;
    BitSet& operator=(const BitSet&) = delete;
    void set(int32_t n);
    bool get(int32_t n) const;
    // A count above 2^29 - 1 or below 0 is a too-large allocation.
    void resize(int32_t words);
    int32_t wordCount() const { return m_count; }

private:
    static constexpr int32_t kInlineWords = 4;
    uint64_t* words() { return m_count > kInlineWords ? m_array : m_inline; }
    const uint64_t* words() const { return m_count > kInlineWords ? m_array : m_inline; }
    int32_t m_count = kInlineWords;
    uint64_t m_inline[kInlineWords] = {};
    uint64_t* m_array = nullptr;
};

// The path of a display node from its level: "_level" and the level's
// number, then each node's name (or "?") after separator.
VexaString levelPathText(SObject* node, char separator);
