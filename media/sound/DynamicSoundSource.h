// media/sound/DynamicSoundSource.h
//
// DynamicSoundSource: the decoder of a sound whose samples script supplies
// ("sampleData" events, codec 16). The main thread appends each delivery of
// float pairs to a ring of 44.1 kHz 16-bit stereo frames; the mixer reads
// the ring on the audio thread. The ring's own lock guards it, so a
// delivery never waits for a whole buffer to be mixed.
//
// Invariants:
//  1. Every field below the lock is read and written under it.
//  2. capacity is kCapacityUnset until the first delivery, then at most
//     kRingFrames, and only grows.
//  3. Once ended, nothing more is appended; what is buffered still plays.
#pragma once

#include "media/sound/SoundDecoder.h"
#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>
#include <memory>

class DynamicSoundSource final : public SoundDecoder {
public:
    static constexpr int32_t kRingFrames = 44100;
    static constexpr int32_t kCapacityUnset = 88200;
    // A delivery of fewer frames than this is the script's last.
    static constexpr int32_t kFullDeliveryFrames = 2048;

    DynamicSoundSource();

    int32_t decode(uint8_t* destination, int32_t count) override;
    int32_t bufferedSamples() const override;
    void reset(SoundDefinition*) override { restart(false); }
    // Counts from 0 again with what is buffered as backlog; clearEnded
    // also takes back an end.
    void restart(bool clearEnded);

    // One delivery: bytes of float pairs (left, right; little-endian or
    // not), whole frames only. The mixer's buffer frames x buffer count
    // set the least the ring is filled to.
    void append(const uint8_t* bytes, uint32_t length, bool littleEndian, int32_t mixerFrames);
    // Whether script should be asked for more: fewer frames buffered than
    // capacity less the largest delivery.
    bool wantsMore() const;
    // Frames played so far (the "sampleData" event's position).
    double position() const;
    void end();
    bool ended() const;
    // Ended with nothing left to play: the channel completes.
    bool exhausted() const;
    int32_t capacity() const;

private:
    int32_t bufferedLocked() const;

    mutable PlatformCriticalSection m_lock;
    std::unique_ptr<int16_t[]> m_ring;
    int32_t m_write = 0;
    int32_t m_read = 0;
    int32_t m_capacity = kCapacityUnset;
    int64_t m_totalRead = 0;
    int64_t m_backlog = 0;
    int32_t m_largestDelivery = 0;
    bool m_ended = false;
};
