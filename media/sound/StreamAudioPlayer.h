// media/sound/StreamAudioPlayer.h
//
// StreamAudioPlayer: plays one stream's audio messages (a stream's audio
// channel, a microphone's loopback) through an output device of its own.
// Each message is decoded on arrival into AudioBufferNodes queued on the
// output, and the queue is kept near the delay that a
// PlayoutDelayEstimator learns from arrival times: a held output waits
// until that much is queued, a queue past 1.2 times it is shortened by
// the rate adjuster, and one at 3000 ms drops whole messages. Voice
// codecs (G.711, Speex, or any codec with useJitterBuffer) go instead
// into an adaptive jitter buffer, from which the output pulls one
// decoded frame at a time; a missing packet is concealed by the decoder,
// five frames at most.
//
// Threads and locks: messages, enabling and disabling come on one thread
// under the message lock, which is held while the player calls its
// output; the output's callbacks, on the audio thread, hold the output's
// lock and take the state lock (bufferPlayed, takeFreeBuffer) and the
// jitter lock (decodeVoiceFrame). So the order is message, device, state,
// jitter, and the player never calls its output under the state lock.
// No C++ exception crosses the jitter buffer's C code.
#pragma once

#include "media/sound/PlayoutDelayEstimator.h"
#include "media/sound/PlayoutRateAdjuster.h"
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDecoderCache.h"
#include "media/sound/SoundDefinition.h"
#include "media/sound/SoundXform.h"
#include "media/sound/StreamAudioOutput.h"
#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
struct JitterBuffer_;

// One audio message of a stream: payload byte 0 is the format byte, the
// rest the codec's data.
struct StreamAudioMessage {
    int32_t timestamp = 0;
    uint32_t streamId = 0;
    std::vector<uint8_t> payload;
};

// What feeds a StreamAudioPlayer (a stream, a microphone's loopback). A
// stream of AAC keeps its last sequence header: a decoder made after the
// header went by (a codec change, a reset) needs it before any frame.
class StreamAudioFeed {
public:
    // The kept AAC sequence header (the message's whole payload, format
    // byte first), or null.
    virtual const std::vector<uint8_t>* aacConfiguration() const { return nullptr; }
    // The kept header went to a new decoder.
    virtual void aacConfigurationApplied() { }

protected:
    ~StreamAudioFeed() = default;
};

class StreamAudioPlayer {
public:
    // A message on stream id 0xFFFFFF carries its transform in its last
    // 20 bytes.
    static constexpr uint32_t kTransformStreamId = 0xFFFFFF;
    // Room a pushed node keeps beyond a frame, for what a time scaler
    // releases late.
    static constexpr int32_t kNodeSlack = 2960;

    // convertVoiceRates: the player configuration's "Convert8kAnd16kAudio".
    StreamAudioPlayer(CorePlayer* player, StreamAudioFeed* source, bool convertVoiceRates = false);
    ~StreamAudioPlayer();
    StreamAudioPlayer(const StreamAudioPlayer&) = delete;
    StreamAudioPlayer& operator=(const StreamAudioPlayer&) = delete;

    // Plays (or drops) one message; answers the ms it decoded (the frame's
    // length for a message that was not decoded here). holder is the
    // timeline thread whose display ancestry transforms the sound when no
    // transform is given.
    int32_t playMessage(
        const StreamAudioMessage& message, void* holder = nullptr, const SoundXform* transform = nullptr);
    // The stream's audio clock (ms of media time).
    int32_t currentTime();
    bool isPlaying();
    bool usesJitterBuffer() const;
    void setUseJitterBuffer(bool use) { m_useJitterBuffer = use; }
    void reset(bool flush);

    // --- For the output device -----------------------------------------------------------
    void bufferPlayed(AudioBufferNode* node);
    // The device began to sound the audio of media time ms, agoMs before
    // now on the player's clock: the played time runs from there.
    void soundReached(int32_t ms, int32_t agoMs = 0);
    AudioBufferNode* takeFreeBuffer(int32_t capacity);
    // Pulls one frame out of the jitter buffer into node; the samples
    // produced, -1 when this player cannot serve a pull.
    int32_t decodeVoiceFrame(AudioBufferNode* node);
    int32_t outputSampleRate() const { return codecSampleRate(); }
    int32_t codecSampleRate() const;
    uint32_t format() const { return m_sound.format; }
    int32_t samplesPerFrame() const { return m_sound.sampleCount; }
    // The owning player's effective content version (voice processing
    // serves content above 20).
    int32_t contentVersion() const;
    // The owning player is going: nothing of it is asked from here on
    // (the clock becomes the host's).
    void forgetPlayer();

    // --- For SpeakerManager --------------------------------------------------------------
    bool ended();
    void disable();
    void replaceOutput(std::unique_ptr<StreamAudioOutput> output);
    void enable();
    StreamAudioOutput* output() const { return m_output.get(); }

    // The delay the player holds (ms), as its estimator learnt it.
    uint32_t delayEstimate();

    // --- Seen by tests and diagnostics ---------------------------------------------------
    int32_t queuedMs();
    bool waiting();
    int32_t dropBudgetMs() const { return m_dropBudgetMs; }
    int jitterStep() const { return m_jitterStep; }
    // The catch-up ratio for a queue of queuedMs against estimate (0: none).
    static int catchUpRatio(int32_t queuedMs, uint32_t estimate);
    PlayoutDelayEstimator& estimator() { return m_estimator; }
    // The clock of arrivals and of the played time: the owning player's
    // (the one a recorded run's sound follows), the host's elapsed time
    // without a player; tests set their own.
    void setClock(int32_t (*clock)()) { m_clock = clock; }
    // Stretches count samples in place to outCount (outCount >= count).
    static void resampleLinear(int16_t* samples, int32_t count, int32_t outCount);

private:
    struct Node;
    int32_t frameSamples(uint8_t formatByte, int32_t payloadLength) const;
    int32_t messageDuration(const StreamAudioMessage& message);
    void setFormat(uint8_t formatByte, int32_t payloadLength);
    // One frame decoded and queued; the samples decoded (ms adds the ms queued).
    int32_t decodeFrame(
        const StreamAudioMessage& message, void* holder, const SoundXform* transform, int32_t& ms);
    void applyTransforms(AudioBufferNode* node, int32_t samples, void* holder, const SoundXform* transform);
    void putVoicePacket(const StreamAudioMessage& message, int32_t dataLength);
    bool transcodeVoiceMessage(const StreamAudioMessage& message, StreamAudioMessage& out);
    void makeJitterBuffer(int step);
    void deleteNodes();
    // The codec's decoder made, an AAC one given the feed's kept header;
    // true when that header was applied.
    bool makeDecoder();
    int32_t now() const;

    CorePlayer* m_player;
    StreamAudioFeed* m_source;
    int32_t (*m_clock)();

    PlatformCriticalSection m_stateLock;
    PlatformCriticalSection m_messageLock;
    PlatformCriticalSection m_jitterLock;

    int32_t m_queuedMs = 0;
    bool m_waiting = true;
    bool m_ended = true;
    bool m_enabled = true;
    PlayoutDelayEstimator m_estimator;
    int32_t m_lastPlayedTimestamp = 0;
    int32_t m_cachedTime = 0;
    int32_t m_lastPlayedClock = 0;
    int32_t m_dropBudgetMs = 0;
    int32_t m_messageTimestamp = 0;

    SoundDefinition m_sound;
    uint8_t m_formatByte = 0x52;
    std::unique_ptr<SoundDecoder> m_decoder;
    std::unique_ptr<PlayoutRateAdjuster> m_rateAdjuster;
    std::vector<std::unique_ptr<AudioBufferNode>> m_nodes;
    std::unique_ptr<StreamAudioOutput> m_output;

    // The jitter-buffer road.
    bool m_useJitterBuffer = false;
    bool m_nativeVoiceRates;
    JitterBuffer_* m_jitter = nullptr;
    int m_jitterStep = 20;
    int32_t m_packetSpan = 40;
    int32_t m_lastPacketTimestamp = 0;
    int32_t m_lastDecodeMs = 0;
    int32_t m_pendingInsertMs = 0;
    int32_t m_insertTimestamp = 0;
    int32_t m_lossCount = 0;
    // What the packet being decoded points at (the decoder reads it).
    std::vector<uint8_t> m_packet;
    SoundDefinition m_packetSound;
    // The voice-rate conversion's own decoders, one per codec family.
    SoundDecoderCache m_transcoders;
    SoundDefinition m_transcoderSound;
    // What a voice message is decoded for while nativeVoiceRates is off.
    std::vector<uint8_t> m_block;
};
