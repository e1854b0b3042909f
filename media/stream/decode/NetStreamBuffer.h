// media/stream/decode/NetStreamBuffer.h
//
// NetStreamBuffer: the play buffer a stream's received or read media
// waits in until the feeder hands it to the decoder. Messages sort into
// four kinds (0 audio, 1 video, 2 data and the rest, 3 type 23), each in
// arrival order; the buffer holds them shared, so a sample made over a
// message keeps it alive after the buffer let go of it.
//
// The intake (push with its drop rules) decides what is kept; the buffer
// measures what it holds, decides when a buffering stream may start and
// when it ran dry, keeps the clock of a stream without sound, collects the
// buffer statuses it later posts through its owner, and keeps the played
// messages in back lists so that a seek or a step inside them is served
// from memory. What it reads of the stream comes through
// PlayBufferOwner; a buffer without owner takes nothing in.
//
// Its lock is the third of the stream's (after decoderLock and the direct
// queue's); every operation takes it, it is recursive.
#pragma once

#include "media/sound/SoundDefinition.h"
#include "media/sound/SoundXform.h"
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/decode/StreamAudioDecoder.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSoundChannel;
class CorePlayer;
class MediaMessageBuffer;
class ThreadEvent;

// What a play buffer reads of its stream, read once per operation.
struct PlayBufferState {
    bool resumeAfterFlush = false;
    bool hasFilePlayer = false;
    // No file player, a buffer time, the server's in-buffer-seek
    // capability and the script's inBufferSeek.
    bool inBufferSeekActive = false;
    bool audioDisabled = false;
    bool timeFrozen = false;
    int32_t frozenTimeMs = -1;
    // Decoding reached the end or found no track.
    bool decodingFinished = false;
    bool paused = false;
    bool zeroBuffer = false;
    bool appendMode = false;
    bool recordedSource = false;
    int32_t lastAudioTaken = 0;
    int32_t lastVideoTaken = 0;
    int32_t audioCodec = 2048;
    int32_t videoCodec = 2048;
    // A step that is still being served (-1: none).
    int32_t stepPosition = -1;
    int32_t contentVersion = 15;
    double timeSeconds = 0;
    uint32_t backBufferTime = 3000;
    uint32_t bufferTimeMax = 0;
};

// What a stream's new sound channel takes from its stream besides its
// PCM.
struct StreamOutputSetup {
    // The stream's sound transform, when it has one.
    const SoundXform* transform = nullptr;
    // What owns the stream's sound: its first audio target, else the root
    // movie.
    const void* soundOwner = nullptr;
    // The stream has a script owner: the mixer notes that streamed audio
    // plays.
    bool scriptOwned = false;
};

// The stream side of a play buffer.
class PlayBufferOwner {
public:
    virtual PlayBufferState playBufferState() = 0;
    virtual int32_t playBufferClock() = 0;
    // The buffer ran dry: the stream raises its buffer time to its next
    // rebuffer value at least.
    virtual void rebufferRaised() = 0;
    // Entering buffering (not at the end): the decoder pauses and the time
    // freezes; without audio the time freezes where it stands.
    virtual void bufferingEntered(bool atEnd, bool noAudio) = 0;
    // A full flush: the stream waits for a resume (notify) with its time
    // frozen.
    virtual void fullyFlushed(bool notify) = 0;
    // An AVC configuration that old content keeps across a flush.
    virtual void takeDecoderConfig(std::shared_ptr<MediaMessageBuffer> message) = 0;
    // A buffer status, level "status".
    virtual void postBufferStatus(const char* code, const std::string& description) = 0;
    // A start or stop about to be posted.
    virtual void recordStartStop(bool start, bool stop) = 0;
    // An in-buffer seek moved the stream time.
    virtual void seekTimeSet(double seconds) = 0;

protected:
    ~PlayBufferOwner() = default;
};

class NetStreamBuffer {
public:
    enum Kind : int { kAudio = 0, kVideo = 1, kOther = 2, kAggregate = 3, kKindCount = 4 };
    static constexpr uint32_t kNothingPending = 0xFFFFFFFF;
    using Message = std::shared_ptr<MediaMessageBuffer>;

    NetStreamBuffer() = default;
    // The sound output goes with the buffer.
    ~NetStreamBuffer() { stopAudioOutput(); }
    NetStreamBuffer(const NetStreamBuffer&) = delete;
    NetStreamBuffer& operator=(const NetStreamBuffer&) = delete;

    static int kindOf(const MediaMessageBuffer& message);
    // Payload classes the buffer and the codec checks share.
    static bool isKeyframe(const MediaMessageBuffer& m);
    static bool isInfoFrame(const MediaMessageBuffer& m);
    static bool isAvcMessage(const MediaMessageBuffer& m);
    static bool isAvcSequenceHeader(const MediaMessageBuffer& m);
    static bool isAvcEndOfSequence(const MediaMessageBuffer& m);
    static bool isAacSequenceHeader(const MediaMessageBuffer& m);
    static int32_t compositionTime(const MediaMessageBuffer& m);
    static int32_t presentationTime(const MediaMessageBuffer& m);
    // The message's whole ZMF0 body names "onMetaData" first.
    static bool isOnMetaData(const MediaMessageBuffer& m);
    static bool containsText(const MediaMessageBuffer& m, const char* text);
    // A copy of header, payload and re-timing marks; none when out of
    // memory.
    static Message copyOf(const MediaMessageBuffer& m);

    void setOwner(PlayBufferOwner* owner) { m_owner = owner; }

    // The intake: a message through the drop rules to its kind's tail,
    // then the start check. force skips the resume filter.
    void push(Message message, bool force);
    void pushData(Message message) { push(std::move(message), false); }
    // The decode path's own append (no drop rules); wakes the feeder.
    void push(Message message);
    MediaMessageBuffer* peek(int kind) const;
    const Message& peekShared(int kind) const;
    MediaMessageBuffer* tail(int kind) const;
    // The first message of kind with a payload, or none.
    MediaMessageBuffer* firstNonEmpty(int kind) const;
    // The message behind the head of kind, or none.
    MediaMessageBuffer* second(int kind) const;
    // The head of kind leaves the buffer (the caller may still hold it).
    void removeHead(int kind);
    Message popHead(int kind);
    // Puts message back at the head of its kind.
    void pushFront(Message message);
    bool hasQueued(int kind) const { return !m_queues[size_t(kind)].empty(); }
    bool hasMedia() const { return hasQueued(kAudio) || hasQueued(kVideo); }
    size_t queuedCount(int kind) const { return m_queues[size_t(kind)].size(); }
    // Every queued message of kind leaves the buffer, oldest first.
    std::vector<Message> takeAll(int kind);
    void clear();

    // Milliseconds queued over the four queues; fromPosition measures from
    // the stream's position and what it already took out.
    uint32_t bufferLength(bool fromPosition);
    uint32_t queueDuration(int kind) const;

    uint32_t bufferTime() const { return m_bufferTime; }
    void setBufferTime(uint32_t ms) { m_bufferTime = ms; }
    bool isBuffering() const { return m_buffering; }
    // The decoders ran dry: buffering again (with the stream's rebuffer
    // time), a Buffer.Empty once the buffer was full.
    void enterBuffering();
    // Buffering ends when the buffer is ready for message (none: by its
    // length alone).
    bool isReady(const MediaMessageBuffer* message);
    void startIfReady(const MediaMessageBuffer* message);
    // The stream's update decided that buffering ends now.
    void startIfReady();
    bool reachedEnd() const { return m_end; }
    void setReachedEnd(bool end) { m_end = end; }
    // No more messages will come: ready whatever its length; the first
    // time a Buffer.Flush is requested.
    void noteEndOfStream();
    bool recorded() const { return m_recorded; }
    void setRecorded(bool on) { m_recorded = on; }
    bool waitVideoKeyframe() const { return m_waitVideoKeyframe; }
    void setWaitVideoKeyframe(bool on) { m_waitVideoKeyframe = on; }
    int32_t lastVideoTime() const { return m_lastVideoTime; }
    int32_t resumeTime() const { return m_resumeTime; }
    void setResumeTime(int32_t ms) { m_resumeTime = ms; }

    // Empties the buffer. keepMessages (after an in-buffer seek) keeps the
    // queues and back lists; notify asks for a Buffer.Flush.
    void flush(bool notify, bool keepMessages);
    // Drops everything at or after ms; endVideo ends an AVC track there.
    void truncateAt(uint32_t ms, bool endVideo);

    // The clock of a stream played without sound.
    void startClock(int32_t offsetMs);
    void stopClock() { m_clockBase = -1; }
    bool clockRunning() const { return m_clockBase != -1; }
    int32_t clockOffsetMs() const { return m_clockOffsetMs; }
    void setClockOffsetMs(int32_t ms) { m_clockOffsetMs = ms; }
    void adjustClockOffset(int32_t deltaMs) { m_clockOffsetMs += deltaMs; }
    // Samples at 44.1 kHz the stream's sound channel has been handed.
    int32_t deliveredSamples() const { return m_deliveredSamples; }
    void setDeliveredSamples(int32_t samples) { m_deliveredSamples = samples; }
    // The stream's sound channel and its PCM format (rate index in bits
    // 2-3, 16-bit in bit 1, stereo in bit 0), or none.
    void setSoundChannel(CSoundChannel* channel, uint8_t format)
    {
        m_soundChannel = channel;
        m_audioFormat = format;
    }
    CSoundChannel* soundChannel() const { return m_soundChannel; }
    uint8_t audioFormat() const { return m_audioFormat; }
    // The stream's sound on the mixer: a streamed channel for player whose
    // StreamAudioDecoder pulls PCM of format from source, added to the
    // process's SoundMix with the content version (any channel made before
    // goes first). False, with no channel kept, when the mixer refuses it:
    // the stream then plays on its own clock. Takes the mixer's lock, so
    // it is called with none of the stream's locks held; the mixer pulls
    // with its lock held and then takes the stream's.
    bool startAudioOutput(CorePlayer* player, const void* owner, StreamAudioSource* source,
        const AudioFormatRecord& format, int32_t version, const StreamOutputSetup& setup = {});
    // The mixer (re)started the channel's decoder: an underrun it counted
    // belongs to the sound before.
    static void onChannelReset(CSoundChannel& channel);
    // The owner of the channel's sound, when there is a channel.
    void setSoundOwner(const void* owner);
    // Takes the channel out of the mixer and lets it go (under the same
    // lock rule); after it returns the mixer no longer reads the source.
    void stopAudioOutput();
    // A stream catching up on a full buffer plays its sound faster: the
    // channel gets a time-scaling stage at the catch-up interval (16, 32
    // or 64 ms), or plain playout again at 0.
    void enableTimeScaling(int32_t divisor);
    // Playback position in ms after one catch-up tick.
    int32_t playbackTime();
    // The interval at which a clock-driven stream gains 1 ms (0: none).
    int32_t catchUpInterval();
    void catchUpTick();

    // Pending statuses.
    void noteSeek(uint32_t ms);
    void noteStep();
    void notePause() { m_pauseNotify = true; }
    void noteUnpause() { m_unpauseNotify = true; }
    void notePlayStart(bool withStop);
    bool playStopNotify() const { return m_playStopNotify; }
    // The server stopped a recorded stream: its next Play.Start goes
    // together with a Play.Stop.
    void setPlayStopNotify(bool on) { m_playStopNotify = on; }
    // Posts what is pending, at most once per 100 ms of player clock.
    void postNotifications();
    bool hasBeenFull() const { return m_hasBeenFull; }
    uint32_t bufferEmptyTime() const { return m_bufferEmptyTime; }
    uint32_t bufferFullTime() const { return m_bufferFullTime; }

    // --- The back buffer: in-buffer seek and step --------------------------------
    // Played messages of kind queued again.
    void rewindKind(int kind);
    // The queue up to message becomes the kind's back list.
    void retireThrough(const MediaMessageBuffer* message);
    void unlinkMessage(const MediaMessageBuffer* message);
    // Serves a seek to ms from memory; false (nothing changed) when ms is
    // outside what is buffered.
    bool seekInBuffer(int32_t ms);
    // A message just handed to a decoder joins its back list.
    void keepPlayed(const MediaMessageBuffer& message);
    double backBufferLength();
    int maxKeptCount() const;
    MediaMessageBuffer* keptHead();
    // The time of the frame frames away from the position, or -1.
    int32_t findStepTarget(int frames);
    size_t keptCount(int kind) const { return m_back[size_t(kind)].size(); }
    const std::deque<Message>& kept(int kind) const { return m_back[size_t(kind)]; }
    const std::deque<Message>& queued(int kind) const { return m_queues[size_t(kind)]; }
    MediaMessageBuffer* keptVideoConfig() const { return m_keptVideoConfig.get(); }
    MediaMessageBuffer* keptMetaData() const { return m_keptMetaData.get(); }

    void setWakeEvent(ThreadEvent* event) { m_wake = event; }
    std::recursive_mutex& lock() { return m_lock; }

private:
    PlayBufferState state() { return m_owner ? m_owner->playBufferState() : PlayBufferState {}; }
    int32_t now() { return m_owner ? m_owner->playBufferClock() : 0; }
    static int32_t positionOf(const PlayBufferState& s);
    void trimKept(const MediaMessageBuffer& message, const PlayBufferState& s);
    void trimAudioAndData(const MediaMessageBuffer* cut, const MediaMessageBuffer& message, int32_t limit,
        uint32_t bbt, bool oneByOne);
    void releaseKept();

    std::deque<Message> m_queues[kKindCount];
    std::deque<Message> m_back[kKindCount];
    PlayBufferOwner* m_owner = nullptr;
    bool m_hasBeenFull = false;
    int32_t m_lastVideoTime = -1;
    int32_t m_resumeTime = -1;
    bool m_pauseNotify = false;
    bool m_unpauseNotify = false;
    bool m_playStartNotify = false;
    bool m_playStopNotify = false;
    bool m_seekNotify = false;
    uint32_t m_seekNotifyTime = 0;
    bool m_stepNotify = false;
    bool m_flushNotify = false;
    uint32_t m_bufferEmptyTime = kNothingPending;
    uint32_t m_bufferFullTime = kNothingPending;
    Message m_keptVideoConfig;
    Message m_keptMetaData;
    bool m_recorded = false;
    bool m_waitVideoKeyframe = false;
    bool m_buffering = true;
    bool m_end = false;
    bool m_dropLateAudio = false;
    double m_flushedAudioMs = 0;
    double m_flushedAudioMsTotal = 0;
    int32_t m_flushedSamples = 0;
    int32_t m_clockOffsetMs = 0;
    int32_t m_clockBase = -1;
    int32_t m_lastCatchUpTick = 0;
    int32_t m_positionCorrection = 0;
    uint32_t m_bufferTime = 0;
    int32_t m_lastPostTime = 0;
    bool m_posted = false;
    int32_t m_deliveredSamples = 0;
    CSoundChannel* m_soundChannel = nullptr;
    // The record the output's channel plays from (its format), kept while
    // the channel is.
    std::unique_ptr<SoundDefinition> m_outputSound;
    uint8_t m_audioFormat = 0;
    double m_lastPositionMs = 0;
    int32_t m_lastPositionClock = 0;
    ThreadEvent* m_wake = nullptr;
    mutable std::recursive_mutex m_lock;
};
