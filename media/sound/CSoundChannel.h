// media/sound/CSoundChannel.h
//
// CSoundChannel: one playing sound, whatever started it (a timeline's
// StartSound tag or stream, a button, a script sound). It is counted: the
// mixer's list holds one reference while the channel is listed, and the
// starter may hold its own. What it plays and for whom are held as opaque
// pointers, since the sound code sits below the player and movie code that
// define them; the player answers questions about them through the hooks
// of SoundMixHooks.h.
//
// Invariants:
//  1. mixer is non-null exactly while the channel is in that mixer's list.
//  2. A channel marked stopRequested is skipped by mixing and unlinked by
//     the next purge; completed is set only by a natural end.
//  3. Positions in content units (inPoint, outPoint, envelope points,
//     playedSamples, envelopePosition) are 44k units; position and
//     endPosition count samples at the sound's own rate.
#pragma once

#include "media/sound/PlayoutRateAdjuster.h"
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDefinition.h"
#include "media/sound/SoundXform.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CorePlayer;
class SoundMix;

struct SoundEnvelopePoint {
    uint32_t position44 = 0;
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;
};

struct SoundEnvelope {
    static constexpr int kMostPoints = 8;
    int32_t pointCount = 0;
    SoundEnvelopePoint points[kMostPoints] {};
};

class CSoundChannel {
public:
    // The sync flags of the sound-info record (its flags byte shifted
    // down by 4).
    static constexpr uint8_t kNoMultiple = 0x1;
    static constexpr uint8_t kStop = 0x2;
    static constexpr int32_t kNoOutPoint = 2147483647;
    static constexpr int kBufferSlots = 8;

    explicit CSoundChannel(CorePlayer* player = nullptr, const void* owner = nullptr);
    virtual ~CSoundChannel();
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    // The samples this channel put into output buffer index are credited:
    // that buffer began to sound at time (ms).
    virtual void blockPlayed(int index, int32_t time);

    void addRef() { ++refCount; }
    void release();
    // Marks the channel stopped and purges its mixer.
    void stop();
    // Stream sync: the stream's position in movie frames; 0 outside a mixer.
    int32_t streamPosition() const;
    void setTransform(const SoundXform& xform);
    bool isStreamed() const { return feed != nullptr; }
    // Stream audio with a playout time scaler: decoded frames (16-bit, the
    // sound's layout) through the scaler at the stream's catch-up divisor
    // N (0, 16, 32, 64); up to room frames go to destination (null: none
    // kept), the rest waits in the overflow for drainTimeScaled. Answers
    // the frames placed.
    int32_t timeScale(const int16_t* decoded, int32_t frames, uint8_t* destination, int32_t room, int n);
    // Frames the scaler left over, up to room, into destination (null:
    // dropped); answers the frames taken.
    int32_t drainTimeScaled(uint8_t* destination, int32_t room);

    CorePlayer* player = nullptr;
    SoundMix* mixer = nullptr;
    CSoundChannel* next = nullptr;
    int32_t refCount = 1;
    bool stopRequested = false;
    // Timeline sounds: the ScriptThread whose tag started it, and the one
    // whose display ancestry gives its transform.
    void* startingThread = nullptr;
    void* transformThread = nullptr;
    // The timeline sound's character: it completes only when the character
    // belongs to a movie.
    const void* character = nullptr;
    SoundDefinition* sound = nullptr;
    SoundEnvelope envelope {};
    uint8_t syncFlags = 0;
    int32_t loops = 0;
    int32_t inPoint = 0;
    int32_t outPoint = kNoOutPoint;
    // Streamed channels: asked for more data whenever the channel needs
    // it; false says the stream has no more.
    bool (*feed)(CSoundChannel* channel) = nullptr;
    // The ScriptThread whose stream-sound state feeds it (its stream-ended
    // flag ends the channel), and a stream object's channel's stream.
    void* streamThread = nullptr;
    void* netStream = nullptr;
    // A stream's channel: the stream side's record (its play buffer) and
    // what the mixer calls each time it (re)starts the channel's decoder.
    void* client = nullptr;
    void (*onReset)(CSoundChannel& channel) = nullptr;
    int32_t blockSamples[kBufferSlots] {};
    int32_t playedSamples = 0;
    int32_t lastBlockSamples = 0;
    int32_t lastPlayedTime = 0;
    int32_t startTime = 0;
    int32_t available = 0;
    int32_t seekSamples = 0;
    bool seekPending = false;
    bool padSilence = false;
    bool fadeIn = true;
    bool ended = false;
    int32_t version = 0;
    int32_t starved = 0;
    int32_t envelopePosition = 0;
    int32_t position = 0;
    int32_t endPosition = 0;
    bool prevFrameValid = false;
    uint8_t prevFrame[4] {};
    std::unique_ptr<SoundDecoder> decoder {};
    // NetStream audio: the playout time scaler, the stream's catch-up
    // divisor, and the 8 KB overflow of scaled frames with its read
    // position and the frames left in it.
    std::unique_ptr<PlayoutRateAdjuster> timeScaler {};
    int32_t catchUpDivisor = 0;
    // What the stream's server granted of its sound: 1 granted, 4 not,
    // 0 not told (set on the main thread as the grant arrives).
    static constexpr int32_t kSampleAccessGranted = 1;
    static constexpr int32_t kSampleAccessRefused = 4;
    std::atomic<int32_t> sampleAccess { 0 };
    static constexpr int32_t kOverflowBytes = 8192;
    std::unique_ptr<int16_t[]> overflow {};
    int32_t overflowRead = 0;
    int32_t overflowFrames = 0;
    // The script SoundChannel object to notify, and the legacy sound object
    // to call "onSoundComplete" on with its position tracker (a
    // SoundCounter, read and written only under its lock).
    void* channelObject = nullptr;
    void* legacySound = nullptr;
    void* legacyTracker = nullptr;
    std::unique_ptr<SoundXform> transform {};
    bool waiting = false;
    bool wantPeaks = false;
    int32_t leftPeak = 0;
    int32_t rightPeak = 0;
    bool completed = false;
    // The security context of the starting content, and the one recorded
    // with each mixed block for spectrum capture.
    const void* owner = nullptr;
    const void* captureOwner = nullptr;
};

// A counted reference to a channel: what a starter that keeps its channel
// (a timeline's stream) holds.
class SoundChannelRef {
public:
    SoundChannelRef() = default;
    // Takes over a reference the caller holds (a new channel's first).
    explicit SoundChannelRef(CSoundChannel* adopted)
        : m_channel(adopted)
    {
    }
    ~SoundChannelRef() { reset(); }
    SoundChannelRef(const SoundChannelRef&) = delete;
    SoundChannelRef& operator=(const SoundChannelRef&) = delete;
    SoundChannelRef(SoundChannelRef&& other) noexcept
        : m_channel(other.m_channel)
    {
        other.m_channel = nullptr;
    }
    SoundChannelRef& operator=(SoundChannelRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_channel = other.m_channel;
            other.m_channel = nullptr;
        }
        return *this;
    }
    void reset()
    {
        if (CSoundChannel* channel = m_channel) {
            m_channel = nullptr;
            channel->release();
        }
    }
    CSoundChannel* get() const { return m_channel; }
    CSoundChannel* operator->() const { return m_channel; }
    CSoundChannel& operator*() const { return *m_channel; }
    explicit operator bool() const { return m_channel != nullptr; }

private:
    CSoundChannel* m_channel = nullptr;
};
