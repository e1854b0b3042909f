// player/display/PlayerThreadRegistry.h
//
// PlayerThreadRegistry: the player's timeline threads in registration order,
// the walks over them, and the threads whose stream sound plays.
//
// Slot 0 is made empty with the registry and never given out, so that a
// thread's stored index 0 always means "not registered": a thread in slot 0
// could never be unregistered and the frame driver would reach it after it
// was freed. The length is kept a second time, mixed with a process cookie.
#pragma once

#include <cstdint>
#include <vector>

class CorePlayer;
class ScriptThread;

class PlayerThreadRegistry {
public:
    PlayerThreadRegistry() = default;
    PlayerThreadRegistry(const PlayerThreadRegistry&) = delete;
    PlayerThreadRegistry& operator=(const PlayerThreadRegistry&) = delete;

    void registerThread(ScriptThread* thread);
    void unregisterThread(ScriptThread* thread);
    // The timeline threads whose stream sound plays; a thread joins when its
    // stream starts and leaves when it stops (ScriptThread::stopStreamSound)
    // or leaves the registry.
    std::vector<ScriptThread*>& streamSoundThreads() { return m_streamSoundThreads; }
    // Every thread of that list stops its stream sound.
    void stopStreamSounds();
    int32_t threadCount() const { return m_threadCount; }
    // One past the last slot (slot 0 included).
    uint32_t threadSlots() const;
    ScriptThread* threadAt(uint32_t slot) const;
    // The frame driver's walk passes an idle thread by without reading it
    // (ScriptThread::idleInWalk): thousands of stopped clips that left the
    // display wait there for the collector. The thread keeps its mark
    // current; the walk sets it again after each advance.
    void markThreadIdle(uint32_t slot, bool idle);
    bool threadMarkedIdle(uint32_t slot) const { return slot < m_threadIdle.size() && m_threadIdle[slot]; }
    // Every mark cleared (a movie's content generation changed, which
    // idleness depends on): the next walk visits every thread again.
    void clearThreadIdleMarks();
    // A walk of the registry: while one is registered the slots stay where
    // they are (threads that end leave empty slots). When the last walk
    // ends, the registry is compacted if more than two tenths of its slots
    // are empty. start is the last slot when the walk began.
    class ThreadWalk {
    public:
        explicit ThreadWalk(CorePlayer* player);
        ~ThreadWalk();
        ThreadWalk(const ThreadWalk&) = delete;
        ThreadWalk& operator=(const ThreadWalk&) = delete;
        uint32_t start() const { return m_start; }

    private:
        PlayerThreadRegistry* m_registry;
        ThreadWalk* m_next;
        uint32_t m_start;
    };

private:
    // The frame driver's walk reads the slots and their idle marks in place.
    friend class CorePlayer;

    void verifyThreadLength() const;
    void compactThreads();
    void compactThreadsAfterWalk();

    // Declared before the registry so that it outlives it.
    std::vector<ScriptThread*> m_streamSoundThreads;
    std::vector<ScriptThread*> m_threads;
    // Beside m_threads, slot by slot: 1 where the thread is idle.
    std::vector<uint8_t> m_threadIdle;
    uint32_t m_threadLengthCheck = 0;
    int32_t m_threadCount = 0;
    // Walks of the registry in progress; it is compacted only outside them.
    int32_t m_threadWalks = 0;
    ThreadWalk* m_threadWalkers = nullptr;
};
