// platform/ios/audio/StreamQueueMix.h
//
// StreamQueueMix: the queues of a stream's own rate and layout (stream
// audio players' outputs, the voice-processing unit) as every output sink
// plays them: mixed into the mixer's frames (44.1 kHz 16-bit stereo), each
// at its own rate, mono to both sides, 8-bit lifted to 16. The headless
// sink and the window's device run this one step over their frames.
//
// Not locked: the sink that owns it guards it. The buffers played through
// are returned, not handed back, so a device thread can keep them for the
// player's thread (a refill enters the player).
#pragma once

#include "platform/ios/audio/AudioQueue.h"

#include <cstdint>
#include <vector>

class StreamQueueMix {
public:
    struct Played {
        AudioQueue* queue;
        AudioQueueBuffer* buffer;
        // The mixer frame of the step at which it finished playing.
        size_t endFrame = 0;
    };

    // Idempotent.
    void add(AudioQueue& queue);
    void remove(AudioQueue& queue);
    bool contains(const AudioQueue* queue) const;
    bool empty() const { return m_streams.empty(); }
    // Some running stream has audio queued.
    bool anyQueued() const;
    // Adds over frames what each running stream plays in their span;
    // buffers played through are appended to played.
    void mixInto(int16_t* frames, size_t count, std::vector<Played>& played);

private:
    struct Stream {
        AudioQueue* queue;
        // The stream's rate times mixer frames not yet a whole stream frame.
        int64_t phase;
    };
    std::vector<Stream> m_streams;
    // A stream's bytes of one step, kept so a step allocates nothing once
    // grown (it may run on a device thread).
    std::vector<uint8_t> m_source;
    std::vector<AudioQueueBuffer*> m_done;
};
