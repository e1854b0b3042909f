// player/core/legacy/PlayerMovieFactories.h
//
// PlayerMovieFactories: the movies that URL streams receive their content
// in when the load is into no level, owned by the player until their load
// has ended; the hidden timelines of legacy Sound loads; and the
// loaded-movie list of the legacy loaders' "onLoadInit".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VHgc {
class RCObject;
} // namespace VHgc

class CorePlayer;
class DebugSymbolsLoader;
class LegacyScriptObject;
class PolicyFileLoader;
class ProgressiveVideoLoader;
class ResponseSink;
class SObject;
class ScriptPlayer;
class ThreadHandleRef;

class PlayerMovieFactories {
public:
    explicit PlayerMovieFactories(CorePlayer& player);
    ~PlayerMovieFactories();
    PlayerMovieFactories(const PlayerMovieFactories&) = delete;
    PlayerMovieFactories& operator=(const PlayerMovieFactories&) = delete;

    // The movies of loads that are no level, owned by the player until their
    // load has ended: a movie for a load into an object, a level movie
    // still pending, the debug symbols of a movie, progressive video, a
    // reply nobody reads (mode 0 or 1) and a policy file.
    ScriptPlayer* newDataMovie(VHgc::RCObject* target);
    ScriptPlayer* newLevelMovie(int32_t level);
    DebugSymbolsLoader* newClipBoundMovie(ScriptPlayer* target);
    // Loads a movie's debug-symbol file from url into a symbol loader whose
    // reader is the debugger session; the session waits for the movie until
    // the load ends. False when the load could not start.
    bool requestDebugSymbols(ScriptPlayer* movie, const std::string& url);
    // The receiver is the one the stream's layer gives for target.
    ProgressiveVideoLoader* newVariableMovie(VHgc::RCObject* target = nullptr);
    ResponseSink* newFlaggedMovie(uint8_t mode);
    PolicyFileLoader* newSelfMovie();
    // A plain movie that takes clip's place (player/display/CorePlayerDuplicates.cpp):
    // the clip leaves its parent and the movie's root is placed at its
    // depth with its placement fields; null for a clip without a parent.
    ScriptPlayer* newMovieForClip(SObject* clip);
    // The hidden loading timeline of a legacy Sound's URL load: no node of
    // the display shows it (its root has no parent), it plays its sound
    // through its own transform, and it stays after its stream until the
    // Sound loads again or goes. flags are the request's (its sound bits
    // become the movie's load flags).
    ScriptPlayer* newSoundLoadMovie(LegacyScriptObject* sound, int32_t loadId, uint32_t flags);
    // The live loading timeline of a load id, or null.
    ScriptPlayer* soundLoadTimeline(int32_t loadId) const;
    // The timeline stops, its sounds end, it forgets its Sound and leaves;
    // it is deleted at the next frame's request step, so that a timeline
    // closed from its own callback ("onLoad", "onID3") is not freed under it.
    void closeSoundLoad(int32_t loadId);
    const std::vector<std::unique_ptr<ScriptPlayer>>& loadingMovies() const { return m_loadingMovies; }
    const std::vector<std::unique_ptr<ScriptPlayer>>& pendingLevels() const { return m_pendingLevels; }
    // The loaded-movie list: movies whose legacy loader waits for
    // "onLoadInit". The frame step tells each listener once, with the
    // target clip's object (or the movie's own root clip's).
    void queueLoadedMovie(ScriptPlayer* movie);
    void notifyLoadedMovies();

private:
    // The player's own steps empty the lists: the frame step the closed
    // sound loads, the stream hooks a finished load, the unloading of every
    // level and the player's destructor the rest, in their order.
    friend class CorePlayer;

    CorePlayer& m_player;
    std::vector<std::unique_ptr<ScriptPlayer>> m_loadingMovies;
    std::vector<std::unique_ptr<ScriptPlayer>> m_soundLoads;
    std::vector<std::unique_ptr<ScriptPlayer>> m_closedSoundLoads;
    std::vector<std::unique_ptr<ThreadHandleRef>> m_loadedMovies;
    std::vector<std::unique_ptr<ScriptPlayer>> m_pendingLevels;
};
