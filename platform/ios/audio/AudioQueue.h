// platform/ios/audio/AudioQueue.h
//
// Our output audio queue: a format, a callback, buffers the owner
// allocates and enqueues, played in order by the process's output sink
// (AudioOutputSink: the host's audio device, or a sink on the virtual
// clock). When the sink has played a buffer it hands it back through the
// callback, on a thread that may enter the player (see
// AudioEntryGate.h).
//
// Invariants:
//  1. Buffers are played in the order enqueued; a buffer is in the queue
//     from enqueue until the callback hands it back.
//  2. Statuses are 0 on success and a four-character code otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

constexpr int32_t fourCharCode(const char (&code)[5])
{
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16
        | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

struct AudioStreamFormat {
    double sampleRate = 44100.0;
    int32_t formatId = fourCharCode("lpcm");
    uint32_t formatFlags = 12; // signed integer, packed
    uint32_t bytesPerPacket = 4;
    uint32_t framesPerPacket = 1;
    uint32_t bytesPerFrame = 4;
    uint32_t channelsPerFrame = 2;
    uint32_t bitsPerChannel = 16;
};

struct AudioQueueBuffer {
    std::unique_ptr<uint8_t[]> data;
    int32_t capacity = 0;
    int32_t byteSize = 0;
    // The owner's word (the mixer keeps its buffer index here).
    intptr_t userData = 0;
};

class AudioQueue;
using AudioQueueOutputCallback = void (*)(void* userData, AudioQueue* queue, AudioQueueBuffer* buffer);

// Where queues sound. One per process, registered by the host.
class AudioOutputSink {
public:
    virtual ~AudioOutputSink() = default;
    // A queue starts or stops playing; false when the device cannot.
    virtual bool startQueue(AudioQueue& queue) = 0;
    virtual void stopQueue(AudioQueue& queue) = 0;
    // The sink's clock: when what is queued now will sound.
    virtual int32_t nowMs() const = 0;
    // How far behind the clock what it plays now is: a sink that plays a
    // span once the clock has passed it is behind while it does.
    virtual int32_t behindMs() const { return 0; }
};
void setAudioOutputSink(AudioOutputSink* sink);
AudioOutputSink* audioOutputSink();

class AudioQueue {
public:
    static constexpr int32_t kNoDevice = fourCharCode("nodv");
    static constexpr int32_t kBadFormat = fourCharCode("fmt?");
    static constexpr int32_t kCannotStart = fourCharCode("strt");

    // Linear PCM of 8 or 16 bits, one or two channels: the mixer's 44.1 kHz
    // 16-bit stereo, or a stream's own rate and layout.
    static int32_t newOutput(
        const AudioStreamFormat& format, AudioQueueOutputCallback callback, void* userData, AudioQueue** out);
    // Stops (immediately) and deletes the queue with its buffers.
    static void dispose(AudioQueue* queue);

    int32_t allocateBuffer(int32_t capacity, AudioQueueBuffer** out);
    int32_t start();
    void stop();
    bool isRunning() const { return m_running; }
    // Queues buffer behind the others; startMs is when it will sound.
    int32_t enqueue(AudioQueueBuffer* buffer, int32_t* startMs);
    float volume() const { return m_volume; }
    const AudioStreamFormat& format() const { return m_format; }
    // The mixer's layout, the one the sinks play so far.
    bool isMixerFormat() const;
    void setVolume(float volume) { m_volume = volume; }

    // --- For the sink -----------------------------------------------------------------
    // Copies up to bytes queued bytes into out; buffers played through are
    // appended to done, for handBack. Answers the bytes copied.
    size_t read(uint8_t* out, size_t bytes, std::vector<AudioQueueBuffer*>& done);
    // The callback for a played buffer.
    void handBack(AudioQueueBuffer* buffer);
    size_t queuedBytes() const;
    // The bytes left of the buffer playing now (0 with none queued).
    size_t headBytes() const;

private:
    AudioQueue() = default;
    struct Queued {
        AudioQueueBuffer* buffer;
        int32_t consumed;
    };
    AudioStreamFormat m_format;
    AudioQueueOutputCallback m_callback = nullptr;
    void* m_userData = nullptr;
    std::vector<std::unique_ptr<AudioQueueBuffer>> m_buffers;
    mutable std::mutex m_lock;
    std::deque<Queued> m_queued;
    // Set on the thread that starts or stops the queue (a stream's feeder),
    // read by the sink as it mixes.
    std::atomic<bool> m_running { false };
    float m_volume = 1.0f;
};
