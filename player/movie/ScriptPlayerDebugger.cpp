// player/movie/ScriptPlayerDebugger.cpp: a legacy movie's debugger tables
// (lines and their code offsets, breakpoints, the stepping depth) and the
// stop decision the legacy interpreter asks for at each instruction; a TX3
// movie's breakpoints go to the VM's debugger, the movie keeping their keys.
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/movie/BitReader.h"
#include "player/movie/MovieDebugTables.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/StreamReader.h"
#include "player/movie/TagCodes.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/TvmCore.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kReasonBreakpoint = 1;
constexpr int32_t kReasonStep = 5;

bool isUnset(const uint8_t* id)
{
    for (size_t i = 0; i < 16; ++i)
        if (id[i])
            return false;
    return true;
}

// TX3 code stops in the VM's own debugger, which numbers the source files
// as its host does: the key's file index is that number.
tvmplus::Debugger* vmDebugger(CorePlayer* player)
{
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
    return core ? core->debugger() : nullptr;
}

int32_t fileOfKey(int32_t key)
{
    return int32_t(uint32_t(key) & 0xFFFF);
}

int32_t lineOfKey(int32_t key)
{
    return int32_t(uint32_t(key) >> 16);
}

} // namespace

ScriptPlayer::DebugTables& ScriptPlayer::debugTables()
{
    if (!m_debugTables)
        m_debugTables = std::make_unique<DebugTables>();
    return *m_debugTables;
}

void ScriptPlayer::addLineOffset(int32_t file, int32_t line, int32_t offset)
{
    DebugTables& t = debugTables();
    const int32_t key = lineKey(file, line);
    t.lineOffsets[key].insert(offset);
    t.offsetLines[offset] = key;
}

int32_t ScriptPlayer::lineForOffset(int32_t offset, bool nearest) const
{
    if (!m_debugTables)
        return -1;
    const std::map<int32_t, int32_t>& lines = m_debugTables->offsetLines;
    if (!nearest) {
        const auto found = lines.find(offset);
        return found == lines.end() ? -1 : found->second;
    }
    auto after = lines.upper_bound(offset);
    if (after == lines.begin())
        return -1;
    return std::prev(after)->second;
}

bool ScriptPlayer::setBreakpoint(int32_t key)
{
    if (isTX3()) {
        // The keys the VM took are kept, so that clearing them all reaches
        // the VM's source files too.
        tvmplus::Debugger* vm = vmDebugger(player());
        if (!vm || !vm->setBreakpoint(fileOfKey(key), lineOfKey(key)))
            return false;
        debugTables().breakpointLines.insert(key);
        return true;
    }
    DebugTables& t = debugTables();
    const auto line = t.lineOffsets.find(key);
    if (line == t.lineOffsets.end() || line->second.empty())
        return false;
    t.breakpointOffsets.insert(line->second.begin(), line->second.end());
    t.breakpointLines.insert(key);
    return true;
}

bool ScriptPlayer::clearBreakpoint(int32_t key)
{
    if (isTX3()) {
        if (m_debugTables)
            m_debugTables->breakpointLines.erase(key);
        tvmplus::Debugger* vm = vmDebugger(player());
        return vm && vm->clearBreakpoint(fileOfKey(key), lineOfKey(key));
    }
    if (!m_debugTables)
        return false;
    DebugTables& t = *m_debugTables;
    const auto line = t.lineOffsets.find(key);
    if (line == t.lineOffsets.end() || !t.breakpointLines.erase(key))
        return false;
    for (int32_t offset : line->second)
        t.breakpointOffsets.erase(offset);
    return true;
}

void ScriptPlayer::clearAllBreakpoints()
{
    if (!m_debugTables)
        return;
    if (isTX3())
        if (tvmplus::Debugger* vm = vmDebugger(player()))
            for (const int32_t key : m_debugTables->breakpointLines)
                vm->clearBreakpoint(fileOfKey(key), lineOfKey(key));
    m_debugTables->breakpointOffsets.clear();
    m_debugTables->breakpointLines.clear();
}

std::vector<int32_t> ScriptPlayer::listBreakpoints() const
{
    if (!m_debugTables)
        return {};
    return { m_debugTables->breakpointLines.begin(), m_debugTables->breakpointLines.end() };
}

void ScriptPlayer::setStepMode(int32_t mode)
{
    DebugTables& t = debugTables();
    switch (mode) {
    case 1: // out: one frame up, never above the outermost frame
        if (t.stepDepth > 1)
            --t.stepDepth;
        break;
    case 2: // in: from not stepping to the outermost frame
        if (t.stepDepth == 0)
            t.stepDepth = 1;
        break;
    case 4:
        t.stepDepth = t.previousStepDepth;
        break;
    default:
        t.stepDepth = 0;
        break;
    }
    t.stopReason = 0;
}

int32_t ScriptPlayer::stepDepth() const
{
    return m_debugTables ? m_debugTables->stepDepth : 0;
}

int32_t ScriptPlayer::stopReason() const
{
    return m_debugTables ? m_debugTables->stopReason : 0;
}

bool ScriptPlayer::checkStop(int32_t offset, int32_t depth)
{
    // 1. A debugger that serves TX3 content never stops legacy code.
    CorePlayer* owner = player();
    if (owner && owner->debuggerMode() == 1)
        return false;
    if (!m_debugTables)
        return false;
    DebugTables& t = *m_debugTables;
    // 2. Stop at a breakpoint, or where a step in progress reaches the start of a line.
    if (t.breakpointOffsets.count(offset)) {
        t.stopReason = kReasonBreakpoint;
    } else if (t.stepDepth <= 0) {
        // Without a step in progress only a suspend request of the
        // connection (the host's stop command) stops.
        PlayerDebugger* session = owner ? &owner->debugger() : nullptr;
        if (!session || !session->isHaltPending() || !session->isSessionActive())
            return false;
        session->setHaltPending(false);
    } else {
        if (depth > t.stepDepth)
            return false;
        const int32_t exact = lineForOffset(offset, false);
        if (exact == -1 || exact != lineForOffset(offset, true))
            return false;
        t.stopReason = kReasonStep;
    }
    // 3. The stack report to the connection: the stopped line (legacy
    // frames carry no source of their own here, so it is the one frame).
    t.previousStepDepth = t.stepDepth;
    t.stepDepth = depth;
    if (owner && owner->debugger().isSessionActive()) {
        // A stop at no known line (a break on an event, which has no code
        // offset) names none.
        const int32_t key = lineForOffset(offset, true);
        owner->debugger().reportHalt({ { key >= 0 ? uint32_t(fileOfKey(key)) : 0u,
            key >= 0 ? uint32_t(lineOfKey(key)) : 0u, 0, std::string() } });
    }
    return true;
}

void ScriptPlayer::setSymbolFileId(const uint8_t* id)
{
    std::memcpy(debugTables().symbolFileId, id, 16);
}

bool ScriptPlayer::symbolFileMatches() const
{
    if (!m_debugTables || isUnset(m_debugTables->symbolFileId) || isUnset(m_debugId))
        return true;
    return std::memcmp(m_debugTables->symbolFileId, m_debugId, 16) == 0;
}

// --- The debugger-tag scan ---------------------------------------------------------

std::string ScriptPlayer::symbolURLFor(const std::string& movieURL)
{
    if (movieURL.empty() || movieURL.rfind("res://RESOURCE_ID_", 0) == 0)
        return std::string();
    const size_t query = std::min(movieURL.find('?'), movieURL.size());
    std::string path = movieURL.substr(0, query);
    constexpr std::string_view kMovie = ".qmv";
    if (path.size() > kMovie.size() && path.ends_with(kMovie))
        path.back() = 'd';
    else
        path += ".qmd";
    return path + movieURL.substr(query);
}

void ScriptPlayer::scanDebuggerTags()
{
    constexpr int32_t kDebugIdTag = 63;
    constexpr int32_t kEnableDebuggerTag = 64;
    BitReader r;
    r.attach(reader().buffer(), m_debugScanOffset, m_declaredLength);
    for (;;) {
        const int32_t code = r.readTagHeader(limit());
        // The rest of the frame has not arrived: the next delivery goes on.
        if (code == StreamReader::kTagIncomplete)
            return;
        if (code < 0) {
            m_debugScanDone = true;
            abortPlayer();
            return;
        }
        m_debugScanOffset = r.end();
        r.setPosition(r.end());
        if (code == kTagShowFrame) {
            m_debugScanDone = true;
            return;
        }
        if (code == kDebugIdTag || code == kEnableDebuggerTag)
            break;
    }
    m_debugScanDone = true;
    CorePlayer* owner = player();
    if (!owner)
        return;
    // The first movie decides which kind the debugger serves.
    const int32_t kind = isTX3() ? 1 : 0;
    if (owner->debuggerMode() == 2)
        owner->setDebuggerMode(kind);
    if (owner->debuggerMode() != kind)
        return;
    const std::string symbols = symbolURLFor(m_url);
    if (!symbols.empty())
        owner->movieFactories().requestDebugSymbols(this, symbols);
}
