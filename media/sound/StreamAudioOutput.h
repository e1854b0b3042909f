// media/sound/StreamAudioOutput.h
//
// What a stream audio player plays through. Streamed audio does not go
// through the mixer: each StreamAudioPlayer owns one StreamAudioOutput
// that pulls its decoded AudioBufferNodes at the stream's own rate and
// hands every node back (StreamAudioPlayer::bufferPlayed) once played,
// flushed or discarded. The devices themselves are the platform's
// (platform/ios/audio); it registers the factory behind
// selectStreamOutput at start-up.
//
// SpeakerManager: the process's registry of stream audio players, through
// which the microphone code switches every player's output at once.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>
#include <memory>
#include <vector>

class StreamAudioPlayer;

// One decoded frame or block of PCM, interleaved when stereo.
class AudioBufferNode {
public:
    // Null for a negative capacity (the caller reports it as out of memory).
    static std::unique_ptr<AudioBufferNode> create(int32_t capacity, StreamAudioPlayer* owner);
    virtual ~AudioBufferNode() = default;

    StreamAudioPlayer* owner = nullptr;
    bool free = true;
    int32_t capacity = 0;
    int32_t bytes = 0;
    // Media time (ms) at the end of the node's audio.
    int32_t timestamp = 0;
    int32_t duration = 0;
    int32_t reserved = 0;
    std::unique_ptr<uint8_t[]> data;

protected:
    AudioBufferNode() = default;
};

class StreamAudioOutput {
public:
    virtual ~StreamAudioOutput() = default;
    // False when the device cannot play the player's format now.
    virtual bool open() = 0;
    // Stops playing and hands every pending node back.
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isPaused() const = 0;
    virtual void enqueue(AudioBufferNode* node) = 0;
    virtual void bufferCreated(AudioBufferNode*) { }
    virtual void bufferReleased(AudioBufferNode*) { }
    virtual bool usesVoiceProcessing() const { return false; }
    // The ms of the nodes given that the device holds in its own buffers,
    // still to sound: they are not the queue its player keeps short.
    virtual int32_t heldMs() const { return 0; }
};

// The platform's choice of device for a player (the voice-processing one
// while the enhanced microphone is on); none registered gives none, and a
// player without an output drops what it is given.
using StreamOutputFactory = std::unique_ptr<StreamAudioOutput> (*)(StreamAudioPlayer& player);
void setStreamOutputFactory(StreamOutputFactory factory);
std::unique_ptr<StreamAudioOutput> selectStreamOutput(StreamAudioPlayer& player);

class SpeakerManager {
public:
    // The process's one manager.
    static SpeakerManager& instance();

    void registerPlayer(StreamAudioPlayer* player);
    void unregisterPlayer(StreamAudioPlayer* player);
    // Every registered player's stream has ended (true with none).
    bool allStreamsEnded();
    // Before the microphone changes mode: every player disabled, reset
    // with flush and its output destroyed.
    void stopAllOutputs();
    // After: every player given a new output and enabled.
    void recreateAllOutputs();

private:
    PlatformCriticalSection m_lock;
    // Newest first.
    std::vector<StreamAudioPlayer*> m_players;
};
