// tools/debug/PlayerDebuggerRegistry.cpp: the movies the session knows (the
// registered ones, those still waiting for their debug information, and the
// numbered list the host's movie indices name), the debug-information block
// a movie built for debugging carries, the breakpoints set through it, and
// the host's inspection of values, frames, constants and watches.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/DebuggerCommandReader.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstring>

namespace debugregistry {

constexpr uint8_t kSignature[3] = { 'V', 'M', 'D' };
// Blocks of this version and older are of a layout this player does not read.
constexpr uint8_t kOldestRefusedVersion = 5;
constexpr size_t kHeaderSize = 4;
constexpr uint16_t kAllMovies = 0xFFFF;
constexpr uint32_t kMissing = 0xFFFFFFFFu;

enum RecordTag : uint32_t {
    kModuleRecord = 0,
    kLineRecord = 1,
    kBreakpointRecord = 2,
    kIdentifierRecord = 3,
    kRegisterNamesRecord = 5,
};

// Reads a block's fields; a field that runs past the end fails and the
// parse ends there.
class BlockReader {
public:
    BlockReader(const uint8_t* bytes, size_t length, size_t at)
        : m_bytes(bytes)
        , m_length(length)
        , m_at(at)
    {
    }
    bool atEnd() const { return m_at >= m_length; }
    bool word(uint32_t& out)
    {
        if (m_length - m_at < 4)
            return false;
        out = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 | uint32_t(m_bytes[m_at + 2]) << 16
            | uint32_t(m_bytes[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    bool byte(uint8_t& out)
    {
        if (m_at >= m_length)
            return false;
        out = m_bytes[m_at++];
        return true;
    }
    bool text(std::string& out)
    {
        const void* end = std::memchr(m_bytes + m_at, 0, m_length - m_at);
        if (!end)
            return false;
        const size_t size = size_t(static_cast<const uint8_t*>(end) - (m_bytes + m_at));
        out.assign(reinterpret_cast<const char*>(m_bytes + m_at), size);
        m_at += size + 1;
        return true;
    }
    bool bytes(uint8_t* out, size_t count)
    {
        if (m_length - m_at < count)
            return false;
        std::memcpy(out, m_bytes + m_at, count);
        m_at += count;
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_at;
};

uint64_t movieId(const ScriptPlayer* movie)
{
    return uint64_t(reinterpret_cast<uintptr_t>(movie));
}

uint32_t narrowWord(uint32_t module, uint32_t line)
{
    return (module & 0xFFFF) | (line << 16);
}

} // namespace debugregistry

// --- Register names and movie records -----------------------------------------------

PlayerDebugger::RegisterNameTable::RegisterNameTable(int32_t offset, int32_t count)
    : m_offset(offset)
    , m_count(count > 0 ? count : 0)
    , m_numbers(size_t(m_count))
    , m_names(size_t(m_count))
{
}

void PlayerDebugger::RegisterNameTable::set(int32_t position, uint8_t number, std::string name)
{
    if (position < 0 || position >= m_count)
        return;
    m_numbers[size_t(position)] = number;
    m_names[size_t(position)] = std::move(name);
}

int32_t PlayerDebugger::RegisterNameTable::find(const char* text) const
{
    if (!text)
        return -1;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_names[size_t(i)] == text)
            return i;
    return -1;
}

uint8_t PlayerDebugger::RegisterNameTable::registerAt(int32_t position) const
{
    return position >= 0 && position < m_count ? m_numbers[size_t(position)] : 0;
}

PlayerDebugger::DebugMovie::DebugMovie(ScriptPlayer* movie)
    : key(movie)
    , handle(std::make_unique<ScriptPlayerHandle>(movie))
{
}

PlayerDebugger::DebugMovie::~DebugMovie() = default;

ScriptPlayer* PlayerDebugger::DebugMovie::movie() const
{
    return handle ? handle->movie() : nullptr;
}

// --- The registry ---------------------------------------------------------------------

PlayerDebugger::DebugMovie* PlayerDebugger::debugMovie(ScriptPlayer* movie) const
{
    // A record whose movie went speaks for no movie, even one made later
    // at the same address.
    const auto found = m_movies.find(movie);
    return found == m_movies.end() || !found->second->movie() ? nullptr : found->second.get();
}

int32_t PlayerDebugger::movieIndex(ScriptPlayer* movie) const
{
    for (size_t i = 0; i < m_movieList.size(); ++i)
        if (movie && m_movieList[i] == movie && m_movieHandles[i]->movie())
            return int32_t(i);
    return -1;
}

ScriptPlayer* PlayerDebugger::listedMovie(uint32_t index) const
{
    return index < m_movieHandles.size() && m_movieHandles[index] ? m_movieHandles[index]->movie() : nullptr;
}

uint32_t PlayerDebugger::appendToMovieList(ScriptPlayer* movie)
{
    m_movieList.push_back(movie);
    m_movieHandles.push_back(std::make_unique<ScriptPlayerHandle>(movie));
    return uint32_t(m_movieList.size() - 1);
}

void PlayerDebugger::addWaitingMovie(ScriptPlayer* movie)
{
    if (movie && !m_waiting.count(movie))
        m_waiting.emplace(movie, std::make_unique<ScriptPlayerHandle>(movie));
}

bool PlayerDebugger::isWaitingMovie(ScriptPlayer* movie) const
{
    return m_waiting.count(movie) != 0;
}

void PlayerDebugger::removeWaitingMovie(ScriptPlayer* movie)
{
    m_waiting.erase(movie);
}

bool PlayerDebugger::loadDebugInfo(const uint8_t* bytes, size_t length, ScriptPlayer* movie)
{
    using namespace debugregistry;
    if (!movie)
        return false;
    if (bytes && length > 0
        && (length < kHeaderSize || std::memcmp(bytes, kSignature, 3) != 0
            || bytes[3] <= kOldestRefusedVersion))
        return false;
    DebugMovie* record = debugMovie(movie);
    if (!record) {
        auto made = std::make_unique<DebugMovie>(movie);
        record = made.get();
        m_movies[movie] = std::move(made);
    }
    record->hasDebugBytes = bytes && length > 0;
    record->debugBytes.assign(bytes, bytes + (record->hasDebugBytes ? length : 0));
    m_debugInfoCompleteSent = false;

    // The records, in order; a tag outside the table or a field past the
    // end ends the parse, and what was read before stays.
    const auto numberOf = [this, record](uint32_t identifier) {
        const auto found = record->moduleNumbers.find(identifier);
        if (found != record->moduleNumbers.end())
            return found->second;
        const int32_t number = nextModuleNumber();
        record->moduleNumbers.emplace(identifier, number);
        return number;
    };
    BlockReader reader(record->debugBytes.data(), record->debugBytes.size(), kHeaderSize);
    for (uint32_t tag; record->hasDebugBytes && !reader.atEnd() && reader.word(tag);) {
        bool complete = false;
        switch (tag) {
        case kModuleRecord: {
            DebugModule module;
            complete = reader.word(module.identifier) && reader.word(module.flags) && reader.text(module.name)
                && reader.text(module.source);
            if (complete) {
                // A source file the VM announced first keeps its number.
                const auto vm = m_vmModules.find({ movie, module.name });
                if (vm != m_vmModules.end())
                    record->moduleNumbers.emplace(module.identifier, vm->second);
                module.number = numberOf(module.identifier);
                record->modules.push_back(std::move(module));
            }
            break;
        }
        case kLineRecord: {
            uint32_t identifier, line, offset;
            complete = reader.word(identifier) && reader.word(line) && reader.word(offset);
            if (complete) {
                const int32_t number = numberOf(identifier);
                record->lines.insert(narrowWord(uint32_t(number), line & 0xFFFF));
                movie->addLineOffset(number, int32_t(line & 0xFFFF), int32_t(offset));
            }
            break;
        }
        case kBreakpointRecord: {
            uint32_t word;
            complete = reader.word(word);
            if (complete) {
                const uint32_t located = narrowWord(uint32_t(numberOf(word & 0xFFFF)), word >> 16);
                record->breakpoints.insert(located);
                movie->setBreakpoint(int32_t(located));
            }
            break;
        }
        case kIdentifierRecord:
            complete = reader.bytes(record->debugId, sizeof record->debugId);
            break;
        case kRegisterNamesRecord: {
            uint32_t offset;
            uint8_t count;
            complete = reader.word(offset) && reader.byte(count);
            if (!complete)
                break;
            RegisterNameTable table(int32_t(offset), count);
            for (int32_t i = 0; complete && i < count; ++i) {
                uint8_t number;
                std::string name;
                complete = reader.byte(number) && reader.text(name);
                if (complete)
                    table.set(i, number, std::move(name));
            }
            if (complete)
                record->registerNames.push_back(std::move(table));
            break;
        }
        default:
            break;
        }
        if (!complete)
            break;
    }

    if (movieIndex(movie) < 0)
        appendToMovieList(movie);
    const bool connected = isSessionActive();
    if (connected) {
        if (m_loadMessages && !record->announced) {
            sendMovieList(uint16_t(movieIndex(movie)));
            record->announced = true;
        }
        sendModules(movie);
        sendBreakpoints(movie);
        send(DebuggerMessage(kMessageMoviesDescribed));
        checkDebugInfoComplete();
    }
    const bool remote = m_player && m_player->globals() && m_player->globals()->isDebuggingPlayer();
    // The player halts before the movie's code runs, so that the host can
    // set its breakpoints first.
    if (!(m_connectAttempted && !connected && remote) && m_player) {
        m_haltReason = kHaltBeforeStart;
        m_player->setFirstHaltPending();
    }
    if ((m_connectAttempted && remote) || connected)
        return true;
    bool allLoaded = true;
    for (const auto& [key, registered] : m_movies)
        if (ScriptPlayer* known = registered->movie(); known && !known->completelyLoaded())
            allLoaded = false;
    if (allLoaded && !m_password.empty())
        connect(false);
    return true;
}

void PlayerDebugger::movieLoaded(ScriptPlayer* movie)
{
    if (!movie)
        return;
    if (debugMovie(movie) && !isSessionActive()) {
        bool allLoaded = true;
        for (const auto& [key, registered] : m_movies)
            if (ScriptPlayer* known = registered->movie(); known && !known->completelyLoaded())
                allLoaded = false;
        if (allLoaded) {
            if (m_password.empty()) {
                if (m_player && m_player->debuggerHalted())
                    m_player->debuggerResume(0);
                return;
            }
            connect(false);
        }
    }
    if (m_player && movie->levelNumber() >= 0 && movieIndex(movie) < 0) {
        const uint32_t index = appendToMovieList(movie);
        if (m_loadMessages)
            sendMovieList(uint16_t(index));
    }
}

void PlayerDebugger::movieUnloaded(ScriptPlayer* movie)
{
    DebugMovie* record = debugMovie(movie);
    if (!record)
        return;
    if (isSessionActive()) {
        for (const DebugModule& module : record->modules) {
            DebuggerMessage gone(kMessageModuleGone);
            gone.appendUInt32(uint32_t(module.number));
            send(gone);
        }
        if (!record->breakpoints.empty()) {
            DebuggerMessage gone(kMessageBreakpointsGone);
            gone.appendUInt32(uint32_t(record->breakpoints.size()));
            for (uint32_t word : record->breakpoints)
                gone.appendUInt32(word);
            send(gone);
        }
    }
    m_movies.erase(movie);
}

void PlayerDebugger::announceRegisteredMovies()
{
    registerKnownMovies();
    for (uint32_t index = 0; index < m_movieList.size(); ++index)
        if (ScriptPlayer* movie = listedMovie(index); movie && debugMovie(movie)) {
            sendModules(movie);
            sendBreakpoints(movie);
        }
}

bool PlayerDebugger::removeFromMovieList(ScriptPlayer* movie)
{
    const int32_t index = movieIndex(movie);
    if (index < 0)
        return false;
    m_movieList[size_t(index)] = nullptr;
    m_movieHandles[size_t(index)].reset();
    if (m_loadMessages)
        sendMovieList(uint16_t(index));
    return true;
}

void PlayerDebugger::registerKnownMovies()
{
    if (!m_player)
        return;
    for (ScriptPlayer* movie = m_player->rootMovie(); movie; movie = movie->nextLevel())
        if (!debugMovie(movie))
            addWaitingMovie(movie);
}

void PlayerDebugger::sendModuleCount(uint32_t count, ScriptPlayer* movie)
{
    if (count == 0 || !isSessionActive())
        return;
    DebuggerMessage message(kMessageModuleCount);
    message.appendUInt32(count);
    message.appendUInt32(uint32_t(movieIndex(movie)));
    send(message);
}

void PlayerDebugger::sendModuleRecord(const DebugModule& module, ScriptPlayer* movie)
{
    if (!isSessionActive())
        return;
    DebuggerMessage message(kMessageModule);
    message.appendUInt32(uint32_t(module.number));
    message.appendUInt32(module.flags);
    message.appendString(module.name.c_str());
    message.appendString(module.source.c_str());
    message.appendUInt32(uint32_t(movieIndex(movie)));
    send(message);
}

void PlayerDebugger::sendModules(ScriptPlayer* movie)
{
    const DebugMovie* record = debugMovie(movie);
    if (!record || record->modules.empty() || !isSessionActive())
        return;
    sendModuleCount(uint32_t(record->modules.size()), movie);
    for (const DebugModule& module : record->modules)
        sendModuleRecord(module, movie);
}

void PlayerDebugger::sendBreakpoints(ScriptPlayer* movie)
{
    const DebugMovie* record = debugMovie(movie);
    if (!record)
        return;
    DebuggerMessage message(kMessageBreakpoints);
    message.appendUInt32(uint32_t(record->breakpoints.size()));
    for (uint32_t word : record->breakpoints)
        writeLocation(message, word);
    send(message);
}

bool PlayerDebugger::checkDebugInfoComplete()
{
    if (!isSessionActive())
        return true;
    for (const auto& [key, record] : m_movies)
        if (ScriptPlayer* movie = record->movie(); movie && !movie->completelyLoaded())
            return true;
    if (m_debugInfoCompleteSent)
        return false;
    m_debugInfoCompleteSent = true;
    send(DebuggerMessage(kMessageDebugInfoComplete));
    return true;
}

void PlayerDebugger::appendMovieRecord(DebuggerMessage& message, uint32_t index) const
{
    message.appendUInt32(index);
    ScriptPlayer* movie = listedMovie(index);
    const DebugMovie* record = movie ? debugMovie(movie) : nullptr;
    if (!movie) {
        message.appendUInt64(0);
        return;
    }
    message.appendUInt64(debugregistry::movieId(movie));
    message.appendByte(record && record->hasDebugBytes ? 0 : 1);
    message.appendByte(movie->isTX3() ? 1 : 0);
    message.appendUInt16(0);
    message.appendUInt32(uint32_t(movie->loadedLength()));
    message.appendUInt32(record ? uint32_t(record->debugBytes.size()) : 0);
    // The movie's format version, frame count and frames loaded.
    message.appendUInt32(uint32_t(movie->version()));
    message.appendUInt32(uint32_t(movie->totalFrames()));
    message.appendUInt32(uint32_t(movie->framesLoaded()));
    // Its URL record: its level, then the URL, no base and no target.
    message.appendUInt32(uint32_t(movie->levelNumber()));
    message.appendString(movie->url().c_str());
    message.appendString("");
    message.appendString("");
    // No linked movies.
    message.appendUInt32(0);
}

void PlayerDebugger::sendMovieList(uint16_t index)
{
    DebuggerMessage message(kMessageMovieList);
    if (index == debugregistry::kAllMovies) {
        message.appendUInt16(uint16_t(m_movieList.size()));
        for (size_t i = 0; i < m_movieList.size(); ++i)
            appendMovieRecord(message, uint32_t(i));
    } else {
        message.appendUInt16(1);
        appendMovieRecord(message, index);
    }
    send(message);
}

void PlayerDebugger::sendMovieBytes(uint16_t index)
{
    DebuggerMessage message(kMessageMovieBytes);
    ScriptPlayer* movie = listedMovie(index);
    if (movie && movie->receivedData() && movie->loadedLength() > 0)
        message.appendBytes(movie->receivedData(), size_t(movie->loadedLength()));
    send(message);
}

void PlayerDebugger::sendDebugBytes(uint16_t index)
{
    DebuggerMessage message(kMessageDebugBytes);
    ScriptPlayer* movie = listedMovie(index);
    const DebugMovie* record = movie ? debugMovie(movie) : nullptr;
    if (record && !record->debugBytes.empty())
        message.appendBytes(record->debugBytes.data(), record->debugBytes.size());
    send(message);
}

int32_t PlayerDebugger::vmModuleNumber(ScriptPlayer* movie, const std::string& name, bool& described)
{
    described = false;
    if (const DebugMovie* record = movie ? debugMovie(movie) : nullptr)
        for (const DebugModule& module : record->modules)
            if (module.name == name) {
                described = true;
                return module.number;
            }
    const auto [at, made] = m_vmModules.try_emplace({ movie, name }, 0);
    if (made)
        at->second = nextModuleNumber();
    return at->second;
}

void PlayerDebugger::giveBreakpointsToVm(ScriptPlayer* movie, int32_t module)
{
    const DebugMovie* record = movie ? debugMovie(movie) : nullptr;
    if (!record)
        return;
    for (uint32_t word : record->breakpoints)
        if (int32_t(word & 0xFFFF) == module)
            movie->setBreakpoint(int32_t(word));
}

// --- Breakpoints ----------------------------------------------------------------------

bool PlayerDebugger::setBreakpoint(uint32_t module, uint32_t line)
{
    const uint32_t word = debugregistry::narrowWord(module, line);
    for (uint32_t index = 0; index < m_movieList.size(); ++index) {
        ScriptPlayer* movie = listedMovie(index);
        DebugMovie* record = movie ? debugMovie(movie) : nullptr;
        // A movie of VM code hands the location to the VM debugger, which
        // numbers the modules it announced itself; legacy code needs the
        // line in the movie's debug information.
        if (!movie || (!record && !movie->isTX3()))
            continue;
        bool taken = record && record->lines.count(word) != 0;
        taken = (movie->setBreakpoint(int32_t(word)) && movie->isTX3()) || taken;
        if (taken) {
            if (record)
                record->breakpoints.insert(word);
            return true;
        }
    }
    return false;
}

void PlayerDebugger::clearBreakpoint(uint32_t module, uint32_t line)
{
    const uint32_t word = debugregistry::narrowWord(module, line);
    for (const auto& [key, record] : m_movies) {
        record->breakpoints.erase(word);
        if (ScriptPlayer* movie = record->movie())
            movie->clearBreakpoint(int32_t(word));
    }
}

void PlayerDebugger::clearAllBreakpoints()
{
    for (const auto& [key, record] : m_movies) {
        record->breakpoints.clear();
        if (ScriptPlayer* movie = record->movie())
            movie->clearAllBreakpoints();
    }
}

// --- Inspection -------------------------------------------------------------------------

void PlayerDebugger::dumpValue(uint64_t object, const std::string& name, uint32_t flags)
{
    const bool wasEvaluating = m_evaluating;
    m_evaluating = true;
    DebuggerMessage reply(kMessageValues);
    if (m_vm) {
        m_vm->describeValue(reply, object, name, flags);
    } else if (m_player) {
        const ScriptAtom member = m_player->internString(name.c_str());
        if (object != 0) {
            const auto found = m_reported.find(object);
            LegacyScriptObject* owner = found == m_reported.end() ? nullptr : found->second.object;
            if (owner)
                if (LegacyMemberRecord* record = owner->findMember(member)) {
                    const ScriptAtom value = record->value.resolved();
                    appendVariable(reply, object, member, record->getAttributes(), &value);
                }
        } else if (ScriptPlayer* timeline = m_player->rootMovie()) {
            if (LegacyScriptObject* root = m_player->clipObject(timeline)) {
                ScriptAtom value;
                if (m_player->getVariable(root, member, &value, nullptr, 0))
                    appendVariable(reply, 0, member, 0, &value);
            }
        }
    }
    m_evaluating = wasEvaluating;
    send(reply);
}

void PlayerDebugger::dumpFrame(int32_t depth)
{
    DebuggerMessage reply(kMessageFrame);
    if (m_vm) {
        m_vm->describeFrame(reply, depth);
    } else {
        // No legacy bytecode runs in this player, so its legacy call stack
        // holds no frame to describe.
        reply.appendUInt32(debugregistry::kMissing);
    }
    send(reply);
}

void PlayerDebugger::dumpConstantPool(uint16_t index)
{
    // No movie of this player keeps a legacy constant pool.
    DebuggerMessage reply(kMessageConstantPool);
    reply.appendUInt16(index);
    reply.appendUInt32(0);
    send(reply);
}

void PlayerDebugger::describeFunctions(uint32_t script, int32_t /*line*/)
{
    // Script identifiers name legacy scripts of a movie's debug records,
    // which no movie of this player carries.
    DebuggerMessage reply(kMessageFunctions);
    reply.appendUInt32(script);
    reply.appendUInt32(0);
    send(reply);
}

void PlayerDebugger::setWatch(
    uint64_t object, const std::string& name, uint16_t kind, uint16_t tag, bool narrow)
{
    uint16_t status = 0, oldKind = 0, oldTag = 0;
    if (m_vm) {
        const bool done
            = kind != 0 ? m_vm->setWatch(object, name, kind, tag) : m_vm->clearWatch(object, name);
        status = done ? 1 : 0;
    } else if (m_player) {
        LegacyScriptObject* owner = nullptr;
        if (narrow) {
            // A 16-bit identifier names the one reported object whose
            // identifier ends in those bits; when two do, it names none.
            for (const auto& [id, reported] : m_reported)
                if ((id & 0xFFFF) == object && reported.object) {
                    if (owner) {
                        owner = nullptr;
                        break;
                    }
                    owner = reported.object;
                }
        } else if (const auto found = m_reported.find(object); found != m_reported.end()) {
            owner = found->second.object;
        }
        LegacyMemberRecord* record
            = owner ? owner->findMember(m_player->internString(name.c_str())) : nullptr;
        if (record) {
            oldKind = record->debuggerWord1;
            oldTag = record->debuggerWord2;
            record->debuggerWord1 = kind;
            record->debuggerWord2 = tag;
            status = 1;
            if (kind != 0)
                m_watched.insert(name);
            else
                m_watched.erase(name);
        }
    }
    DebuggerMessage reply(narrow ? kMessageWatchNarrow : kMessageWatch);
    reply.appendUInt16(status);
    reply.appendUInt16(oldKind);
    reply.appendUInt16(oldTag);
    reply.appendUInt16(status ? kind : 0);
    reply.appendUInt16(status ? tag : 0);
    if (narrow)
        reply.appendUInt16(uint16_t(object));
    else
        reply.appendUInt64(object);
    reply.appendString(name.c_str());
    send(reply);
}

bool PlayerDebugger::findWatch(LegacyScriptObject* object, ScriptAtom name, uint16_t& kind, uint16_t& tag)
{
    kind = tag = 0;
    if (!object || !m_player)
        return false;
    char* text = m_player->valueToNewCString(name);
    const bool watched = text && m_watched.count(text) != 0;
    VHgc::systemFree(text);
    if (!watched)
        return false;
    LegacyMemberRecord* record = object->findMember(name);
    if (!record)
        return false;
    kind = record->debuggerWord1;
    tag = record->debuggerWord2;
    return true;
}

bool PlayerDebugger::dispatchRegistryCommand(uint32_t code, DebuggerCommandReader& reader)
{
    switch (code) {
    case kCommandSetBreakpoint: {
        const uint32_t word = readLocation(reader);
        if (setBreakpoint(word & 0xFFFF, word >> 16)) {
            DebuggerMessage reply(kMessageBreakpoints);
            reply.appendUInt32(1);
            writeLocation(reply, word);
            send(reply);
        } else if (m_notifyOnFailure) {
            DebuggerMessage reply(kMessageBreakpoints);
            reply.appendUInt32(0);
            send(reply);
        }
        return true;
    }
    case kCommandClearBreakpoint: {
        const uint32_t word = readLocation(reader);
        clearBreakpoint(word & 0xFFFF, word >> 16);
        return true;
    }
    case kCommandClearAllBreakpoints:
        clearAllBreakpoints();
        return true;
    case kCommandSetWatchNarrow:
    case kCommandClearWatchNarrow:
    case kCommandSetWatch:
    case kCommandClearWatch: {
        const bool narrow = code == kCommandSetWatchNarrow || code == kCommandClearWatchNarrow;
        const uint64_t object = narrow ? reader.readUInt16() : reader.readUInt64();
        std::string name;
        reader.readString(name);
        const bool set = code == kCommandSetWatchNarrow || code == kCommandSetWatch;
        const uint16_t kind = set ? reader.readUInt16() : 0;
        const uint16_t tag = set ? reader.readUInt16() : 0;
        setWatch(object, name, kind, tag, narrow);
        return true;
    }
    case kCommandMovieBytes:
        sendMovieBytes(reader.readUInt16());
        return true;
    case kCommandDebugBytes:
        sendDebugBytes(reader.readUInt16());
        return true;
    case kCommandDescribeMovies:
        sendMovieList(reader.readUInt16());
        return true;
    case kCommandConstantPool:
        dumpConstantPool(reader.readUInt16());
        return true;
    case kCommandDescribeFunctions: {
        const uint32_t script = reader.readUInt32();
        describeFunctions(script, int32_t(reader.readUInt32()));
        return true;
    }
    case kCommandNoDataRead:
    case kCommandNoDataWrite: {
        DebuggerMessage reply(kMessageNoData);
        reply.appendUInt16(reader.readUInt16());
        reply.appendUInt16(0);
        reply.appendUInt32(0);
        reply.appendUInt32(0);
        send(reply);
        return true;
    }
    default:
        return false;
    }
}

// --- BitSet -----------------------------------------------------------------------------

BitSet::~BitSet()
{
    if (m_count > kInlineWords)
        delete[] m_array;
    m_array = nullptr;
    m_count = kInlineWords;
}

void BitSet::set(int32_t n)
{
    if (n < 0)
        return;
    const int32_t word = n / 64;
    if (word >= m_count) {
        int32_t count = m_count;
        while (count <= word)
            count *= 2;
        resize(count);
    }
    words()[word] |= uint64_t(1) << (n % 64);
}

bool BitSet::get(int32_t n) const
{
    return n >= 0 && n / 64 < m_count && (words()[n / 64] >> (n % 64) & 1) != 0;
}

void BitSet::resize(int32_t count)
{
    if (count < 0 || count > 536870911)
        VHgc::abortTooLargeAllocation();
    if (count <= kInlineWords) {
        // Small sets live in place.
        if (m_count > kInlineWords) {
            std::memcpy(m_inline, m_array, sizeof m_inline);
            delete[] m_array;
            m_array = nullptr;
        }
        m_count = kInlineWords;
        return;
    }
    uint64_t* grown = new uint64_t[size_t(count)]();
    std::memcpy(grown, words(), sizeof(uint64_t) * size_t(std::min(count, m_count)));
    if (m_count > kInlineWords)
        delete[] m_array;
    m_array = grown;
    m_count = count;
}
