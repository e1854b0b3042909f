// player/movie/ScriptThread.h
//
// ScriptThread: a timeline thread: the frame its timeline is on and its
// place in its player's thread registry. A thread made for a player is in
// that player's registry from construction to destruction; one made without
// a player is in none. This form of the timeline moves its frame number on;
// tags, stream sounds and display nodes belong to the timeline's own code.
#pragma once

#include <cstdint>

class CorePlayer;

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

    // Runs the timeline one frame on.
    virtual void advanceFrame();

private:
    CorePlayer* m_player;
    uint32_t m_registryIndex = 0;
    int32_t m_currentFrame = 0;
};
