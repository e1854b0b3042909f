// player/core/legacy/CorePlayerMovieFactories.cpp: the movies that URL
// streams receive their content in, and the unloading of every level.
#include "legacy/objects/LegacyScriptObject.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/security/PolicyFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/MovieConsumers.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstddef>

namespace {

// The list becomes the movie's sole owner and the caller gets a plain pointer, valid only while
// the entry stays in that list. Growth of the vector moves the owners, not the movies, so pointers
// handed out earlier survive it. The template keeps the derived type, so the factories below
// return their loader without a cast.
template <class Movie>
Movie* keep(std::vector<std::unique_ptr<ScriptPlayer>>& list, std::unique_ptr<Movie> movie)
{
    // Read before the move, which leaves the argument empty.
    Movie* made = movie.get();
    list.push_back(std::move(movie));
    return made;
}

} // namespace

ScriptPlayer* CorePlayer::newDataMovie(VHgc::RCObject* target)
{
    auto movie = std::make_unique<ScriptPlayer>(this);
    movie->setLoadTargetObject(target);
    return keep(m_loadingMovies, std::move(movie));
}

// Gives null for a missing sound or a negative id; -1 is the id closeSoundLoad leaves on a closed
// movie, so it cannot name a running load.
ScriptPlayer* CorePlayer::newSoundLoadMovie(LegacyScriptObject* sound, int32_t loadId, uint32_t flags)
{
    if (!sound || loadId < 0)
        return nullptr;
    // One movie per id: an earlier load under the same id is closed first, so that
    // soundLoadTimeline, which stops at the first match, finds the new one.
    closeSoundLoad(loadId);
    auto movie = std::make_unique<ScriptPlayer>(this);
    // A kSound request gets kLoadSound with the streamed bit masked out, and kStreamedSound puts
    // that bit in. With neither flag the movie's load flags are 0.
    uint32_t loadFlags
        = (flags & URLRequest::kSound) ? ScriptPlayer::kLoadSound & ~ScriptPlayer::kLoadStreamedSound : 0;
    if (flags & URLRequest::kStreamedSound)
        loadFlags |= ScriptPlayer::kLoadStreamedSound;
    movie->setLoadFlags(loadFlags);
    // The Sound's content asked: the MP3's context is found from there, and
    // its version writes the stream's movie.
    if (SecurityContext* requester = sound->getSecurityContextPtr()) {
        movie->setSecurityContext(requester);
        // A requester whose version is 0 or less leaves the movie with the version it was
        // constructed with.
        if (requester->qmvVersion() > 0)
            movie->setVersion(requester->qmvVersion());
    }
    movie->setLegacySoundTarget(sound, loadId);
    // This root node is not attached to m_displayTop, unlike the one newLevelMovie makes.
    SObject* root = SObject::create(m_gc, nullptr);
    movie->setRootNode(root);
    return keep(m_soundLoads, std::move(movie));
}

ScriptPlayer* CorePlayer::soundLoadTimeline(int32_t loadId) const
{
    if (loadId < 0)
        return nullptr;
    for (const std::unique_ptr<ScriptPlayer>& movie : m_soundLoads)
        if (movie->soundLoadId() == loadId)
            return movie.get();
    return nullptr;
}

void CorePlayer::closeSoundLoad(int32_t loadId)
{
    const auto found = std::find_if(m_soundLoads.begin(), m_soundLoads.end(),
        [loadId](const std::unique_ptr<ScriptPlayer>& movie) { return movie->soundLoadId() == loadId; });
    // The id test keeps a negative id from closing a movie that happens to carry the same negative
    // value.
    if (loadId < 0 || found == m_soundLoads.end())
        return;
    // Ownership leaves the list before the movie is stopped, so a nested lookup or close for this
    // id finds nothing, while the movie itself lives on for the calls below.
    std::unique_ptr<ScriptPlayer> movie = std::move(*found);
    m_soundLoads.erase(found);
    movie->stop();
    movie->stopStreamSound();
    processSoundMix().stopMovie(movie.get());
    movie->setLegacySoundTarget(nullptr, -1);
    // Its stream, if still running, hears no more of it.
    forgetStreamConsumer(movie.get());
    // The movie is parked, not destroyed, so pointers to it that callers still hold stay valid
    // after the return.
    m_closedSoundLoads.push_back(std::move(movie));
}

// The movie waits in m_pendingLevels, outside the chain of levels behind the root movie, but its
// visible root node joins the display at once, with the level number as its depth.
ScriptPlayer* CorePlayer::newLevelMovie(int32_t level)
{
    auto movie = std::make_unique<ScriptPlayer>(this);
    movie->setLevelNumber(level);
    movie->setLevelMovie(true);
    SObject* root = SObject::create(m_gc, nullptr);
    root->setFlag(SObject::kVisible, true);
    root->depth = level;
    m_displayTop->appendChild(movie->setRootNode(root));
    return keep(m_pendingLevels, std::move(movie));
}

DebugSymbolsLoader* CorePlayer::newClipBoundMovie(ScriptPlayer* target)
{
    // The session reads the symbols of the movie the loader serves.
    DebugSymbolsLoader::Debugger* reader = target && m_debugger ? &debugger() : nullptr;
    return keep(m_loadingMovies, std::make_unique<DebugSymbolsLoader>(this, target, reader));
}

// True means the load was started, not that the symbols have arrived. The loader that consumes the
// stream is owned by m_loadingMovies; the stream gets a plain pointer to it.
bool CorePlayer::requestDebugSymbols(ScriptPlayer* movie, const std::string& url)
{
    if (!movie || url.empty() || !m_debugger)
        return false;
    auto stream = std::make_unique<URLStream>();
    stream->url = url;
    stream->requestKind = URLStream::kDebugSymbols;
    stream->version = currentQMVVersion();
    stream->consumer = newClipBoundMovie(movie);
    // The session waits for the movie until its symbols are in (or their
    // load failed): the loader ends the wait at its completion.
    debugger().addWaitingMovie(movie);
    // The wait is registered before this point, so a load that ends while it is being started can
    // still end it.
    URLStream* opened = openURLStream(std::move(stream));
    if (opened && startOwnURLStream(opened, false))
        return true;
    // Reached when the stream did not open or did not start. No completion will end the wait then,
    // so it is taken back here.
    debugger().removeWaitingMovie(movie);
    return false;
}

ProgressiveVideoLoader* CorePlayer::newVariableMovie(VHgc::RCObject* target)
{
    const ProgressiveVideoLoader::SinkFactory factory = ProgressiveVideoLoader::sinkFactory();
    // Without a registered factory or a target the loader is still made, with a null sink.
    std::unique_ptr<ProgressiveVideoLoader::Sink> sink = factory && target ? factory(target) : nullptr;
    return keep(m_loadingMovies, std::make_unique<ProgressiveVideoLoader>(this, std::move(sink)));
}

ResponseSink* CorePlayer::newFlaggedMovie(uint8_t mode)
{
    return keep(m_loadingMovies, std::make_unique<ResponseSink>(this, mode));
}

PolicyFileLoader* CorePlayer::newSelfMovie()
{
    return keep(m_loadingMovies,
        std::make_unique<PolicyFileLoader>(this,
            [this](const std::string& loadUrl, const std::string& url, bool success,
                const std::string& headers, const char* text) {
                // The manager is looked up when the load completes, and the result is dropped if
                // it is gone by then. The last two arguments change places: the callback receives
                // headers before text, the manager takes text before headers.
                if (m_policyFiles)
                    m_policyFiles->onPolicyFileLoaded(loadUrl, url, success, text, headers);
            }));
}

// Without a root movie nothing is released, not even the pending and loading lists. The sound
// loads are not touched here in either case.
void CorePlayer::releaseMovies()
{
    if (!m_rootMovie)
        return;
    // The levels behind the root movie go, unloaded first when they had
    // content.
    while (std::unique_ptr<ScriptPlayer> level = m_rootMovie->takeNextLevel()) {
        // The rest of the chain is hooked back to the root before this level is reset. With root,
        // 1, 2: level 1 is taken, the root then points to 2, and level 1 is destroyed at the end
        // of the pass.
        m_rootMovie->setNextLevel(level->takeNextLevel());
        if (level->hasContent())
            level->reset();
    }
    if (m_rootMovie->hasContent()) {
        m_rootMovie->reset();
        if (!m_closing && !m_shutDown) {
            // A fresh root movie on a fresh level-0 node.
            m_rootMovie.reset();
            // The old movie is already destroyed here; a plain assignment would have built the new
            // one while the old one still existed.
            m_rootMovie = std::make_unique<ScriptPlayer>(this);
            m_rootMovie->setDisplayList(mainDisplayList());
            SObject* levelRoot = SObject::create(m_gc, nullptr);
            levelRoot->setFlag(SObject::kVisible, true);
            m_displayTop->appendChild(m_rootMovie->setRootNode(levelRoot));
        }
    }
    for (const std::unique_ptr<ScriptPlayer>& pending : m_pendingLevels)
        if (pending->hasContent())
            pending->reset();
    m_pendingLevels.clear();
    m_loadingMovies.clear();
}

// A handle is stored instead of the pointer because the movie may be destroyed before
// notifyLoadedMovies reaches it.
void CorePlayer::queueLoadedMovie(ScriptPlayer* movie)
{
    if (movie)
        m_loadedMovies.push_back(std::make_unique<ThreadHandleRef>(movie));
}

void CorePlayer::notifyLoadedMovies()
{
    // A listener may queue more or unload movies: the list is walked by
    // index and each entry's handle tells whether its movie still exists.
    for (size_t i = 0; i < m_loadedMovies.size();) {
        ThreadHandleRef& handle = *m_loadedMovies[i];
        if (handle.died()) {
            // The index stays, since the next entry slides into this place.
            m_loadedMovies.erase(m_loadedMovies.begin() + std::ptrdiff_t(i));
            continue;
        }
        auto* movie = static_cast<ScriptPlayer*>(handle.thread());
        // Entries that cannot be notified now stay queued for a later call, until their movie
        // dies.
        if (!movie->hasLoaderRecord() || movie->loadNotified() || movie->loadStateWaiting()) {
            ++i;
            continue;
        }
        VHgc::TelemetrySpan span(m_gc->telemetry(), ".player.load");
        // The entry leaves the queue before script runs, so a listener that queues more movies
        // cannot disturb it; the local owner keeps the handle alive meanwhile.
        const std::unique_ptr<ThreadHandleRef> held = std::move(m_loadedMovies[i]);
        m_loadedMovies.erase(m_loadedMovies.begin() + std::ptrdiff_t(i));
        LegacyScriptObject* target = nullptr;
        if (!movie->loaderTargetPath().empty() && m_rootMovie)
            target = findTarget(m_rootMovie->rootObject(), movie->loaderTargetPath().c_str());
        // An empty path, or one that leads nowhere, falls back to the movie's own clip object.
        if (!target)
            target = clipObject(static_cast<ScriptThread*>(movie));
        // Set before the listener is called, so a nested pass does not notify the same movie
        // twice.
        movie->setLoadNotified(true);
        if (auto* listener = static_cast<LegacyScriptObject*>(movie->loaderListener())) {
            const ScriptAtom argument = target ? ScriptAtom::object(target) : ScriptAtom::undefined();
            callMethodByName(listener, "onLoadInit", &argument, 1, false);
        }
    }
}
