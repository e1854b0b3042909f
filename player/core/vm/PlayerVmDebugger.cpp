// player/core/vm/PlayerVmDebugger.cpp: the halt loop, exceptions, watches,
// modules and breakpoints, and the session's requests.
#include "player/core/vm/PlayerVmDebugger.h"

#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/DebugFrame.h"
#include "runtime/vm/exec/SourceFile.h"
#include "tools/debug/DebuggerCommandReader.h"

namespace tvmplus {

namespace {

constexpr uint32_t kKnownCapacity = 64;
constexpr int32_t kStackOverflowErrorId = 1023;
constexpr uint32_t kFieldsPerWatch = 3; // object, name, last value

std::string utf8Of(String* text)
{
    if (!text)
        return std::string();
    StringUtf8Copy copy(text);
    return std::string(copy.c_str(), size_t(copy.length()));
}

} // namespace

PlayerVmDebugger::Lists::Lists(VHgc::GC* gc)
    : known(gc, kKnownCapacity)
    , watched(gc, kFieldsPerWatch * 4)
{
}

PlayerVmDebugger::PlayerVmDebugger(PlayerTvmCore* core, int32_t consoleTraceLevel, bool breakOnStart)
    : Debugger(core, consoleTraceLevel)
    , m_session(core->player() ? &core->player()->debugger() : nullptr)
    , m_breakOnStart(breakOnStart)
    , m_lists(core->gc())
    , m_listsRoot(core->gc(), &m_lists, sizeof(m_lists))
{
    if (m_session)
        m_session->setVmRequests(this);
}

PlayerVmDebugger::~PlayerVmDebugger()
{
    if (m_session && m_session->vmRequests() == this)
        m_session->setVmRequests(nullptr);
}

PlayerTvmCore* PlayerVmDebugger::playerCore() const
{
    return PlayerTvmCore::of(core());
}

PlayerDebugger* PlayerVmDebugger::session() const
{
    return m_session;
}

// --- Known objects -------------------------------------------------------------------

void PlayerVmDebugger::remember(Atom value)
{
    if (!atomIsCounted(value) || m_knownSet.count(value))
        return;
    m_knownSet.insert(value);
    m_lists.known.add(value);
}

Atom PlayerVmDebugger::knownAtom(uint64_t identity) const
{
    return isKnownIdentity(identity) ? Atom(identity) : kUndefinedAtom;
}

void PlayerVmDebugger::resetKnownObjects()
{
    m_knownSet.clear();
    m_lists.known.clear();
}

// --- The halt loop ---------------------------------------------------------------------

bool PlayerVmDebugger::breakRequested()
{
    PlayerDebugger* session = this->session();
    if (!m_enabled || !session || !session->isSessionActive())
        return false;
    if (m_breakOnStart) {
        m_breakOnStart = false;
        return true;
    }
    return session->isHaltPending();
}

void PlayerVmDebugger::enterDebugger()
{
    PlayerDebugger* session = this->session();
    if (!session || !session->isSessionActive()) {
        m_enabled = false;
        if (session)
            session->setHalted(false);
        return;
    }
    if (m_halting)
        return;
    m_halting = true;
    session->setHaltPending(false);
    PlayerTvmCore* core = playerCore();
    core->pauseTimeout();
    // No frame is due while the player stands: its frame timer stops for
    // the halt and starts again with the interval it had.
    CorePlayer* player = core->player();
    const bool timerRan = player->timerCount() > 0;
    const int32_t interval = player->timerInterval();
    if (timerRan)
        player->stopTimer();

    std::vector<PlayerDebugger::HaltFrame> frames;
    const int32_t count = frameCount();
    for (int32_t depth = 0; depth < count; ++depth) {
        DebugFrame* frame = frameAt(depth);
        if (!frame)
            break;
        SourceFile* file = nullptr;
        int32_t line = 0;
        frame->sourceLocation(file, line);
        const auto module = m_moduleNumbers.find(file);
        Atom receiver = kUndefinedAtom;
        frame->thisValue(receiver);
        remember(receiver);
        String* name = nullptr;
        frame->methodName(name);
        frames.push_back({ module == m_moduleNumbers.end() ? 0u : uint32_t(module->second),
            uint32_t(line > 0 ? line : 0), atomIsCounted(receiver) ? uint64_t(receiver) : 0u, utf8Of(name) });
    }
    session->reportHalt(frames);
    session->setHalted(true);
    session->runCommandLoop();
    session->setHalted(false);
    if (timerRan)
        player->startTimer(interval);
    core->resumeTimeout();
    session->sendResumed();
    resetKnownObjects();
    refreshWatches();
    m_halting = false;
    if (!session->isSessionActive())
        m_enabled = false;
}

bool PlayerVmDebugger::setVariable(
    uint64_t parent, const std::string& name, const std::string& type, const std::string& text)
{
    return setVariable(parent, name, ValueText { type, text });
}

namespace {
constexpr uint32_t kEveryVerboseBit = kVerboseBuiltins | kVerboseParse | kVerboseVerify | kVerboseInterp
    | kVerboseTraits | kVerboseExecPolicy;
} // namespace

bool PlayerVmDebugger::verbose() const
{
    return (core()->config().verbose & kEveryVerboseBit) != 0;
}

void PlayerVmDebugger::setVerbose(bool on)
{
    uint32_t& bits = core()->config().verbose;
    bits = on ? bits | kEveryVerboseBit : bits & ~kEveryVerboseBit;
}

bool PlayerVmDebugger::hasApplicationRoot() const
{
    return playerCore() && playerCore()->getApplicationRootObject();
}

void PlayerVmDebugger::requestApplicationExit()
{
    PlayerTvmCore* vm = playerCore();
    const ApplicationHooks* hooks = applicationHooks();
    if (vm && vm->player() && hooks && hooks->exitRequested)
        hooks->exitRequested(vm->player(), 0);
}

void PlayerVmDebugger::step(PlayerDebugger::StepMode mode)
{
    switch (mode) {
    case PlayerDebugger::kStepInto:
        stepInto();
        return;
    case PlayerDebugger::kStepOver:
        stepOver();
        return;
    case PlayerDebugger::kStepOut:
        stepOut();
        return;
    case PlayerDebugger::kStepResume:
        resumeSavedStep();
        return;
    }
}

// --- Exceptions ------------------------------------------------------------------------

bool PlayerVmDebugger::notifyException(Exception* exception, bool)
{
    PlayerDebugger* session = this->session();
    if (!m_enabled || !session || !session->isSessionActive() || !exception)
        return false;
    // The core marks the exception notified before it asks, and clears the
    // mark again when this answers false.
    if (exception->isUncatchable() || frameCount() == 0)
        return false;

    const Atom thrown = exception->atom();
    auto* error
        = atomIsObject(thrown) ? dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown)) : nullptr;
    // The message of a stack overflow is read without running script: the
    // stack has no room for it.
    const bool overflow = error && error->errorID() == kStackOverflowErrorId;
    String* text = overflow ? stringFormOf(error->message()) : stringFormOf(thrown);
    std::string payload = utf8Of(text);
    if (StackTrace* trace = exception->stackTrace())
        payload += "\n" + utf8Of(StackTrace::format(trace, core()));

    DebuggerMessage message(PlayerDebugger::kMessageException);
    message.appendUInt32(0);
    message.appendString(payload.c_str());
    message.appendByte(overflow ? 0 : 1);
    if (!overflow)
        appendRecord(message, kNullAtom, "", thrown, 0);
    session->send(message);
    // With "break_on_fault" the player halts at once, where the exception
    // was thrown; never for a fault of the host's own evaluations.
    if (session->breakOnFault() && !session->isEvaluating() && !m_halting) {
        session->setHaltReason(PlayerDebugger::kHaltFault);
        enterDebugger();
    }
    return true;
}

// --- Watches ---------------------------------------------------------------------------

bool PlayerVmDebugger::watchedValueChanged()
{
    for (uint32_t i = 0; i < m_watches.size(); ++i) {
        auto* object = atomPointer<ScriptObject>(m_lists.watched.get(i * kFieldsPerWatch));
        if (object->getSlotAtom(m_watches[i].slot) != m_lists.watched.get(i * kFieldsPerWatch + 2)) {
            if (PlayerDebugger* session = this->session())
                session->setHaltReason(PlayerDebugger::kHaltWatch);
            return true;
        }
    }
    return false;
}

void PlayerVmDebugger::refreshWatches()
{
    for (uint32_t i = 0; i < m_watches.size(); ++i) {
        auto* object = atomPointer<ScriptObject>(m_lists.watched.get(i * kFieldsPerWatch));
        m_lists.watched.set(i * kFieldsPerWatch + 2, object->getSlotAtom(m_watches[i].slot));
    }
}

// --- Modules and breakpoints -------------------------------------------------------------

void PlayerVmDebugger::processPool(PoolObject* pool, size_t length, String* name)
{
    const bool known = blockInfoOf(pool) != nullptr;
    Debugger::processPool(pool, length, name);
    DebugBlockInfo* block = known ? nullptr : blockInfoOf(pool);
    PlayerDebugger* session = this->session();
    if (!block || !session)
        return;
    // The movie whose block this is: its debug information may already
    // number a module of the same name, which the file then is.
    ScriptPlayer* movie = playerCore()->blockMovie();
    std::vector<PlayerDebugger::DebugModule> unnamed;
    for (int32_t i = 0; i < block->sourceCount(); ++i) {
        SourceFile* file = block->sourceAt(i);
        if (!file || m_moduleNumbers.count(file))
            continue;
        bool described = false;
        const int32_t number = session->vmModuleNumber(movie, utf8Of(file->name()), described);
        m_moduleNumbers.emplace(file, number);
        m_modules.emplace(number, file);
        if (described) {
            // Announced by the registry, with its source; the host may have
            // set breakpoints on it already.
            session->giveBreakpointsToVm(movie, number);
            continue;
        }
        // A file of the VM's own: its name, and no source text (the block
        // carries none).
        PlayerDebugger::DebugModule module;
        module.number = number;
        module.name = utf8Of(file->name());
        unnamed.push_back(std::move(module));
    }
    if (unnamed.empty())
        return;
    if (m_announcedMovies.insert(movie).second)
        session->sendModuleCount(uint32_t(unnamed.size()), movie);
    for (const PlayerDebugger::DebugModule& module : unnamed)
        session->sendModuleRecord(module, movie);
}

bool PlayerVmDebugger::setBreakpoint(int32_t module, int32_t line)
{
    const auto found = m_modules.find(module);
    return found != m_modules.end() && found->second->setBreakpoint(line);
}

bool PlayerVmDebugger::clearBreakpoint(int32_t module, int32_t line)
{
    const auto found = m_modules.find(module);
    return found != m_modules.end() && found->second->clearBreakpoint(line);
}

// --- The session's requests --------------------------------------------------------------

void PlayerVmDebugger::describeValue(
    DebuggerMessage& reply, uint64_t parent, const std::string& name, uint32_t flags)
{
    describeMember(reply, parent, name, flags & (kEvaluate | kWithChildren));
}

bool PlayerVmDebugger::setWatch(uint64_t object, const std::string& name, uint16_t flags, uint16_t id)
{
    const Atom target = knownAtom(object);
    if (!atomIsObject(target))
        return false;
    auto* scriptObject = atomPointer<ScriptObject>(target);
    const DebuggerQualifiedName parsed = DebuggerQualifiedName::parse(name);
    Member member;
    if (!findMember(scriptObject, parsed, member) || !member.isSlot())
        return false;
    String* interned = internText(name);
    if (!interned)
        return false;
    for (uint32_t i = 0; i < m_watches.size(); ++i)
        if (m_lists.watched.get(i * kFieldsPerWatch) == target
            && m_lists.watched.get(i * kFieldsPerWatch + 1) == interned->toAtom()) {
            m_watches[i].id = id;
            m_watches[i].flags = flags;
            return true;
        }
    m_watches.push_back({ id, flags, member.slot() });
    m_lists.watched.add(target);
    m_lists.watched.add(interned->toAtom());
    m_lists.watched.add(scriptObject->getSlotAtom(member.slot()));
    return true;
}

bool PlayerVmDebugger::clearWatch(uint64_t object, const std::string& name)
{
    const Atom target = knownAtom(object);
    if (!atomIsObject(target))
        return false;
    String* interned = internText(name);
    if (!interned)
        return false;
    for (uint32_t i = 0; i < m_watches.size(); ++i)
        if (m_lists.watched.get(i * kFieldsPerWatch) == target
            && m_lists.watched.get(i * kFieldsPerWatch + 1) == interned->toAtom()) {
            m_watches.erase(m_watches.begin() + i);
            for (uint32_t k = 0; k < kFieldsPerWatch; ++k)
                m_lists.watched.removeAt(i * kFieldsPerWatch);
            return true;
        }
    return false;
}

void PlayerVmDebugger::clearWatches()
{
    m_watches.clear();
    m_lists.watched.clear();
}

void PlayerVmDebugger::evaluate(DebuggerMessage& reply, DebuggerCommandReader& request)
{
    const uint32_t operation = request.readUInt32();
    const uint32_t number = request.readUInt32();
    std::string first;
    std::string second;
    std::string third;
    request.readString(first);
    request.readString(second);
    request.readString(third);
    const uint32_t count = request.readUInt32();
    std::vector<ValueText> pairs;
    // Each pair takes at least its two 0 bytes, so the payload bounds the list.
    for (uint32_t i = 0; i < count && request.remaining() >= 2; ++i) {
        ValueText pair;
        request.readString(pair.type);
        request.readString(pair.text);
        pairs.push_back(std::move(pair));
    }
    switch (operation) {
    case kCall:
    case kConstruct:
        callFunction(reply, int32_t(number), { second, third }, first, pairs, operation == kConstruct);
        return;
    case kSetVariable: {
        uint64_t parent = 0;
        bool valid = !first.empty() && first.size() <= 20;
        for (char c : first) {
            if (c < '0' || c > '9' || parent > (UINT64_MAX - uint64_t(c - '0')) / 10) {
                valid = false;
                break;
            }
            parent = parent * 10 + uint64_t(c - '0');
        }
        const bool set = valid && !pairs.empty() && setVariable(parent, second, pairs[0]);
        reply.appendUInt32(set ? 1 : 0);
        return;
    }
    case kTypeOperator: {
        Atom left = kUndefinedAtom;
        Atom right = kUndefinedAtom;
        if (pairs.size() >= 2 && valueFromText(pairs[0], left) && valueFromText(pairs[1], right))
            evaluateOperator(reply, int32_t(number), left, right);
        return;
    }
    default:
        return;
    }
}

} // namespace tvmplus
