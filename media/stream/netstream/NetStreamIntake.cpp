// media/stream/netstream/NetStreamIntake.cpp: how received and read media
// enters a stream (the play buffer, or the direct queue of a stream with
// no buffer time), the buffer-time change with its server notice, the
// rebuffer times, the step inside the buffer, the server's stream-begin
// and stream-is-recorded events, and what the play buffer reads of and
// reports to the stream.
#include "legacy/objects/LegacyNativeCall.h"
#include "media/sound/CSoundChannel.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// The server capability that lets a client seek and step in what it holds.
constexpr uint32_t kInBufferSeekCapability = 0x40;
constexpr uint32_t kFirstRebufferMs = 5000;
constexpr uint32_t kLaterRebufferMs = 10000;
// User control event 3: the client's buffer length for a stream.
constexpr uint8_t kSetBufferLengthEvent = 3;

bool supportedSoundFormat(const MediaMessageBuffer& m)
{
    if (m.dataSize() == 0)
        return true;
    const int format = m.payload()[0] >> 4;
    return format <= 8 || format == 10 || format == 11;
}

void writeBigEndian(uint8_t* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

} // namespace

bool NetStream::isAvcPacket(const MediaMessageBuffer& message, int type)
{
    if (message.dataSize() <= 1 || (message.payload()[0] & 0x0F) != kCodecAvc)
        return false;
    const int packet = message.payload()[1];
    return type == -1 ? packet == 0 || packet == 2 : packet == type;
}

// --- Intake ------------------------------------------------------------------------------

void NetStream::bufferMessage(std::shared_ptr<MediaMessageBuffer> message, bool wake)
{
    if (message)
        m_playBuffer.push(std::move(message), false);
    if (wake)
        m_feederEvent.signal();
}

void NetStream::bufferDataMessage(std::shared_ptr<MediaMessageBuffer> message, bool wake)
{
    if (message)
        m_playBuffer.pushData(std::move(message));
    if (wake)
        m_feederEvent.signal();
}

void NetStream::directMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    {
        Hold hold(m_queues.directLock);
        m_queues.directActive = true;
        m_queues.insertDirect(message, NetStreamBuffer::kindOf(*message), nowMs());
    }
    m_feederEvent.signal();
}

void NetStream::directAudioMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    Hold hold(m_attachLock);
    if (!message || !supportedSoundFormat(*message))
        return;
    // Audio targets (clips playing the stream's sound) wait on the
    // timeline's stream playout, which does not take stream messages yet.
    if (m_queues.isDirectActive()) {
        {
            Hold direct(m_queues.directLock);
            m_queues.insertDirect(message, NetStreamBuffer::kindOf(*message), nowMs());
        }
        m_feederEvent.signal();
    }
}

void NetStream::takeMediaMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    if (!message)
        return;
    if (message->type() == 8 || message->type() == 9) {
        std::atomic<int64_t>& kind = m_intakeNewestMs[message->type() == 8 ? 0 : 1];
        const int64_t at = message->timestamp();
        int64_t newest = kind.load();
        while (at > newest && !kind.compare_exchange_weak(newest, at)) { }
    }
    {
        // The stream's begin flushes its buffer once the main thread takes
        // it: media that came after the begin waits until then, rather
        // than be lost to that flush.
        std::lock_guard<std::mutex> hold(m_afterBeginLock);
        if (m_pendingStreamEvents.load() & kPendingBegin) {
            m_afterBegin.push_back(std::move(message));
            return;
        }
    }
    routeMediaMessage(std::move(message));
}

void NetStream::routeMediaMessage(std::shared_ptr<MediaMessageBuffer> message)
{
    const uint8_t type = message->type();
    if (m_bufferTime != 0) {
        if (type == 8 || type == 9 || type == 15 || type == 18)
            bufferMessage(std::move(message), true);
        return;
    }
    if (type == 9 || type == 15 || type == 18)
        directMessage(std::move(message));
    else if (type == 8)
        directAudioMessage(std::move(message));
}

void NetStream::expectServerAnswer()
{
    m_answerFrom = m_commandsIn.load();
    m_answerOwed = true;
    m_answerQuietWait = 0;
}

bool NetStream::settleIntake(std::chrono::steady_clock::time_point deadline, int32_t aheadMs)
{
    using Clock = std::chrono::steady_clock;
    // A server that sends in bursts is still quiet between them for a
    // moment; one that sent nothing for this long has nothing to send.
    constexpr std::chrono::milliseconds kQuiet { 40 };
    constexpr std::chrono::milliseconds kAfterFruitless { 30 };
    NetConnectionIO* io = m_connection ? m_connection->connectionIO() : nullptr;
    if (!io || m_direction != kPlaying || onNullConnection() || m_paused || m_playBuffer.reachedEnd()
        || io->intakeCaughtUp() == NetConnectionIO::kIntakeUntold)
        return true;
    if (m_answerOwed) {
        // Answered, quiet or out of time: from here the stream plays as the
        // server makes it, as on real time.
        m_answerOwed = false;
        const bool settled = NetConnectionIO::waitForPeer(
            deadline, NetConnectionIO::kAnswerQuiet, [&] { return m_commandsIn.load() != m_answerFrom; },
            [&] { return io->intakeCaughtUp(); }, m_answerQuietWait);
        if (!settled) {
            m_intakeFruitless = true;
            return false;
        }
    }
    if (m_intakeFruitless)
        deadline = std::min(deadline, Clock::now() + kAfterFruitless);
    // The feeder, between the frames, counts the sound as ended when video
    // waits and less than 100 ms of sound is left past the stream's time:
    // what it finds must not hang on the reads' pace either.
    constexpr int64_t kFeedMarginMs = 200;
    const int64_t beyond = std::max<int64_t>(
        kFeedMarginMs, m_playBuffer.isBuffering() ? int64_t(m_playBuffer.bufferTime()) : 0);
    const int64_t due = int64_t(currentTimeMs()) + std::max(aheadMs, 0) + beyond;
    auto holdsDue = [&] {
        const int64_t audio = m_intakeNewestMs[0].load(), video = m_intakeNewestMs[1].load();
        return (audio >= 0 || video >= 0) && (audio < 0 || audio >= due) && (video < 0 || video >= due);
    };
    const bool settled = NetConnectionIO::waitForPeer(
        deadline, kQuiet, holdsDue, [&] { return io->intakeCaughtUp(); }, m_intakeQuietWait);
    m_intakeFruitless = !settled;
    return settled;
}

// --- Buffer time -------------------------------------------------------------------------

int32_t NetStream::decoderQueueLimit(uint32_t ms)
{
    if (ms == 0)
        return 0;
    // Short buffers still give the decoder room for two seconds: a limit
    // just above the buffer time would starve it between network bursts.
    if (ms >= 350 && ms < 2350)
        return std::max<int32_t>(int32_t(ms) - 350, 100);
    return 2000;
}

uint32_t NetStream::nextRebufferTime()
{
    return m_rebufferCount++ == 0 ? kFirstRebufferMs : kLaterRebufferMs;
}

void NetStream::setBufferTime(uint32_t ms)
{
    if (ms == m_bufferTime)
        return;
    {
        Hold direct(m_queues.directLock);
        Hold queue(m_playBuffer.lock());
        m_zeroBuffer = ms == 0;
        if (ms == 0 && (m_decodeOptions & kNoAudioBypass))
            ms = 1;
        const bool progressive = onNullConnection();
        if (m_bufferTime != 0 && ms == 0 && !progressive && m_playBuffer.bufferTime() != 0) {
            // Everything queued plays on from the direct queue, each kind
            // in its order: data first, then video, then audio.
            for (int kind : { NetStreamBuffer::kOther, NetStreamBuffer::kVideo, NetStreamBuffer::kAudio })
                for (auto& message : m_playBuffer.takeAll(kind)) {
                    m_queues.moveToDirect(message, nowMs());
                    m_feederEvent.signal();
                }
            m_queues.directActive = true;
            m_timeFrozen = true;
        } else if (m_bufferTime == 0 && ms != 0) {
            m_playBuffer.setWaitVideoKeyframe(m_queues.directWaitKeyframe);
            for (int kind : { NetStreamBuffer::kOther, NetStreamBuffer::kVideo })
                for (auto& message : m_queues.takeDirect(kind)) {
                    m_playBuffer.push(std::move(message));
                    m_feederEvent.signal();
                }
            if (!m_timeFrozen) {
                m_frozenTimeMs = currentTimeMs();
                m_timeFrozen = true;
            }
            m_queues.directActive = false;
        }
        m_bufferTime = ms;
        m_playBuffer.setBufferTime(ms);
        setQueueBufferTimes(ms, false);
        if (m_connection && !m_directPublisher && !farPeerIsGroup() && m_farPeerId.empty()) {
            uint8_t event[10] = { 0x00, kSetBufferLengthEvent };
            writeBigEndian(event + 2, m_streamIndex, 4);
            writeBigEndian(event + 6, ms, 4);
            if (NetConnectionIO* io = m_connection->connectionIO()) {
                io->writer().queueUserControl(event, sizeof event);
                io->signalSend();
            }
        } else if (m_connection && !m_farPeerId.empty() && !farPeerIsGroup()) {
            // A peer stream has no server to tell: it starts over locally.
            m_playBuffer.flush(false, false);
            m_audioSampleAccess = m_videoSampleAccess = false;
        }
        if (progressive && m_playBuffer.isBuffering() && m_playBuffer.bufferLength(true) >= ms)
            m_playBuffer.startIfReady();
    }
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    if (m_decoder) {
        m_codecs.queueLimitMs = decoderQueueLimit(m_playBuffer.bufferTime());
        m_decoder->setQueueLimit(m_codecs.queueLimitMs);
    }
}

// --- Step and seek inside the buffer -----------------------------------------------------

bool NetStream::inBufferSeekActive() const
{
    return !onNullConnection() && m_playBuffer.bufferTime() != 0 && m_connection
        && (m_connection->capabilities() & kInBufferSeekCapability) && m_inBufferSeek;
}

double NetStream::backBufferLength()
{
    return inBufferSeekActive() ? m_playBuffer.backBufferLength() : 0;
}

bool NetStream::trySeekInBuffer(int32_t ms, bool forward, bool noNotify)
{
    if (!inBufferSeekActive() || !m_playBuffer.seekInBuffer(ms))
        return false;
    m_timeFrozen = true;
    m_frozenTimeMs = ms;
    m_seekPending = true;
    m_playBuffer.flush(false, true);
    m_timeFrozen = true;
    if (!noNotify)
        m_playBuffer.noteSeek(uint32_t(ms));
    uint32_t length;
    {
        // The seek may land in a buffer that was waiting for more (at the
        // end of the stream nothing more comes): what it holds from the
        // seek point on decides whether it plays at once.
        std::lock_guard<std::recursive_mutex> hold(m_playBuffer.lock());
        const MediaMessageBuffer* current = m_playBuffer.peek(NetStreamBuffer::kAudio);
        if (!current)
            current = m_playBuffer.peek(NetStreamBuffer::kVideo);
        if (current)
            m_playBuffer.startIfReady(current);
        length = m_playBuffer.bufferLength(false);
    }
    if (m_controller) {
        const uint32_t bufferTime = m_playBuffer.bufferTime();
        if (forward && length < bufferTime && m_playBuffer.recorded() && !m_playBuffer.reachedEnd())
            m_controller->setTransmit(true);
        else if (length > std::max<uint32_t>(90000, 3 * bufferTime) && !paused())
            m_controller->setTransmit(false);
    }
    return true;
}

void NetStream::stepInBuffer(int32_t frames, LegacyNativeCall* call)
{
    const bool allowed = !onNullConnection() && inBufferSeekActive() && m_stepTarget == -1 && !m_seekPending;
    const bool enoughKept = frames > 0 || (frames < 0 && m_playBuffer.maxKeptCount() >= -frames);
    if (allowed && enoughKept) {
        const int32_t target = m_playBuffer.findStepTarget(frames);
        if (target != -1) {
            m_stepTarget = target;
            if (call && call->argumentCount > 3)
                call->arguments[3].setNumber(call->player, double(target));
            if (trySeekInBuffer(target, frames > 0, true)) {
                std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
                if (m_decoder)
                    m_decoder->seek(target);
                m_timeFrozen = true;
                resetPresentation();
                m_frozenTimeMs = target;
                m_seekPending = true;
                m_stepping = true;
                m_playBuffer.noteStep();
            }
        }
    }
    startFeeder();
}

void NetStream::truncateForSwitch(uint32_t ms, bool endVideo)
{
    if (!onNullConnection() && m_playBuffer.bufferTime() != 0)
        m_playBuffer.truncateAt(ms, endVideo);
    m_pendingTransitionOffset = -1;
}

void NetStream::onStreamBegin(bool isBegin)
{
    if (isBegin) {
        // A server stream paused with its buffer kept resumes on what it
        // holds.
        const bool keep = m_playBuffer.bufferTime() != 0 && m_queues.pausedState != 0 && !onNullConnection();
        if (keep) {
            m_playBuffer.flush(false, true);
            m_queues.pausedState = 0;
            if (!m_timeFrozen) {
                m_frozenTimeMs = currentTimeMs();
                m_timeFrozen = true;
            }
        } else {
            m_playBuffer.flush(false, false);
            forgetMetadata();
            m_timeFrozen = true;
            m_frozenTimeMs = -1;
            m_needDecoderSeek = true;
        }
    }
    m_playBuffer.setReachedEnd(false);
    m_hasStarted = true;
    // What the direct queue held is of the stream before the begin. The
    // queue itself stays active while the buffer time is 0: the audio of
    // an audio-only stream enters only an active queue, and nothing else
    // would turn it on again.
    if (isBegin && m_queues.isDirectActive()) {
        m_queues.clearDirectMessages();
        // So is what the stream playout holds, and its clock: the new
        // timeline starts afresh (its times may start over from 0).
        deleteAudioPlayout();
        m_deliveredAudioKnown = false;
    }
    // The sound of a stream without a buffer time plays through the stream
    // playout, the decoder's otherwise.
    resetAudioPlayout();
}

void NetStream::setSoundTransform(const std::array<int32_t, 5>& transform)
{
    if (!m_soundTransform)
        m_soundTransform
            = std::make_unique<std::array<int32_t, 5>>(std::array<int32_t, 5> { 100, 100, 0, 0, 100 });
    *m_soundTransform = transform;
    // The playing channel takes it at once (under the mixer's lock).
    if (CSoundChannel* channel = m_playBuffer.soundChannel())
        channel->setTransform(soundXformOf(transform));
}

SoundXform NetStream::soundXformOf(const std::array<int32_t, 5>& record)
{
    // The record's order is the transform's: volume, left to left, right
    // to left, left to right, right to right.
    return SoundXform { record[0], record[1], record[2], record[3], record[4] };
}

// --- What the play buffer reads and reports ----------------------------------------------

PlayBufferState NetStream::playBufferState()
{
    PlayBufferState s;
    s.resumeAfterFlush = m_resumeAfterFlush;
    s.hasFilePlayer = onNullConnection() && !m_appendMode;
    s.inBufferSeekActive = inBufferSeekActive();
    s.audioDisabled = m_audioDisabled;
    s.timeFrozen = m_timeFrozen;
    s.frozenTimeMs = m_frozenTimeMs;
    s.decodingFinished = m_drainAtEnd;
    s.paused = m_paused;
    s.zeroBuffer = m_zeroBuffer;
    s.appendMode = m_appendMode;
    s.lastAudioTaken = m_lastAudioTaken;
    s.lastVideoTaken = m_lastVideoTaken;
    s.audioCodec = m_codecs.audioCodec;
    s.videoCodec = m_codecs.videoCodec;
    s.stepPosition = m_stepTarget;
    s.timeSeconds = m_time;
    s.backBufferTime = m_backBufferTime;
    s.bufferTimeMax = m_bufferTimeMax;
    return s;
}

void NetStream::rebufferRaised()
{
    setBufferTime(std::max(m_bufferTime, nextRebufferTime()));
}

void NetStream::bufferingEntered(bool atEnd, bool noAudio)
{
    if (!atEnd) {
        if (m_decoder && m_codecs.decodingMode == kModeHardware)
            m_decoder->pause(nowMs(), 1000);
        m_decoderPaused = true;
        m_timeFrozen = true;
    }
    if (noAudio) {
        m_frozenTimeMs = int32_t(std::llround(m_time * 1000));
        m_timeFrozen = true;
    }
}

DirectPlayState NetStream::directPlayState()
{
    // The direct queue asks under its lock; every insert holds the direct
    // lock, which guards the started mark.
    return DirectPlayState { m_resumeAfterFlush.load(), m_queues.directStarted };
}

void NetStream::fullyFlushed(bool notify)
{
    m_resumeAfterFlush = notify;
    m_timeFrozen = true;
}

void NetStream::takeDecoderConfig(std::shared_ptr<MediaMessageBuffer> message)
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    rememberAvcConfig(message);
}

void NetStream::postBufferStatus(const char* code, const std::string& description)
{
    notifyStatus(code, "status", description.empty() ? nullptr : description.c_str());
}

void NetStream::recordStartStop(bool start, bool stop)
{
    if (start) {
        m_hasStarted = true;
        m_stoppedAfterStart = false;
    }
    if (stop)
        m_stoppedAfterStart = true;
}
