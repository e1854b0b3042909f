// media/sound/SoundMix.h
//
// SoundMix: the process's one mixer. It owns the list of playing channels
// (CSoundChannel) and a ring of up to 8 output buffers; whenever the output
// device hands a buffer back the mixer fills it with the next stretch of
// every channel, mixed (SoundMixBuffer.cpp), and submits it again. This
// base class keeps the list, its admission limits, stopping and purging,
// the buffer cycle and position bookkeeping; a platform subclass supplies
// the device through the protected virtuals (the base has none: opening
// fails, so addChannel refuses).
//
// Invariants:
//  1. Every list change, purge and buffer fill runs under lock().
//  2. A listed channel holds one reference of the list; purge drops it,
//     or hands it to the player's completion list for a channel that ended
//     naturally and has someone to tell.
//  3. playedAt[i] is set only between a buffer's submission and its next
//     fill, when its channels are credited.
#pragma once

#include "media/sound/CSoundChannel.h"
#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>
#include <memory>

class SoundMix {
public:
    static constexpr int kMostBuffers = 8;
    static constexpr int kMostBlocks = 32;
    static constexpr int kMostChannels = 32;
    // Ten seconds of 44.1 kHz output mixed with nothing audible.
    static constexpr int64_t kIdleSamples = 441000;

    struct BufferDescriptor {
        int32_t inUse = 0;
        uint8_t* data = nullptr;
        int32_t size = 0;
        int32_t index = 0;
    };

    SoundMix();
    virtual ~SoundMix();
    SoundMix(const SoundMix&) = delete;
    SoundMix& operator=(const SoundMix&) = delete;

    // Asks the subclass for the output format (defaults: 4 buffers of
    // 4,096 bytes) and clears the list and flags.
    void init();
    // Lists channel (taking a reference of the list); false when it is
    // refused and will never complete.
    bool addChannel(CSoundChannel* channel, int32_t version);
    // Unlinks every channel marked stopRequested.
    void purge();
    void stopAll();
    void stopSound(const SoundDefinition* sound);
    bool isSoundPlaying(const SoundDefinition* sound) const;
    // The channels a timeline started (only those playing sound when it is
    // given), then a purge: a legacy Sound bound to a clip stops its sounds.
    void stopThreadSounds(const void* thread, const SoundDefinition* sound);
    void stopPlayer(CorePlayer* player);
    // Every channel whose sound belongs to movie, then a purge.
    void stopMovie(const void* movie);
    // A loaded movie unloaded: every channel tied to it (its sound is the
    // movie's, its transform timeline is one of the movie's, or its owner
    // is the movie's security context, as a Sound its code made has), then
    // a purge.
    void stopOwnedBy(const void* movie, const void* movieContext);
    // SoundMixer.stopAll: the player's channels whose owner the caller's
    // security context may access, then a purge.
    void stopAccessible(const void* context, CorePlayer* player);
    // Whether some listed channel's owner is out of the caller's reach.
    bool areSoundsInaccessible(const void* context) const;
    // Channels whose transform timeline is thread follow the root timeline
    // instead (none when thread is that root).
    void threadRemoved(void* thread, void* rootThread);
    // Frame driver: starts the player's waiting channels whose sound now
    // has its data; closes an idle device.
    void startWaitingChannels(CorePlayer* player);
    void closeIfIdle();
    void pausePlayer(CorePlayer* player);
    void resumePlayer(CorePlayer* player);
    // Stops everything and frees the buffers (process end).
    void destroy();

    // --- The buffer cycle, for the device (under lock()) -----------------------------
    void fillBuffer(int index, bool silent);
    void markBufferPlayed(int index, int32_t delayMs);
    void primeBuffer(int index);
    void releaseBuffer(int index);
    bool isBufferFree(int index) const;
    // Mixes every channel's next stretch into buffers[index].
    void mixBuffer(int index);

    // The playback mode (0 media, 1 voice, 2 ambient): a change reaches the
    // device.
    void setPlaybackMode(int32_t mode);
    int32_t playbackMode() const { return m_playbackMode; }
    virtual void setUseSpeakerphoneForVoice(bool flag) { m_speakerphoneForVoice = flag; }
    bool useSpeakerphoneForVoice() const { return m_speakerphoneForVoice; }

    PlatformCriticalSection& lock() const { return *m_lock; }
    // The frames captured from the last mixed buffer (512 left, then 512
    // right) and the owners of its blocks, copied under the sound lock;
    // false, copying nothing, while no script sound has ever played.
    bool copyCapture(int16_t (&samples)[2 * 512], const void* (&owners)[kMostBlocks]) const;
    bool running() const { return isRunning(); }
    bool hasOutputBuffers() const { return m_bufferCount > 0; }
    CSoundChannel* firstChannel() const { return m_channels; }
    int channelCount() const;
    int32_t idlePumps() const { return m_idlePumps; }
    int32_t bufferFrames44() const { return m_bufferFrames44; }
    int32_t bufferBytes() const { return m_bufferBytes; }
    int32_t bufferCount() const { return m_bufferCount; }
    uint32_t outputFormat() const { return m_outputFormat; }
    const uint8_t* buffer(int index) const;
    bool purgeNeeded() const { return m_purgeNeeded; }
    // Some stream has played its sound through this mixer: set when a
    // stream's channel is added, or by a stream that is played; cleared
    // only when the mixer is made.
    bool streamedAudio() const { return m_streamedAudio; }
    void noteStreamedAudio() { m_streamedAudio = true; }
    // The millisecond clock of streamed channels.
    virtual int32_t now() const;

protected:
    // --- The device (the platform subclass) -----------------------------------------
    virtual bool mayCloseWhenIdle() { return true; }
    virtual void applyPlaybackMode() { }
    virtual bool open(uint32_t) { return false; }
    virtual bool close(bool) { return true; }
    virtual void getOutputFormat(uint32_t& format, int32_t& bufferCount, int32_t& bufferBytes);
    virtual void shutdown() { }
    virtual bool isRunning() const { return false; }
    virtual void bufferAllocated(BufferDescriptor&) { }
    virtual void prepareBuffer(BufferDescriptor&) { }
    virtual void submitBuffer(BufferDescriptor&) { }

    void startDevice();
    void stopDevice(bool flag);
    // The next of the 32 channel blocks; null when all are taken.
    int16_t* takeBlock();
    void resetBlocksTaken() { m_blocksTaken = 0; }

private:
    friend class CSoundChannel;
    bool prepareChannel(CSoundChannel& channel);
    void allocateBuffers();
    void freeBuffers();
    void markStopped(bool (*match)(const CSoundChannel&, const void*), const void* what);
    // Produces frames of channel into block (null: it advances silently).
    // False when the block is not to be summed: none, or one whose
    // transform leaves it silent.
    bool mixChannel(CSoundChannel& channel, uint8_t* block, int index);
    void mixStreamed(CSoundChannel& channel, uint8_t* block, int32_t frames, int index);
    // unheard: the block is silent and never read, so the decoder may pass
    // its samples (SoundDecoder::pass) rather than decode them.
    void mixScriptSound(CSoundChannel& channel, uint8_t* block, int32_t frames, int index, bool unheard);
    void mixTimelineSound(CSoundChannel& channel, uint8_t* block, int32_t frames, bool unheard);
    void restartLoop(CSoundChannel& channel);
    SoundXform effectiveTransform(const CSoundChannel& channel) const;

    std::unique_ptr<PlatformCriticalSection> m_lock;
    CSoundChannel* m_channels = nullptr;
    int32_t m_idlePumps = 0;
    int32_t m_bufferFrames44 = 0;
    int32_t m_bufferFrames = 0;
    int32_t m_bufferBytes = 0;
    int32_t m_bufferCount = 0;
    int32_t m_configuredBuffers = 0;
    int32_t m_allocatedFrames44 = 0;
    std::unique_ptr<int16_t[]> m_buffers[kMostBuffers];
    BufferDescriptor m_descriptors[kMostBuffers];
    int32_t m_playedAt[kMostBuffers] {};
    bool m_played[kMostBuffers] {};
    int32_t m_blockBytes = 0;
    int32_t m_blocksTaken = 0;
    int32_t m_blockSamples = 0;
    std::unique_ptr<int16_t[]> m_blocks[kMostBlocks];
    const int16_t* m_mixed[kMostBlocks] {};
    int32_t m_sumScratch[1024] {};
    bool m_captureEnabled = false;
    int16_t m_captureSamples[2 * 512] {};
    const void* m_captureOwners[kMostBlocks] {};
    const void* m_blockOwners[kMostBlocks] {};
    bool m_purgeNeeded = false;
    bool m_streamedAudio = false;
    // While a buffer is mixed, purges wait for the frame driver's: a feed
    // may start or stop channels of the list being walked.
    bool m_mixing = false;
    bool m_completionQueued = false;
    uint32_t m_outputFormat = 0;
    int32_t m_playbackMode = 0;
    bool m_speakerphoneForVoice = false;
};
