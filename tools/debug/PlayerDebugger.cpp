// tools/debug/PlayerDebugger.cpp: the session's messages, its command
// dispatcher and its halt notices.
#include "tools/debug/PlayerDebugger.h"

#include "tools/debug/DebuggerCommandReader.h"
#include "tools/debug/PlayerDebuggerAgent.h"

#include <utility>

namespace {

uint32_t readFrameWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Command 25 reads its flags only when the host sent them.
constexpr uint32_t kDefaultDumpFlags = 2;
constexpr uint32_t kDumpMemberFlag = 1;

} // namespace

void PlayerDebugger::reset()
{
    VmRequests* vm = m_vm;
    m_sessionActive = false;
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
    m_events.clear();
    m_vm = vm;
}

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
    std::shared_ptr<PlayerDebuggerAgent> agent;
    uint32_t isolate;
    {
        std::lock_guard<std::mutex> hold(m_agentLock);
        agent = std::move(m_agent);
        isolate = std::exchange(m_isolate, 0);
    }
    if (agent)
        agent->unregisterIsolate(isolate);
}

std::shared_ptr<PlayerDebuggerAgent> PlayerDebugger::sharedAgent() const
{
    std::lock_guard<std::mutex> hold(m_agentLock);
    return m_agent;
}

void PlayerDebugger::announceGlobalObject()
{
    if (!m_sessionActive)
        return;
    DebuggerMessage message(kMessageReachable);
    message.appendUInt32(uint32_t(-2));
    message.appendString("_global");
    send(message);
}

// --- Messages ------------------------------------------------------------------------

void PlayerDebugger::send(const DebuggerMessage& message)
{
    if (!message.isComplete())
        return;
    DebuggerMessage header(0);
    header.appendUInt32(uint32_t(message.payload().length()));
    header.appendUInt32(message.type());
    if (m_out.append(header.payload().data(), size_t(header.payload().length()))
        && !m_out.append(message.payload().data(), size_t(message.payload().length())))
        m_out.consume(size_t(m_out.length())); // never half a frame
    flush();
}

void PlayerDebugger::flush()
{
    if (m_sessionActive) {
        const uint8_t* bytes = m_out.data();
        const size_t length = size_t(m_out.length());
        for (size_t at = 0; length - at >= 8;) {
            const uint32_t payload = readFrameWord(bytes + at);
            const uint32_t type = readFrameWord(bytes + at + 4);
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
    m_events.emplace_back(bytes, bytes + length);
}

bool PlayerDebugger::drainEvents()
{
    bool handled = false;
    while (!m_events.empty()) {
        const std::vector<uint8_t> event = std::move(m_events.front());
        m_events.pop_front();
        dispatch(event.data(), event.size());
        handled = true;
    }
    return handled;
}

void PlayerDebugger::runCommandLoop()
{
    m_resumed = false;
    while (!m_resumed) {
        if (m_events.empty() && m_commandSource)
            m_commandSource(*this);
        if (m_events.empty())
            break;
        const std::vector<uint8_t> event = std::move(m_events.front());
        m_events.pop_front();
        dispatch(event.data(), event.size());
    }
    m_resumed = false;
}

void PlayerDebugger::dispatch(const uint8_t* bytes, size_t length)
{
    DebuggerCommandReader reader(bytes, length);
    const uint32_t code = reader.readUInt32();
    switch (code) {
    case kCommandContinue:
        m_haltReason = kHaltNone;
        m_resumed = true;
        return;
    case kCommandStop:
        m_haltReason = kHaltStopRequested;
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
        if (m_vm)
            m_vm->step(mode);
        m_resumed = true;
        return;
    }
    default:
        break;
    }
    if (!m_vm)
        return;
    switch (code) {
    case kCommandDumpValue:
    case kCommandDumpMember: {
        const uint64_t parent = reader.readUInt64();
        std::string name;
        reader.readString(name);
        uint32_t flags = reader.remaining() >= 4 ? reader.readUInt32() : kDefaultDumpFlags;
        if (code == kCommandDumpMember)
            flags |= kDumpMemberFlag;
        DebuggerMessage reply(kMessageValues);
        m_vm->describeValue(reply, parent, name, flags);
        send(reply);
        return;
    }
    case kCommandDumpFrame: {
        DebuggerMessage reply(kMessageFrame);
        m_vm->describeFrame(reply, int32_t(reader.readUInt32()));
        send(reply);
        return;
    }
    case kCommandEvaluate: {
        DebuggerMessage reply(kMessageEvaluation);
        m_vm->evaluate(reply, reader);
        send(reply);
        return;
    }
    case kCommandSetWatch:
    case kCommandClearWatch: {
        const uint64_t object = reader.readUInt64();
        std::string name;
        reader.readString(name);
        const uint16_t kind = reader.readUInt16();
        const uint16_t tag = reader.readUInt16();
        const bool done = code == kCommandSetWatch ? m_vm->setWatch(object, name, kind, tag)
                                                   : m_vm->clearWatch(object, name);
        DebuggerMessage reply(kMessageWatch);
        reply.appendUInt16(done ? 1 : 0);
        reply.appendUInt16(0);
        reply.appendUInt16(0);
        reply.appendUInt16(done && code == kCommandSetWatch ? kind : 0);
        reply.appendUInt16(done && code == kCommandSetWatch ? tag : 0);
        reply.appendUInt64(object);
        reply.appendString(name.c_str());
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
    const HaltFrame top = frames.empty() ? HaltFrame { 0, 0, 0, std::string() } : frames.front();
    DebuggerMessage halted(kMessageHalted);
    halted.appendUInt32(location(top));
    halted.appendUInt64(top.identifier);
    halted.appendString(top.functionName.c_str());
    send(halted);

    DebuggerMessage stack(kMessageCallStack);
    stack.appendUInt32(location(top));
    stack.appendUInt32(uint32_t(frames.size()));
    for (const HaltFrame& frame : frames) {
        stack.appendUInt32(location(frame));
        stack.appendUInt64(frame.identifier);
        stack.appendString(frame.functionName.c_str());
    }
    send(stack);
}

void PlayerDebugger::sendResumed()
{
    send(DebuggerMessage(kMessageResumed));
}
