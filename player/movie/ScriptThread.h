// player/movie/ScriptThread.h
//
// ScriptThread: a timeline thread: the frame its timeline is on and its
// place in its player's thread registry. A thread made for a player is in
// that player's registry from construction to destruction; one made without
// a player is in none. This form of the timeline moves its frame number on;
// tags, stream sounds and display nodes belong to the timeline's own code.
//
// A clip's thread also links its display node, the movie it belongs to and
// the clip's legacy script object (a counted reference, made on first
// need). Callers that may unload the thread hold its counted handle
// (getThreadHandle): the handle outlives the thread and then answers null.
//
// The thread reads its tags through its own reader over the movie's bytes:
// limit is how many bytes have arrived, startPosition the first tag's
// offset. A nonzero status (-2 out of memory, -4 unusable data, -5 the
// player aborts) stops the timeline for good.
#pragma once

#include "media/video/SortedIntMap.h"
#include "player/movie/BitReader.h"

#include <cstdint>
#include <memory>

namespace VHgc {
class GCRoot;
}

class CorePlayer;
class LegacyScriptObject;
class SObject;
class ScriptPlayer;

class ScriptThread {
public:
    explicit ScriptThread(CorePlayer* player = nullptr);
    virtual ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    CorePlayer* player() const { return m_player; }
    // The thread's slot in its player's registry; 0 when not registered.
    uint32_t registryIndex() const { return m_registryIndex; }
    void setRegistryIndex(uint32_t index) { m_registryIndex = index; }
    int32_t currentFrame() const { return m_currentFrame; }
    int32_t totalFrames() const { return m_totalFrames; }
    void setTotalFrames(int32_t frames) { m_totalFrames = frames; }

    // Runs the timeline one frame on, unless it is stopped.
    virtual void advanceFrame();
    // A stopped timeline stays on its frame (a clip whose script object is
    // no MovieClip has no timeline of its own to play).
    bool isPlaying() const { return m_playing; }
    void stop() { m_playing = false; }
    void play() { m_playing = true; }

    // The clip's display node, null when it has none.
    SObject* rootObject() const { return m_rootObject; }
    void setRootObject(SObject* node) { m_rootObject = node; }
    // The movie the clip belongs to (a movie belongs to itself).
    virtual ScriptPlayer* movie() const { return m_movie; }
    void setMovie(ScriptPlayer* movie) { m_movie = movie; }
    // The clip's legacy object. The thread holds a counted reference, and a
    // root over the link keeps the object from a sweep while the clip lives.
    LegacyScriptObject* scriptObject() const { return m_scriptObject; }
    void setScriptObject(LegacyScriptObject* object);

    // --- Tag data -----------------------------------------------------------------------
    BitReader& reader() { return m_reader; }
    const BitReader& reader() const { return m_reader; }
    int16_t status() const { return m_status; }
    void setStatus(int16_t status) { m_status = status; }
    int32_t limit() const { return m_limit; }
    void setLimit(int32_t limit) { m_limit = limit; }
    int32_t startPosition() const { return m_startPosition; }
    void setStartPosition(int32_t position) { m_startPosition = position; }
    int32_t wantedFrame() const { return m_wantedFrame; }
    void setWantedFrame(int32_t frame) { m_wantedFrame = frame; }
    int32_t pendingCodePosition() const { return m_pendingCodePosition; }
    // The offsets of the bytecode and SymbolClass tags already handled; made
    // without arrays (most timelines carry no code).
    SortedIntMap& decodedCodeTags() { return m_decodedCodeTags; }
    // The timeline back at its start with no data: frame -1, no frames,
    // status 0, reader at 0 without a block, playing and looping.
    void reset();

    // A counted handle that tells whether the thread still exists.
    struct Handle {
        ScriptThread* thread;
        int32_t count;
    };
    static Handle* getThreadHandle(ScriptThread* thread);
    static void releaseThreadHandle(Handle* handle);

private:
    CorePlayer* m_player;
    uint32_t m_registryIndex = 0;
    int32_t m_currentFrame = 0;
    int32_t m_totalFrames = 1;
    bool m_playing = true;
    SObject* m_rootObject = nullptr;
    ScriptPlayer* m_movie = nullptr;
    LegacyScriptObject* m_scriptObject = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_scriptObjectRoot;
    Handle* m_handle = nullptr;
    BitReader m_reader;
    int16_t m_status = 0;
    int32_t m_limit = 0;
    int32_t m_startPosition = 0;
    int32_t m_wantedFrame = 0;
    int32_t m_pendingCodePosition = -1;
    SortedIntMap m_decodedCodeTags { 0 };
};

// Holds a thread's counted handle for a scope; thread() is null once the
// thread is gone (or when none was given).
class ThreadHandleRef {
public:
    explicit ThreadHandleRef(ScriptThread* thread)
        : m_handle(thread ? ScriptThread::getThreadHandle(thread) : nullptr)
    {
        if (m_handle)
            ++m_handle->count;
    }
    ~ThreadHandleRef() { ScriptThread::releaseThreadHandle(m_handle); }
    ThreadHandleRef(const ThreadHandleRef&) = delete;
    ThreadHandleRef& operator=(const ThreadHandleRef&) = delete;
    bool held() const { return m_handle != nullptr; }
    ScriptThread* thread() const { return m_handle ? m_handle->thread : nullptr; }
    // True when a thread was given and has been destroyed since.
    bool died() const { return m_handle && !m_handle->thread; }

private:
    ScriptThread::Handle* m_handle;
};
