// player/movie/ScriptThreadExports.cpp: the tags that connect a movie to
// other movies and to the player's tools: ExportAssets, DebugID,
// EnableDebugger2, ScriptLimits and EnableTelemetry, and the movie's export
// table.
//
// Handlers read only inside their tag: an optional field is read when the
// tag still holds it, so a short tag never takes the next tag's bytes.
#include "player/core/CorePlayer.h"
#include "player/core/TelemetrySink.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <cstring>

namespace {

int32_t remaining(const BitReader& r)
{
    return r.end() - r.position();
}

bool isRootMovie(const ScriptThread& thread)
{
    CorePlayer* player = thread.player();
    return player && thread.movie() && thread.movie() == player->rootMovie();
}

} // namespace

// --- The export table ---------------------------------------------------------------------

namespace {

// Import sources may import from each other; a search goes no deeper than
// the imports themselves may nest.
constexpr int kMaxExportSearchDepth = 32;
constexpr int kFirstVersionSearchingSources = 6;

} // namespace

CharacterDefinition* ScriptPlayer::lookupExport(const char* name) const
{
    return lookupExportWithin(name, 0);
}

CharacterDefinition* ScriptPlayer::lookupExportWithin(const char* name, int depth) const
{
    if (!name || depth > kMaxExportSearchDepth)
        return nullptr;
    const auto found = m_exports.find(name);
    if (found != m_exports.end())
        return found->second;
    if (version() >= kFirstVersionSearchingSources)
        for (ScriptPlayer* source : importSources())
            if (source != this)
                if (CharacterDefinition* exported = source->lookupExportWithin(name, depth + 1))
                    return exported;
    const ScriptPlayer* host = parentMovie();
    return host && host != this ? host->lookupExportWithin(name, depth + 1) : nullptr;
}

void ScriptPlayer::exportCharacter(const std::string& name, CharacterDefinition* record)
{
    const auto found = m_exports.find(name);
    if (found != m_exports.end()) {
        // The earlier record keeps no name the table no longer gives it.
        if (found->second != record && found->second->exportName == name)
            found->second->exportName.clear();
        if (!record) {
            m_exports.erase(found);
            return;
        }
        found->second = record;
    } else if (record) {
        m_exports.emplace(name, record);
    }
    if (record)
        record->exportName = name;
}

void ScriptPlayer::setDebugId(const uint8_t* id)
{
    std::memcpy(m_debugId, id, sizeof m_debugId);
}

CharacterDefinition* ScriptThread::findExportedCharacter(const char* name) const
{
    // The movie's own lookup ends with its host movie.
    const ScriptPlayer* owner = movie();
    return owner ? owner->lookupExport(name) : nullptr;
}

// --- Handlers -----------------------------------------------------------------------------

void ThreadTagHandlers::exportAssets(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* owner = thread.movie();
    // TX3 movies export through their classes.
    if (!owner || owner->isTX3())
        return;
    BitReader& r = thread.reader();
    const uint16_t count = r.readU16();
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t id = r.readU16();
        const char* name = r.readString();
        if (!name || r.error() || r.position() > r.end()) {
            r.setError();
            return;
        }
        owner->exportCharacter(name, owner->findCharacter(id));
    }
}

void ThreadTagHandlers::debugID(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* owner = thread.movie();
    BitReader& r = thread.reader();
    uint8_t id[16];
    if (!owner || remaining(r) < int32_t(sizeof id) || r.readBytes(id, sizeof id) != sizeof id)
        return;
    owner->setDebugId(id);
    // The movie's debug identifier may complete what the debugger knows.
    if (CorePlayer* player = thread.player())
        player->debugger().checkDebugInfoComplete();
}

void ThreadTagHandlers::enableDebugger(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    if (!player)
        return;
    // The first tag decides which kind of movie the debugger serves; later
    // tags of the other kind do nothing.
    const int32_t kind = thread.runsTX3() ? 1 : 0;
    if (player->debuggerMode() == 2)
        player->setDebuggerMode(kind);
    else if (player->debuggerMode() != kind)
        return;
    BitReader& r = thread.reader();
    if (remaining(r) >= 2)
        r.skip(2);
    if (CorePlayer::TelemetrySink* telemetry = player->telemetry().telemetrySink())
        telemetry->metric(".qmv.debug", nullptr);
    // The password hash: a movie that carries one asks the debugger
    // session to connect (when the platform debugs remotely).
    const char* password = remaining(r) > 0 ? r.readString() : nullptr;
    PlayerDebugger& session = player->debugger();
    session.setTryConfiguredHost(true);
    session.setPassword(password);
}

void ThreadTagHandlers::scriptLimits(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    if (!player)
        return;
    BitReader& r = thread.reader();
    uint16_t depth = 0;
    uint16_t seconds = 0;
    if (remaining(r) >= 2) {
        depth = r.readU16();
        if (remaining(r) >= 2)
            seconds = r.readU16();
    }
    player->setRecursionLimit(depth);
    player->setScriptTimeLimit(int32_t(seconds) * 1000);
}

void ThreadTagHandlers::enableTelemetry(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    CorePlayer::TelemetrySink* telemetry = player ? player->telemetry().telemetrySink() : nullptr;
    if (!isRootMovie(thread)) {
        if (telemetry)
            telemetry->metric(".tlm.detailedMetrics.error", "EnableTelemetry tag on child QMV was ignored");
        return;
    }
    BitReader& r = thread.reader();
    if (remaining(r) >= 2)
        r.skip(2);
    // No digest asks without a password; a digest is exactly 32 bytes. Any
    // other remainder is a broken tag, which must not pass as one without
    // a password.
    uint8_t hash[32];
    const int32_t rest = remaining(r);
    if (rest != 0 && rest != int32_t(sizeof hash))
        return;
    const bool withHash = rest == int32_t(sizeof hash) && r.readBytes(hash, sizeof hash) == sizeof hash;
    if (rest != 0 && !withHash)
        return;
    if (telemetry)
        telemetry->enableDetailedMetrics(withHash ? hash : nullptr);
}
