// tools/debug/PlayerDebugger.cpp: the session's messages, its command
// dispatcher and its halt notices.
#include "tools/debug/PlayerDebugger.h"

#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/DebuggerSettings.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "runtime/gc/GCRoot.h"
#include "tools/debug/DebuggerCommandReader.h"
#include "tools/debug/DebuggerSocket.h"
#include "tools/debug/PlayerDebuggerAgent.h"
#include "tools/debug/RemoteDebugger.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

// Reads a little-endian word byte by byte, so neither alignment nor the machine's byte order
// matters: 05 01 00 00 gives 0x105, which is 261.
uint32_t readFrameWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Command 25 reads its flags only when the host sent them.
constexpr uint32_t kDefaultDumpFlags = 2;
constexpr uint32_t kDumpMemberFlag = 1;

// One host prompt at a time in the process: a prompt's own run loop may
// reach another session's connect.
std::atomic<int> s_prompting { 0 };

void sessionPause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

PlayerDebugger::PlayerDebugger()
    : m_queue(std::make_unique<DebuggerSocketEventQueue>())
{
}

// Detaching comes before the members go, while the connection and the agent may still refer to
// this session and its queue.
PlayerDebugger::~PlayerDebugger()
{
    detach();
}

// Clears the running state only. The agent, the isolate number, the password and
// m_connectAttempted are kept, so an unprompted connect that was already tried is still refused
// afterwards.
void PlayerDebugger::reset()
{
    VmRequests* vm = m_vm;
    m_connected = false;
    m_frameEndPending = false;
    m_sentSinceFrameEnd = false;
    m_holdsPlayer = false;
    m_halted = false;
    m_haltPending = false;
    m_evaluating = false;
    m_scriptStuckDisabled = false;
    m_resumed = false;
    m_haltReason = kHaltNone;
    m_nextModule = 1;
    m_lastLimit = 0;
    m_out.clear();
    m_sent.clear();
    m_queue->clear();
    m_vm = vm;
}

// Attaching the same agent again changes nothing and keeps the isolate number. The agent is called
// before m_agentLock is taken: that mutex is not recursive, so a call back into sharedAgent under
// it would deadlock.
void PlayerDebugger::attach(std::shared_ptr<PlayerDebuggerAgent> agent, bool mainPlayer)
{
    if (agent == sharedAgent())
        return;
    detach();
    const uint32_t isolate = agent ? agent->registerIsolate(this, mainPlayer) : 0;
    std::lock_guard<std::mutex> hold(m_agentLock);
    m_agent = std::move(agent);
    m_isolate = isolate;
}

void PlayerDebugger::detach()
{
    // The connection may outlive this session: it must not post to its queue.
    if (std::shared_ptr<RemoteDebugger> connection = remote())
        connection->forgetQueue(m_queue.get());
    std::shared_ptr<PlayerDebuggerAgent> agent;
    uint32_t isolate;
    {
        // Taken out under the lock, so a second detach finds no agent and does nothing. The local
        // pointer keeps the agent alive for the call below, which is made without the lock.
        std::lock_guard<std::mutex> hold(m_agentLock);
        agent = std::move(m_agent);
        isolate = std::exchange(m_isolate, 0);
    }
    if (agent)
        agent->unregisterIsolate(isolate);
}

// Hands out a counted copy: the agent stays alive while the caller uses it, even if detach runs
// meanwhile.
std::shared_ptr<PlayerDebuggerAgent> PlayerDebugger::sharedAgent() const
{
    std::lock_guard<std::mutex> hold(m_agentLock);
    return m_agent;
}

std::shared_ptr<RemoteDebugger> PlayerDebugger::remote() const
{
    std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent();
    return agent ? agent->remote() : nullptr;
}

// A session without a player counts as the main one.
bool PlayerDebugger::isMainPlayer() const
{
    return !m_player || m_player->primordialPlayer() == m_player;
}

bool PlayerDebugger::isConcurrent() const
{
    std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent();
    return agent && agent->isConcurrent();
}

// With a remote connection the flag alone is not enough: connectToHost sets it before the attempt
// has a result, so the socket must be connected as well. Without one the flag decides.
bool PlayerDebugger::isSessionActive() const
{
    if (!m_remoteEnabled)
        return m_connected;
    if (!m_connected)
        return false;
    std::shared_ptr<RemoteDebugger> connection = remote();
    return connection && connection->socketState() == DebuggerSocket::kConnected;
}

void PlayerDebugger::announceGlobalObject()
{
    if (!isSessionActive())
        return;
    DebuggerMessage message(kMessageReachable);
    // The cast wraps -2 to 0xFFFFFFFE, the identifier under which the global object is announced.
    message.appendUInt32(uint32_t(-2));
    message.appendString("_global");
    send(message);
}

// --- Messages ------------------------------------------------------------------------

void PlayerDebugger::send(const DebuggerMessage& message)
{
    if (!message.isComplete())
        return;
    // This message serves only as a buffer for the frame's header; its own type 0 is not sent. The
    // length counts the payload alone: 5 payload bytes make a frame of 4 + 4 + 5 = 13 bytes.
    DebuggerMessage header(0);
    header.appendUInt32(uint32_t(message.payload().length()));
    header.appendUInt32(message.type());
    // A header without its payload would make the reader take the next frame's bytes for this
    // one's. If the payload does not fit, the whole buffer is emptied.
    if (m_out.append(header.payload().data(), size_t(header.payload().length()))
        && !m_out.append(message.payload().data(), size_t(message.payload().length())))
        m_out.consume(size_t(m_out.length())); // never half a frame
    flush();
}

// Passes the collected frames to the connection or, without remote debugging, cuts them into
// m_sent. The buffer is emptied in every case, so messages sent while the session is inactive are
// dropped, not kept for later.
void PlayerDebugger::flush()
{
    if (m_remoteEnabled) {
        // A session that is not the main player's may write only when the agent is concurrent.
        if (isSessionActive() && (isMainPlayer() || isConcurrent())) {
            std::shared_ptr<RemoteDebugger> connection = remote();
            connection->send(m_isolate, m_out.data(), size_t(m_out.length()));
            connection->flushSocket();
            m_sentSinceFrameEnd = true;
        }
    } else if (m_connected) {
        m_sentSinceFrameEnd = true;
        const uint8_t* bytes = m_out.data();
        const size_t length = size_t(m_out.length());
        // The position never passes the length, so the subtraction cannot wrap. With 20 bytes and
        // a first payload of 5, the position moves to 13; the 7 bytes left are too few for a
        // header, and the loop ends.
        for (size_t at = 0; length - at >= 8;) {
            const uint32_t payload = readFrameWord(bytes + at);
            const uint32_t type = readFrameWord(bytes + at + 4);
            // Compared by subtraction, as adding a large payload length to the position could
            // overflow where size_t has 32 bits.
            if (length - at - 8 < payload)
                break;
            const uint8_t* start = bytes + at + 8;
            m_sent.push_back({ type, std::vector<uint8_t>(start, start + payload) });
            at += 8 + size_t(payload);
        }
    }
    m_out.clear();
}

// --- Commands --------------------------------------------------------------------------

void PlayerDebugger::queueCommand(const uint8_t* bytes, size_t length)
{
    // The bytes must begin with the u32 command code, without a length before it, because dispatch
    // reads the code first. They are copied into the event, so the caller keeps its buffer.
    auto event = std::make_unique<DebuggerEvent>(DebuggerEvent::kData);
    event->data.assign(bytes, bytes + length);
    m_queue->push(std::move(event));
}

// True only for a connect result, whether it succeeded or failed: connectToHost waits for exactly
// that. Commands and a closed socket give false.
bool PlayerDebugger::handleEvent(DebuggerEvent& event)
{
    switch (event.kind) {
    case DebuggerEvent::kData:
        dispatch(event.data.data(), event.data.size());
        return false;
    case DebuggerEvent::kClosed:
        // The agent is told first, so that another session's connect does not take the shared
        // connection for an open one.
        if (std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent())
            agent->setConnected(false);
        disconnect(false, false);
        return false;
    case DebuggerEvent::kConnectResult:
        if (event.status != 0) {
            disconnect(true, false);
        } else {
            if (std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent())
                agent->setConnected(true);
            sendOpeningMessages();
        }
        return true;
    }
    return false;
}

// Runs until the queue is empty, which includes events that arrive while earlier ones are handled.
bool PlayerDebugger::drainEvents()
{
    bool handled = false;
    while (std::unique_ptr<DebuggerEvent> event = m_queue->pop()) {
        handleEvent(*event);
        handled = true;
    }
    return handled;
}

void PlayerDebugger::runCommandLoop()
{
    // Cleared on entry, so that a resume from before this halt does not end it at once. Besides
    // continue and the step commands, disconnect and endSession set the flag, so the end of the
    // session ends the halt too.
    m_resumed = false;
    if (m_remoteEnabled) {
        // The host answers in its own time; a lost connection ends the halt.
        while (!m_resumed && isSessionActive()) {
            if (std::unique_ptr<DebuggerEvent> event = m_queue->pop())
                handleEvent(*event);
            else
                sessionPause(kHaltPollMs);
        }
        m_resumed = false;
        return;
    }
    while (!m_resumed) {
        // The source is asked only when no command is left. If it adds none, the pop below gives
        // null and the halt ends instead of waiting for ever.
        if (m_queue->empty() && m_commandSource)
            m_commandSource(*this);
        std::unique_ptr<DebuggerEvent> event = m_queue->pop();
        if (!event)
            break;
        handleEvent(*event);
    }
    m_resumed = false;
}

// Commands that steer the session come first and return at once. The rest are offered to
// dispatchPlayerCommand, and only what it does not take reaches the value, frame and evaluation
// commands.
void PlayerDebugger::dispatch(const uint8_t* bytes, size_t length)
{
    DebuggerCommandReader reader(bytes, length);
    const uint32_t code = reader.readUInt32();
    switch (code) {
    case kCommandEndSession: {
        const bool terminate = reader.readByte() != 0;
        disconnect(false, terminate);
        return;
    }
    case kCommandFrameEndSeen:
        // The answer to frameEnd's message: poll stops reporting a wait, and frameEnd may send
        // again.
        m_frameEndPending = false;
        return;
    case kCommandContinue:
        m_haltReason = kHaltNone;
        // Two kinds of halt loop may be waiting: the flag ends runCommandLoop, while
        // debuggerResume lets go of a player that is halted.
        m_resumed = true;
        if (m_player)
            m_player->debuggerResume(0);
        return;
    case kCommandStop:
        m_haltReason = kHaltStopRequested;
        // Only noted here. haltBetweenFrames takes it up later, and until then an action run keeps
        // its step state.
        m_haltPending = true;
        return;
    case kCommandStepOver:
    case kCommandStepInto:
    case kCommandStepOut:
    case kCommandResumeStep: {
        const StepMode mode = code == kCommandStepOver ? kStepOver
            : code == kCommandStepInto                 ? kStepInto
            : code == kCommandStepOut                  ? kStepOut
                                                       : kStepResume;
        // The mode is handed over before the resume flag is set, so it is in place when the script
        // goes on. Without a VM a step does no more than end the command loop.
        if (m_vm)
            m_vm->step(mode);
        m_resumed = true;
        return;
    }
    default:
        break;
    }
    if (dispatchPlayerCommand(code, reader))
        return;
    switch (code) {
    case kCommandDumpValue:
    case kCommandDumpMember: {
        // The fields must be read in the order they were sent: parent, name, then the flags if
        // there are any.
        const uint64_t parent = reader.readUInt64();
        std::string name;
        reader.readString(name);
        // With fewer than four bytes left the default 2 is used. A member dump then adds its bit:
        // 2 | 1 = 3.
        uint32_t flags = reader.remaining() >= 4 ? reader.readUInt32() : kDefaultDumpFlags;
        if (code == kCommandDumpMember)
            flags |= kDumpMemberFlag;
        dumpValue(parent, name, flags);
        return;
    }
    case kCommandDumpFrame:
        // The number is signed: 0xFFFFFFFF arrives as -1.
        dumpFrame(int32_t(reader.readUInt32()));
        return;
    case kCommandEvaluate: {
        // Without a VM the command gets no reply at all.
        if (!m_vm)
            return;
        DebuggerMessage reply(kMessageEvaluation);
        m_vm->evaluate(reply, reader);
        send(reply);
        return;
    }
    default:
        return; // codes outside the table, and those of other parts of the session, are ignored here
    }
}

// --- Halting ---------------------------------------------------------------------------

void PlayerDebugger::reportHalt(const std::vector<HaltFrame>& frames)
{
    const auto location = [](const HaltFrame& frame) { return (frame.module & 0xFFFF) | (frame.line << 16); };
    // With no frames, as in a halt between frames, the host is sent location 0, identifier 0 and
    // an empty name.
    const HaltFrame top = frames.empty() ? HaltFrame { 0, 0, 0, std::string() } : frames.front();
    DebuggerMessage halted(kMessageHalted);
    halted.appendUInt32(location(top));
    halted.appendUInt64(top.identifier);
    halted.appendString(top.functionName.c_str());
    send(halted);

    DebuggerMessage stack(kMessageCallStack);
    stack.appendUInt32(location(top));
    stack.appendUInt32(uint32_t(frames.size()));
    // The top frame is listed again as the first entry, so the entries match the count sent before
    // them.
    for (const HaltFrame& frame : frames) {
        stack.appendUInt32(location(frame));
        stack.appendUInt64(frame.identifier);
        stack.appendString(frame.functionName.c_str());
    }
    send(stack);
}

void PlayerDebugger::sendConsoleError(const char* text)
{
    if (!m_consoleErrors || !isSessionActive())
        return;
    std::string line = text ? text : "";
    // Only one closing CR LF pair is cut: "oops\r\n" shrinks from 6 characters to 4, while a lone
    // "\n" stays.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
    DebuggerMessage message(kMessageConsoleError);
    message.appendString(line.c_str());
    send(message);
}

void PlayerDebugger::sendResumed()
{
    send(DebuggerMessage(kMessageResumed));
}

// --- Starting and ending a session -------------------------------------------------

void PlayerDebugger::setPassword(const char* password)
{
    // Null counts as an empty password. A changed password of a debugging player that is not yet
    // connected starts a connection attempt at once; setting the same one again does not.
    const std::string given = password ? password : "";
    if (given == m_password)
        return;
    m_password = given;
    if (!m_player || !m_player->globals() || !m_player->globals()->isDebuggingPlayer() || m_connected)
        return;
    CorePlayer::DebuggerSettings settings;
    m_player->readDebuggerSettings(settings);
    connect(!settings.dontShow);
}

// Joins the agent's open connection or, for the main player, makes one: by listening, from the
// configured host, or by asking the user. Without a prompt this is tried once; a call with prompt
// may repeat it. True means that the session is connected.
bool PlayerDebugger::connect(bool prompt)
{
    if (m_connected || !m_remoteEnabled || (m_connectAttempted && !prompt))
        return false;
    m_connectAttempted = true;
    std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent();
    bool connected = false;
    if (agent && agent->isConnected()) {
        // Another isolate opened the connection.
        m_connected = true;
        connected = true;
    } else if (isMainPlayer()) {
        // The main player does not connect without a password; this return also skips the clean-up
        // at the end.
        if (m_password.empty())
            return false;
        CorePlayer::DebuggerSettings settings;
        if (m_player)
            m_player->readDebuggerSettings(settings);
        if (settings.listenForConnection) {
            // Listening goes before a configured host. Either choice uses up the flag, so later
            // calls do not try the configured host and are left with listening or the prompt.
            m_tryConfiguredHost = false;
            listenForHost(settings.port);
        } else if (m_tryConfiguredHost) {
            m_tryConfiguredHost = false;
            if (settings.localhost) {
                connectToHost("localhost");
            } else if (!settings.machine.empty()) {
                connectToHost(settings.machine);
                // One attempt was made above, so the host is tried up to kHostRetries + 1 times in
                // all.
                for (int retry = 0; retry < kHostRetries && !isSessionActive(); ++retry) {
                    sessionPause(kHostRetryMs);
                    connectToHost(settings.machine);
                }
            }
        }
        const bool prompting = !isSessionActive() && (prompt || !settings.dontShow) && m_player;
        // fetch_add returns the count from before: the first session gets 0 and asks, while one
        // that comes during its prompt gets 1 and skips the question.
        if (prompting && s_prompting.fetch_add(1) == 0) {
            // Asks again after each failed host, until the answer is empty, a connection stands or
            // the player is no longer debugging.
            for (std::string host = m_player->askDebuggerHost(); !host.empty();) {
                connectToHost(host);
                if (isSessionActive() || !m_player->globals() || !m_player->globals()->isDebuggingPlayer())
                    break;
                m_redrawRequested = true;
                host = m_player->askDebuggerHost();
            }
        }
        // Lowered under the same condition that raised it, so also by a session that found another
        // prompt open; otherwise the count would never return to 0.
        if (prompting)
            s_prompting.fetch_sub(1);
        connected = isSessionActive();
    }
    if (connected) {
        // Joining an open connection brings no connect result, so the opening messages that
        // handleEvent would send have to be sent here.
        if (!isMainPlayer() && isConcurrent()) {
            sendOpeningMessages();
            if (agent)
                agent->applyOptions(*this);
        }
        if (m_player && !m_player->debuggerHalted())
            m_player->setFirstHaltPending();
        return true;
    }
    // No connection came about: a halted player is let go, since no host could resume it. Only the
    // main player stops the connection, because other sessions share it.
    m_frameEndPending = false;
    m_sentEnabled = m_sentChecked = 0;
    if (m_player && m_player->debuggerHalted())
        m_player->debuggerResume(0);
    if (isMainPlayer())
        if (std::shared_ptr<RemoteDebugger> connection = remote())
            connection->stop();
    m_connected = false;
    return false;
}

void PlayerDebugger::connectToHost(const std::string& host)
{
    std::shared_ptr<RemoteDebugger> connection = remote();
    if (!connection || !connection->start(m_queue.get(), -1))
        return;
    ++m_hostAttempts;
    m_connected = true;
    // Events from before are handled first, so that the result awaited below belongs to this
    // attempt.
    drainEvents();
    connection->connect(host, m_hostPort);
    // The socket layer ends the wait: every attempt posts its result.
    for (;;) {
        connection->pump();
        bool result = false;
        while (std::unique_ptr<DebuggerEvent> event = m_queue->pop())
            result = handleEvent(*event) || result;
        if (result)
            return;
        sessionPause(2);
    }
}

void PlayerDebugger::listenForHost(int32_t port)
{
    m_connected = false;
    if (!m_player)
        return;
    // Listens on the loopback address only, so just a debugger on the same machine can connect. A
    // negative descriptor leaves the session unconnected.
    const int descriptor = m_player->listenForDebugger("127.0.0.1", port);
    if (descriptor < 0)
        return;
    std::shared_ptr<RemoteDebugger> connection = remote();
    if (connection && connection->start(m_queue.get(), descriptor)) {
        ++m_hostAttempts;
        m_connected = true;
        // The descriptor is already accepted, so there is no attempt to wait for as in
        // connectToHost; what is queued is handled once.
        drainEvents();
    }
}

void PlayerDebugger::sendOpeningMessages()
{
    // A new connection hears the player's state afresh.
    m_sentEnabled = m_sentChecked = 0;
    // The opening goes out before everything else, and the player's state comes last, after the
    // movies have been announced.
    DebuggerMessage opening(kMessageOpening);
    opening.appendUInt32(uint32_t(m_player ? m_player->rootMovieVersion() : 0));
    opening.appendByte(8);
    send(opening);
    if (isConcurrent()) {
        DebuggerMessage isolate(kMessageIsolateOpening);
        isolate.appendUInt32(m_isolate);
        send(isolate);
    }
    DebuggerMessage movie(kMessageParameter);
    movie.appendString("movie");
    const CorePlayer* main = m_player ? m_player->primordialPlayer() : nullptr;
    // Without a player the movie parameter is still sent, with an empty value.
    movie.appendString(main ? main->rootURL().text().c_str() : "");
    send(movie);
    if (!m_password.empty()) {
        DebuggerMessage password(kMessageParameter);
        password.appendString("password");
        password.appendString(m_password.c_str());
        send(password);
    }
    if (m_player && !m_player->vmBinding())
        announceGlobalObject();
    announceRegisteredMovies();
    send(DebuggerMessage(kMessageMoviesDescribed));
    // Sent once in the session's life, not once for each connection: a reconnect repeats the other
    // messages but not this one.
    if (!m_debugInfoCompleteSent) {
        m_debugInfoCompleteSent = true;
        send(DebuggerMessage(kMessageDebugInfoComplete));
    }
    sendState();
}

void PlayerDebugger::disconnect(bool /*afterFailedConnect*/, bool terminate)
{
    // The connection is shared, so only the main player's session stops it; another session just
    // leaves.
    if (m_remoteEnabled && isMainPlayer())
        if (std::shared_ptr<RemoteDebugger> connection = remote())
            connection->stop();
    m_connected = false;
    m_frameEndPending = false;
    // A halted script must not outlive its debugger: the flag ends runCommandLoop, and
    // debuggerResume below lets the player go.
    m_resumed = true;
    if (m_player && m_player->debuggerHalted())
        m_player->debuggerResume(0);
    // Only an application can be asked to exit; other content plays on.
    if (terminate && m_vm && m_vm->hasApplicationRoot())
        m_vm->requestApplicationExit();
}

// The farewell messages go out while the session still counts as active, since flush drops what is
// sent after that. Stopping the connection and clearing m_connected therefore come last.
void PlayerDebugger::endSession(bool closeConnection)
{
    const bool main = isMainPlayer();
    if (isSessionActive()) {
        if (main) {
            send(DebuggerMessage(kMessageSessionEnd));
        } else {
            DebuggerMessage ended(kMessageWorkerEnd);
            ended.appendUInt32(m_isolate);
            send(ended);
        }
    }
    if (!main)
        if (std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent()) {
            // The host's commands go back to the agent's own isolate.
            if (agent->currentSession() == this) {
                // Otherwise later commands would still go to the isolate that is ending. The host
                // is told of the change only while the session is active.
                const uint32_t own = agent->mainIsolate();
                agent->selectIsolate(own);
                if (isSessionActive()) {
                    DebuggerMessage selected(kMessageIsolateSelected);
                    selected.appendUInt32(own);
                    selected.appendByte(1);
                    send(selected);
                }
            }
        }
    flush();
    // With closeConnection false the connection stays open.
    if (m_remoteEnabled && isMainPlayer() && closeConnection)
        if (std::shared_ptr<RemoteDebugger> connection = remote())
            connection->stop();
    m_frameEndPending = false;
    m_resumed = true;
    if (m_player && m_player->debuggerHalted())
        m_player->debuggerResume(0);
    m_connected = false;
}

// --- Frames ----------------------------------------------------------------------------

bool PlayerDebugger::poll()
{
    if (m_remoteEnabled) {
        drainEvents();
        // A host prompt stood over the stage.
        if (m_redrawRequested) {
            m_redrawRequested = false;
            if (m_player)
                m_player->redrawStage(
                    m_player->mainDisplayList() ? m_player->mainDisplayList()->top() : nullptr);
        }
    }
    sendState();
    sendFocusProperties();
    // True while the host has not yet answered the last frame end, so the caller can tell that it
    // is behind.
    return m_connected && m_frameEndPending;
}

void PlayerDebugger::frameEnd()
{
    // Flow control is the connection's: a session without one never waits.
    if (!m_remoteEnabled || !m_connected || m_frameEndPending || !m_sentSinceFrameEnd)
        return;
    send(DebuggerMessage(kMessageFrameEnd));
    m_frameEndPending = true;
    // Cleared after the send, because flush sets it for the frame-end message too. In the other
    // order every idle frame would look as if it had sent something and would ask the host for
    // another answer.
    m_sentSinceFrameEnd = false;
}

void PlayerDebugger::haltBetweenFrames()
{
    // m_halted keeps a halt from starting inside another one, as the halt loop itself handles the
    // host's commands.
    if (!m_haltPending || m_halted || !isSessionActive())
        return;
    // Cleared before the halt begins, so that a stop command arriving during it is kept for the
    // next call.
    m_haltPending = false;
    reportHalt({});
    m_halted = true;
    if (m_player) {
        // The halt loop drains the host's commands and sends 17 at its end.
        m_player->debuggerHalt();
    } else {
        runCommandLoop();
        sendResumed();
    }
    m_halted = false;
}
