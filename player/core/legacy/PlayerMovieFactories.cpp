// player/core/legacy/PlayerMovieFactories.cpp: the movies that URL streams
// receive their content in, and the unloading of every level.
#include "player/core/legacy/PlayerMovieFactories.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/security/PolicyFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/MovieConsumers.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstddef>

namespace {

// Makes the movies that stream content is delivered into and keeps each in an owning list, handing
// the caller a bare pointer. Sound loads are found by id and move to a second list when closed.
// releaseMovies unloads the level chain and drops the loader and pending level movies with it.
// Movies queued as loaded are held through handles until notifyLoadedMovies finds them ready and
// calls their listeners.
template <class Movie>
Movie* keep(std::vector<std::unique_ptr<ScriptPlayer>>& list, std::unique_ptr<Movie> movie)
{
    // Taken before the move empties the unique_ptr, and in the concrete type that the list's
    // element type loses.
    Movie* made = movie.get();
    list.push_back(std::move(movie));
    return made;
}

} // namespace

PlayerMovieFactories::PlayerMovieFactories(CorePlayer& player)
    : m_player(player)
{
}

PlayerMovieFactories::~PlayerMovieFactories() = default;

ScriptPlayer* PlayerMovieFactories::newDataMovie(VHgc::RCObject* target)
{
    auto movie = std::make_unique<ScriptPlayer>(&m_player);
    movie->setLoadTargetObject(target);
    return keep(m_loadingMovies, std::move(movie));
}

ScriptPlayer* PlayerMovieFactories::newSoundLoadMovie(
    LegacyScriptObject* sound, int32_t loadId, uint32_t flags)
{
    if (!sound || loadId < 0)
        return nullptr;
    // A reused id closes the earlier load first, so an id finds at most one open movie.
    closeSoundLoad(loadId);
    auto movie = std::make_unique<ScriptPlayer>(&m_player);
    // The streamed bit is masked out of kLoadSound and comes only from kStreamedSound, so kSound
    // alone does not mark the load as streamed.
    uint32_t loadFlags
        = (flags & URLRequest::kSound) ? ScriptPlayer::kLoadSound & ~ScriptPlayer::kLoadStreamedSound : 0;
    if (flags & URLRequest::kStreamedSound)
        loadFlags |= ScriptPlayer::kLoadStreamedSound;
    movie->setLoadFlags(loadFlags);
    // The Sound's content asked: the MP3's context is found from there, and
    // its version writes the stream's movie.
    if (SecurityContext* requester = sound->getSecurityContextPtr()) {
        movie->setSecurityContext(requester);
        if (requester->qmvVersion() > 0)
            movie->setVersion(requester->qmvVersion());
    }
    // The id stored here is the one soundLoadTimeline and closeSoundLoad compare.
    movie->setLegacySoundTarget(sound, loadId);
    SObject* root = SObject::create(m_player.gc(), nullptr);
    movie->setRootNode(root);
    return keep(m_soundLoads, std::move(movie));
}

ScriptPlayer* PlayerMovieFactories::soundLoadTimeline(int32_t loadId) const
{
    if (loadId < 0)
        return nullptr;
    for (const std::unique_ptr<ScriptPlayer>& movie : m_soundLoads)
        if (movie->soundLoadId() == loadId)
            return movie.get();
    return nullptr;
}

// Ends the open load with this id and parks its movie among the closed ones. An unknown or
// negative id does nothing, so newSoundLoadMovie can call it without looking first.
void PlayerMovieFactories::closeSoundLoad(int32_t loadId)
{
    const auto found = std::find_if(m_soundLoads.begin(), m_soundLoads.end(),
        [loadId](const std::unique_ptr<ScriptPlayer>& movie) { return movie->soundLoadId() == loadId; });
    if (loadId < 0 || found == m_soundLoads.end())
        return;
    // Moved out before the erase, which would otherwise destroy the movie; a lookup by id during
    // the stops below no longer finds it.
    std::unique_ptr<ScriptPlayer> movie = std::move(*found);
    m_soundLoads.erase(found);
    movie->stop();
    movie->stopStreamSound();
    processSoundMix().stopMovie(movie.get());
    movie->setLegacySoundTarget(nullptr, -1);
    // Its stream, if still running, hears no more of it.
    m_player.forgetStreamConsumer(movie.get());
    // The movie is kept, not freed, so pointers that newSoundLoadMovie handed out stay valid while
    // it is in this list.
    m_closedSoundLoads.push_back(std::move(movie));
}

ScriptPlayer* PlayerMovieFactories::newLevelMovie(int32_t level)
{
    auto movie = std::make_unique<ScriptPlayer>(&m_player);
    movie->setLevelNumber(level);
    movie->setLevelMovie(true);
    SObject* root = SObject::create(m_player.gc(), nullptr);
    root->setFlag(SObject::kVisible, true);
    root->depth = level;
    // The root node joins the display tree before any content has arrived, with its depth equal to
    // the level number: level 3 has depth 3.
    m_player.displayTop()->appendChild(movie->setRootNode(root));
    return keep(m_pendingLevels, std::move(movie));
}

DebugSymbolsLoader* PlayerMovieFactories::newClipBoundMovie(ScriptPlayer* target)
{
    // The session reads the symbols of the movie the loader serves.
    DebugSymbolsLoader::Debugger* reader = target && m_player.m_debugger ? &m_player.debugger() : nullptr;
    return keep(m_loadingMovies, std::make_unique<DebugSymbolsLoader>(&m_player, target, reader));
}

bool PlayerMovieFactories::requestDebugSymbols(ScriptPlayer* movie, const std::string& url)
{
    // Without a debugger there is no session to read the symbols, so no stream is made.
    if (!movie || url.empty() || !m_player.m_debugger)
        return false;
    auto stream = std::make_unique<URLStream>();
    stream->url = url;
    stream->requestKind = URLStream::kDebugSymbols;
    stream->version = m_player.currentQMVVersion();
    stream->consumer = newClipBoundMovie(movie);
    // The session waits for the movie until its symbols are in (or their
    // load failed): the loader ends the wait at its completion.
    m_player.debugger().addWaitingMovie(movie);
    URLStream* opened = m_player.openURLStream(std::move(stream));
    if (opened && m_player.startOwnURLStream(opened, false))
        return true;
    // A failed open or start takes the wait back here, or the session could go on waiting for
    // symbols that are not coming.
    m_player.debugger().removeWaitingMovie(movie);
    return false;
}

ProgressiveVideoLoader* PlayerMovieFactories::newVariableMovie(VHgc::RCObject* target)
{
    const ProgressiveVideoLoader::SinkFactory factory = ProgressiveVideoLoader::sinkFactory();
    // Without a factory or a target the sink is null, and the loader is made all the same.
    std::unique_ptr<ProgressiveVideoLoader::Sink> sink = factory && target ? factory(target) : nullptr;
    return keep(m_loadingMovies, std::make_unique<ProgressiveVideoLoader>(&m_player, std::move(sink)));
}

ResponseSink* PlayerMovieFactories::newFlaggedMovie(uint8_t mode)
{
    return keep(m_loadingMovies, std::make_unique<ResponseSink>(&m_player, mode));
}

PolicyFileLoader* PlayerMovieFactories::newSelfMovie()
{
    // The manager is looked up when the load completes, not now; if there is none by then, the
    // result is dropped. It takes the text before the headers, the reverse of the callback's
    // order.
    return keep(m_loadingMovies,
        std::make_unique<PolicyFileLoader>(&m_player,
            [this](const std::string& loadUrl, const std::string& url, bool success,
                const std::string& headers, const char* text) {
                if (PolicyFileManager* files = m_player.policyFiles().policyFileManagerIfAny())
                    files->onPolicyFileLoaded(loadUrl, url, success, text, headers);
            }));
}

// Unloads the levels and the root, leaving an empty root in place unless the player is closing or
// shut down. Without a root movie nothing happens, and the factories' lists are left alone too.
void CorePlayer::releaseMovies()
{
    if (!m_rootMovie)
        return;
    // The levels behind the root movie go, unloaded first when they had
    // content.
    while (std::unique_ptr<ScriptPlayer> level = m_rootMovie->takeNextLevel()) {
        // With root, A, B in the chain, A is taken off and B hung behind the root before A is
        // reset, so the chain is whole while A unloads. A is destroyed at the end of the pass.
        m_rootMovie->setNextLevel(level->takeNextLevel());
        if (level->hasContent())
            level->reset();
    }
    if (m_rootMovie->hasContent()) {
        // The arrow form unloads the movie's content; the dot form below destroys the movie
        // itself, before its successor is built. A root that had no content is kept as it is.
        m_rootMovie->reset();
        if (!m_closing && !m_shutDown) {
            // A fresh root movie on a fresh level-0 node.
            m_rootMovie.reset();
            m_rootMovie = std::make_unique<ScriptPlayer>(this);
            m_rootMovie->setDisplayList(mainDisplayList());
            SObject* levelRoot = SObject::create(m_gc, nullptr);
            levelRoot->setFlag(SObject::kVisible, true);
            m_displayTop->appendChild(m_rootMovie->setRootNode(levelRoot));
        }
    }
    // Pending levels with content are all unloaded before the first is destroyed; the loading
    // movies are destroyed without a reset.
    for (const std::unique_ptr<ScriptPlayer>& pending : m_movieFactories->m_pendingLevels)
        if (pending->hasContent())
            pending->reset();
    m_movieFactories->m_pendingLevels.clear();
    m_movieFactories->m_loadingMovies.clear();
}

// Queues a handle and not the pointer, since the movie may be destroyed before its listener is
// called.
void PlayerMovieFactories::queueLoadedMovie(ScriptPlayer* movie)
{
    if (movie)
        m_loadedMovies.push_back(std::make_unique<ThreadHandleRef>(movie));
}

// With a dead, a waiting and a ready entry queued, the dead one is erased, the waiting one stepped
// over, the ready one erased and its listener called; the waiting one remains.
void PlayerMovieFactories::notifyLoadedMovies()
{
    // A listener may queue more or unload movies: the list is walked by
    // index and each entry's handle tells whether its movie still exists.
    for (size_t i = 0; i < m_loadedMovies.size();) {
        ThreadHandleRef& handle = *m_loadedMovies[i];
        if (handle.died()) {
            // The index stays put, because the next entry has slid into this place.
            m_loadedMovies.erase(m_loadedMovies.begin() + std::ptrdiff_t(i));
            continue;
        }
        auto* movie = static_cast<ScriptPlayer*>(handle.thread());
        // Entries skipped here stay queued, and a later call checks them again.
        if (!movie->hasLoaderRecord() || movie->loadNotified() || movie->loadStateWaiting()) {
            ++i;
            continue;
        }
        VHgc::TelemetrySpan span(m_player.gc()->telemetry(), ".player.load");
        // The handle is moved out and its entry erased before script runs, since a listener that
        // queues a movie changes the vector.
        const std::unique_ptr<ThreadHandleRef> held = std::move(m_loadedMovies[i]);
        m_loadedMovies.erase(m_loadedMovies.begin() + std::ptrdiff_t(i));
        LegacyScriptObject* target = nullptr;
        // The target path is resolved only now, from the root movie's object; an empty path or a
        // failed search falls back to the movie's own clip object.
        if (!movie->loaderTargetPath().empty() && m_player.rootMovie())
            target
                = m_player.findTarget(m_player.rootMovie()->rootObject(), movie->loaderTargetPath().c_str());
        if (!target)
            target = m_player.clipObject(static_cast<ScriptThread*>(movie));
        // Set before the listener is called, so another entry for the same movie, met during the
        // call or later, is skipped by the check above.
        movie->setLoadNotified(true);
        if (auto* listener = static_cast<LegacyScriptObject*>(movie->loaderListener())) {
            // With no target at all the listener is still called, with undefined as its argument.
            const ScriptAtom argument = target ? ScriptAtom::object(target) : ScriptAtom::undefined();
            m_player.callMethodByName(listener, "onLoadInit", &argument, 1, false);
        }
    }
}
