// media/stream/netstream/NetStreamUpdate.cpp: the main-thread half of a
// playing stream. Each network step applies what the decoder reported,
// starts or restarts decoding and the feeder, keeps the stream time frozen
// or running, shows the frame due now and reports step and seek
// completion.
#include "media/sound/CSoundChannel.h"
#include "media/sound/SoundXform.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamPlayout.h"
#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

// Drift between the sound output and the decoder's media time that the
// clock offset takes up.
constexpr double kAudioDriftMs = 50;
// One hour of samples at 44.1 kHz.
constexpr int32_t kHourOfSamples = 158760000;
// How long the sound output of a run on a virtual clock waits for decoded
// audio: at most in all per read, and once nothing is left to decode.
constexpr std::chrono::milliseconds kAudioSettleBudget { 250 };
constexpr std::chrono::milliseconds kAudioSettleQuiet { 25 };

// A StageVideo's render statuses, and the colour space of a picture whose
// space is not known.
constexpr int32_t kUnavailableRenderState = 0;
constexpr int32_t kSoftwareRenderState = 1;
constexpr int32_t kAcceleratedRenderState = 2;
constexpr int32_t kUnknownColourSpace = 5;

NetStream::StageVideoRenderState g_stageVideoRenderState = nullptr;

} // namespace

void NetStream::setStageVideoRenderState(StageVideoRenderState report)
{
    g_stageVideoRenderState = report;
}

bool NetStream::tellStageVideo(int32_t status, int32_t colourSpace)
{
    return g_stageVideoRenderState && g_stageVideoRenderState(this, status, colourSpace);
}

void NetStream::startClock(int32_t mediaMs)
{
    if (m_playBuffer.bufferTime() != 0)
        m_playBuffer.startClock(mediaMs);
    m_clockBase = nowMs();
    m_clockOffset = mediaMs;
    m_clockRunning = true;
}

int32_t NetStream::currentTimeMs()
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    const int32_t t = int32_t(std::llround(m_time * 1000));
    if (m_codecs.decodingMode == kModeHardware) {
        // The decoder owns the clock: -1 asks for the newest time taken
        // out, -2 for the stream's own.
        const int32_t own = m_clockRunning ? nowMs() - m_clockBase + m_clockOffset : t;
        const int32_t p = m_decoder ? m_decoder->getPlayheadTime(own, 1000) : own;
        if (!paused() && !m_suspended && p == -1)
            return m_lastAudioTaken || m_lastVideoTaken ? std::max(m_lastAudioTaken, m_lastVideoTaken) : t;
        if (p == -1 || p == -2)
            return t;
        return m_clockOffset + p;
    }
    int32_t ms;
    if (m_timeFrozen && m_frozenTimeMs >= 0)
        ms = m_frozenTimeMs;
    else if (paused() || m_suspended || m_timeFrozen)
        ms = t;
    else if (m_decoderClient.drainedFlag && m_drainAtEnd)
        ms = std::max(m_lastAudioTaken, m_lastVideoTaken);
    else if (m_playBuffer.bufferTime() != 0 && !m_playBuffer.clockRunning())
        ms = t;
    else if (m_playBuffer.bufferTime() != 0 && (!hasAudio() || m_playBuffer.soundChannel()))
        ms = m_playBuffer.playbackTime();
    else if (hasAudio() && m_audioPlayout)
        // The stream playout's played time while it plays, else the time
        // of the last sound handed to it.
        ms = m_audioPlayout->isPlaying() ? m_audioPlayout->currentTime()
            : m_deliveredAudioKnown      ? m_lastDeliveredAudioTime
                                         : t;
    else if (m_clockRunning)
        // The sound output is not the clock yet: the stream's own runs.
        ms = nowMs() - m_clockBase + m_clockOffset;
    else if (!hasAudio())
        ms = m_lastShownFrameTime;
    else
        ms = m_deliveredAudioKnown ? m_lastDeliveredAudioTime : t;
    return std::max(ms, 0);
}

bool NetStream::audioMayFlow() const
{
    return m_decoder && !paused() && !m_decoderPaused && !m_timeFrozen
        && !m_decoderClient.audioFormatChangedFlag.load(std::memory_order_acquire);
}

void NetStream::awaitDecodedAudio(std::unique_lock<std::recursive_mutex>& hold, AudioReadRequest& request)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point progress = start;
    const uint32_t passes = m_feederPasses.load();
    if (request.bytesDelivered > 0)
        m_audioWaitFruitless = false;
    if (m_audioWaitFruitless)
        return;
    while (request.bytesDelivered < request.bytesWanted && audioMayFlow()) {
        // A feeder that is stopped or waits for a restart feeds nothing.
        if (!m_feederRunning || m_restartRequested)
            return;
        DecoderStats stats;
        m_decoder->getStats(stats);
        const bool upstream = stats.audioBytesQueued > 0 || m_playBuffer.hasQueued(NetStreamBuffer::kAudio);
        // At the end of the stream with nothing left to decode no sound can
        // come: the mix does not wait for it at every read.
        if (!upstream && m_playBuffer.reachedEnd())
            return;
        const Clock::time_point now = Clock::now();
        // Nothing left to decode and nothing came for a while: the stream
        // has no more sound here. A feeder that made no pass meanwhile
        // waits on a lock this thread holds further out. A pipeline that
        // never catches up is left to the machine's pace after a bounded
        // wait.
        if ((!upstream && now - progress > kAudioSettleQuiet)
            || (m_feederPasses.load() == passes && now - start > kAudioSettleQuiet))
            return;
        if (now - start > kAudioSettleBudget) {
            m_audioWaitFruitless = request.bytesDelivered == 0;
            return;
        }
        hold.unlock();
        m_feederEvent.signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.lock();
        if (!audioMayFlow())
            return;
        AudioReadRequest more { request.destination + request.bytesDelivered,
            request.bytesWanted - request.bytesDelivered, 0, -1 };
        m_decoder->readAudio(more);
        if (more.bytesDelivered <= 0)
            continue;
        if (request.bytesDelivered == 0)
            request.mediaTime = more.mediaTime;
        request.bytesDelivered += more.bytesDelivered;
        progress = Clock::now();
    }
}

int32_t NetStream::readAudioForChannel(uint8_t* buffer, int32_t frames)
{
    std::unique_lock<std::recursive_mutex> hold(m_decoderLock);
    if (frames < 0)
        frames = 0;
    if (!audioMayFlow())
        return 0;
    CSoundChannel* channel = m_playBuffer.soundChannel();
    static constexpr int32_t kFrameBytes[4] = { 1, 2, 2, 4 };
    uint8_t format = m_playBuffer.audioFormat();
    if (!channel) {
        const AudioFormatRecord& f = m_codecs.audioFormat;
        format = uint8_t((f.channels == 2 ? 1 : 0) | (f.sampleBits == 16 ? 2 : 0));
    }
    const int32_t frameBytes = kFrameBytes[format & 3];
    AudioReadRequest request { buffer, frames * frameBytes, 0, -1 };
    m_decoder->readAudio(request);
    // On a virtual clock the mixer takes a whole frame's sound at once,
    // faster than the decoder's threads run: it waits for what they still
    // have to decode, so the sound plays without gaps whatever the
    // machine's pace.
    if (channel && m_player && m_player->hasVirtualClock())
        awaitDecodedAudio(hold, request);
    if (request.bytesDelivered > 0 && request.mediaTime >= 0) {
        m_lastDeliveredAudioTime = request.mediaTime;
        m_deliveredAudioKnown = true;
        m_lastAudioReadClock = nowMs();
    }
    const int32_t answer = request.bytesDelivered > 0 ? request.bytesDelivered / frameBytes : 0;
    if (!channel)
        return answer;
    if (answer > 0) {
        if (m_deliveredAudioKnown) {
            // The output's count of samples is the clock; the decoder's
            // media time says where it should be.
            const double drift = m_playBuffer.deliveredSamples() / 44.1 + m_playBuffer.clockOffsetMs()
                - m_lastDeliveredAudioTime;
            if (std::fabs(drift) > kAudioDriftMs)
                m_playBuffer.adjustClockOffset(-int32_t(std::lround(drift)));
        }
        const int shift = 3 - ((format >> 2) & 3);
        int32_t count = m_playBuffer.deliveredSamples() + (answer << shift);
        if (count > kHourOfSamples) {
            // Wrapped every hour so the count never overflows; the offset
            // carries the hour, so the position does not jump.
            count -= kHourOfSamples;
            channel->playedSamples -= kHourOfSamples;
            m_playBuffer.adjustClockOffset(3600000);
        }
        m_playBuffer.setDeliveredSamples(count);
        return answer;
    }
    if (m_deliveredAudioKnown && m_playBuffer.bufferTime() != 0 && m_playBuffer.bufferLength(true) <= 199
        && !m_playBuffer.reachedEnd() && !m_lastAudioEmpty) {
        m_playBuffer.enterBuffering();
        ++channel->starved;
        m_timeFrozen = true;
    }
    if (m_decoderClient.drainedFlag) {
        channel->ended = true;
        m_lastDeliveredAudioTime = m_lastAudioTaken;
    }
    return 0;
}

void NetStream::startSoundOutput()
{
    if (!hasAudio() || m_codecs.audioFormat.rate <= 0) {
        m_playBuffer.stopAudioOutput();
        return;
    }
    const int32_t version = m_player ? m_player->currentQMVVersion() : 0;
    StreamOutputSetup setup;
    SoundXform xform;
    if (m_soundTransform) {
        xform = soundXformOf(*m_soundTransform);
        setup.transform = &xform;
    }
    setup.soundOwner = soundOwnerMovie();
    setup.scriptOwned = ownerObject() != nullptr;
    if (m_playBuffer.startAudioOutput(
            m_player, m_securityContext, this, m_codecs.audioFormat, version, setup))
        return;
    // The mixer refused the channel: the stream plays on without sound, on
    // its own clock, and what sound it holds goes.
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
    m_audioDisabled = true;
    m_playBuffer.takeAll(NetStreamBuffer::kAudio);
    m_codecs.audioCodec = kNoCodec;
}

void NetStream::resetPresentation()
{
    m_playBuffer.stopAudioOutput();
    releaseCurrentFrame();
    if (m_decoder) {
        m_decoder->release();
        m_decoder = nullptr;
    }
    m_decoderClient.reset();
    m_replayQueue.clear();
    m_endSignalled = false;
    m_decoderPaused = false;
}

MediaDecoder* NetStream::currentVideoDecoder()
{
    update();
    if (m_decoder && m_codecs.decodingMode == kModeHardware)
        m_decoder->getVideoSize(m_codecs.videoWidth, m_codecs.videoHeight);
    return m_decoder;
}

bool NetStream::updatedBySession() const
{
    return m_connection && !m_connection->isLocal() && !m_connection->isRemoting();
}

bool NetStream::mediaStep()
{
    update();
    std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
    return hasQueuedMedia();
}

bool NetStream::update()
{
    // What the play buffer collected since the last pass (Buffer.Full and
    // Empty, the in-buffer seek's and step's notices), outside every lock.
    m_playBuffer.postNotifications();
    // A paused stream that holds too much asks the server to pause.
    if (m_controller)
        m_controller->checkPausedBuffer();
    // The publishing side's Buffer.Empty and Buffer.Full.
    if (m_direction == kPublishing && m_publishQueue.isBuffered())
        m_publishQueue.postNotifications([this](const char* code) { notifyStatus(code, "status"); });
    // The decoder took the device for itself: every other stream of the
    // player gives its hardware playback up.
    if (m_exclusiveStarted.exchange(false) && m_player)
        m_player->pauseAllStreamsButOne(this, 0);
    // What the decoder asked for: a replay of the kept samples.
    if (m_decoderClient.replayNeededFlag) {
        if (m_decoder && (m_decodeOptions & kReplayQueueOn) && m_replayQueue.byteTotal() > 0) {
            std::lock_guard<std::recursive_mutex> decoderHold(m_decoderLock);
            std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
            m_replayQueue.trimTo(currentTimeMs());
            const auto& video = m_replayQueue.video();
            const int32_t keptCodec
                = video.empty() || !video.front()->data ? kNoCodec : int32_t(video.front()->data[0] & 0x0F);
            if (keptCodec == m_codecs.videoCodec) {
                if (m_keptAacConfig && hasAudio()) {
                    m_keptAacConfig->addRef();
                    appendPending(m_keptAacConfig);
                }
                replayFrom();
            } else {
                m_replayQueue.clear();
            }
        }
        m_decoderClient.replayNeededFlag = false;
    }
    // A decoder error: hardware falls back to software once, then fails.
    if (m_decoderClient.errorFlag) {
        m_decoderClient.errorFlag = false;
        if (m_codecs.decodingMode != kModeHardware || m_forceSoftware) {
            failPlayback();
            return false;
        }
        m_forceSoftware = true;
        m_decoderStartPending = true;
        m_timeFrozen = true;
    }
    if (m_decoderStartPending || m_restartRequested) {
        stopFeeder();
        if (!m_restartRequested || !m_decoder || m_decoderClient.drainedFlag) {
            bool queued;
            {
                std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
                queued = hasQueuedMedia() || m_playBuffer.hasQueued(NetStreamBuffer::kOther);
            }
            if (!queued && !endReached())
                return false;
            if (m_restartRequested) {
                resetPresentation();
                m_restartRequested = false;
                m_timeFrozen = true;
                m_frozenTimeMs = -1;
            }
            startDecoding();
            if (m_decoderStartPending || !m_decoder)
                return false;
            startFeeder();
        } else if (!m_endSignalled) {
            m_endSignalled = true;
            m_decoder->endOfData();
        }
    }
    // Media queued again after the end restarts decoding with fresh codecs.
    if (m_drainAtEnd && m_playBuffer.hasMedia()) {
        m_drainAtEnd = false;
        m_restartRequested = true;
        m_codecs.audioCodec = kNoCodec;
        m_codecs.videoCodec = kNoCodec;
    }
    if (!m_decoder)
        return false;
    // A closed stream keeps its stopped decoders only for the picture its
    // display shows.
    if (m_keepsPicture && m_direction == kIdle)
        return false;
    // The time and decoder state are the feeder's too: held under its
    // lock, and released before any status goes out.
    std::unique_lock<std::recursive_mutex> decoderHold(m_decoderLock);
    if (m_decodeOptions & kReplayQueueOn) {
        std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
        m_replayQueue.trimTo(currentTimeMs());
    }
    if (m_decoderClient.audioFormatChangedFlag.load(std::memory_order_acquire)) {
        m_frozenTimeMs = currentTimeMs();
        m_timeFrozen = true;
        m_codecs.audioFormat = m_decoderClient.newAudioFormat;
        m_decoderClient.audioFormatChangedFlag = false;
    }
    const bool readyToRun = endReached() || !m_playBuffer.isBuffering() || m_playBuffer.bufferTime() == 0;
    // The sound output starts with the clock, once the stream's locks are
    // let go: the mixer's lock comes before them.
    bool startOutput = false;
    if (m_timeFrozen && m_frozenTimeMs >= 0) {
        m_feederEvent.signal();
        m_time = m_frozenTimeMs / 1000.0;
        // The stream playout made or let go as the direct queue is on or
        // off (a buffer time set since).
        if (!paused() && !m_suspended)
            resetAudioPlayout();
        if (!paused() && m_decoderClient.presentationAllowed && readyToRun) {
            startOutput = true;
            m_playBuffer.startIfReady();
            startClock(m_frozenTimeMs);
            m_timeFrozen = false;
            m_frozenTimeMs = -1;
            if (m_decoderPaused && m_codecs.decodingMode == kModeHardware) {
                m_decoder->resume();
                m_endSignalled = false;
                m_decoderClient.drainedFlag = false;
                m_decoderPaused = false;
            } else if (m_decoderPaused) {
                // A software decoder paused while the buffer filled plays
                // on with the clock; left paused, the sound output would
                // read nothing from it for good.
                m_decoder->resume();
                m_decoderPaused = false;
            }
        }
    }
    if (m_codecs.decodingMode != kModeHardware)
        m_time = currentTimeMs() / 1000.0;
    // Re-buffering: the buffer ran dry before the end.
    if (m_playBuffer.bufferTime() != 0 && m_playBuffer.isBuffering() && !endReached() && !m_timeFrozen
        && !m_lastAudioEmpty) {
        m_frozenTimeMs = int32_t(m_time * 1000);
        m_timeFrozen = true;
        if (!m_decoderPaused) {
            m_decoder->pause(m_frozenTimeMs, 1000);
            m_decoderPaused = true;
        }
    }
    // The end of play: what was held back for it goes once the locks are
    // let go, as it may run the client's handlers.
    bool completing = false;
    if (m_playCompletePending && !m_playCompleteReleased) {
        m_playCompleteReleased = true;
        m_drainAtEnd = true;
        completing = true;
    }
    DecoderStats stats;
    m_decoder->getStats(stats);
    m_audioBytesQueued = stats.audioBytesQueued;
    m_videoBytesQueued = stats.videoBytesQueued;
    m_droppedFrames = stats.droppedFrames;
    m_decoderFrameRate = stats.frameRate;
    if (const int32_t mode = m_decoderClient.reportedRenderMode.exchange(0)) {
        if (mode != m_currentRenderMode)
            m_renderStateChanged = true;
        m_currentRenderMode = mode;
    }
    decoderHold.unlock();
    // A file carries no Play.Complete of its own as a rule: its end makes
    // one.
    if (completing && !releaseHeldPlayComplete() && filePlayback())
        dispatchPlayComplete();
    // The stream playout sounds the stream itself.
    if (startOutput && !playoutTakesAudio())
        startSoundOutput();
    // A stream catching up on a full buffer speeds its sound up.
    if (m_playBuffer.soundChannel())
        if (const int32_t interval = m_playBuffer.catchUpInterval(); interval > 0)
            m_playBuffer.enableTimeScaling(interval);
    bool shown = false;
    if (m_codecs.decodingMode == kModeHardware) {
        m_time = currentTimeMs() / 1000.0;
        if (!paused())
            m_newFrameShown = true;
        m_currentFps = m_decoderFrameRate != 0 ? m_decoderFrameRate : m_currentFps;
        // A StageVideo showing a hardware decoder's pictures shows them
        // accelerated, in a colour space the decoder does not tell.
        if (m_renderStateChanged && tellStageVideo(kAcceleratedRenderState, kUnknownColourSpace))
            m_renderStateChanged = false;
        if (const int32_t width = m_decoderClient.reportedWidth.exchange(0)) {
            m_renderStateChanged = true;
            m_codecs.videoWidth = width;
            m_codecs.videoHeight = m_decoderClient.reportedHeight;
            // The decoder is told its destination again at the new size.
            m_displayRect[0] = -1;
        }
    } else {
        // The end of buffered media: the time goes no further than what
        // the decoder was given.
        const bool videoDone = !hasVideo() || m_time >= m_lastVideoTaken / 1000.0;
        const bool audioDone = !hasAudio()
            || (m_lastDeliveredAudioTime >= m_lastAudioTaken
                && (nowMs() - m_lastAudioReadClock > 1000
                    || m_lastDeliveredAudioTime - m_lastAudioTaken > 1000));
        if (videoDone && audioDone && (hasVideo() || hasAudio())) {
            if (m_decoderClient.drainedFlag) {
                const int32_t last = std::max(m_lastAudioTaken, m_lastVideoTaken);
                if (last / 1000.0 > m_time)
                    m_time = last / 1000.0;
                if (endReached() && !m_playCompletePending && !m_playCompleteReleased)
                    m_playCompletePending = true;
            } else {
                m_feederEvent.signal();
            }
        }
        if (m_decoderClient.discardShownFrameFlag) {
            releaseCurrentFrame();
            m_decoderClient.discardShownFrameFlag = false;
            m_needFirstFrame = true;
        }
        shown = presentFrame(int32_t(m_time * 1000), false);
        if (shown)
            drawCurrentFrame();
        // The path a StageVideo's pictures take, once there is a picture
        // (or the decoder is not a plain software one).
        if (m_renderStateChanged && (!m_currentFrame.empty() || m_codecs.decodingMode != kModeSoftware)) {
            const bool accelerated = m_currentRenderMode == 2 || m_currentRenderMode == 3;
            const int32_t status = accelerated ? kAcceleratedRenderState
                : m_currentFrame.planeImage    ? kSoftwareRenderState
                                               : kUnavailableRenderState;
            const int32_t space
                = status == kUnavailableRenderState ? kUnknownColourSpace : m_currentFrame.colourSpace;
            if (tellStageVideo(status, space))
                m_renderStateChanged = false;
        }
    }
    // The frame-rate window counts each picture shown and decays without.
    noteFrame(shown);
    m_newFrameShown = false;
    if (m_stepSeekComplete) {
        const std::string description
            = (m_stepping ? std::string("Step Complete") : std::string("Seek Complete "))
            + std::to_string(m_stepTarget);
        notifyStatus(m_stepping ? "NetStream.Step.Complete" : "NetStream.Seek.Complete", "status",
            description.c_str());
        m_stepping = false;
        m_stepSeekComplete = false;
        m_stepTarget = -1;
    }
    return shown;
}

bool NetStream::presentFrame(int32_t timeMs, bool)
{
    if (m_playBuffer.bufferTime() != 0 && m_playBuffer.isBuffering() && !endReached() && !m_needFirstFrame)
        return false;
    if (m_playBuffer.bufferTime() == 0 && !hasAudio())
        timeMs = 0x7FFFFFFE;
    if (m_timeFrozen && m_frozenTimeMs < 0)
        return false;
    DecodedFrame frame;
    {
        std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
        if (!m_decoder || !m_decoder->getFrame(timeMs, frame, m_needFirstFrame))
            return false;
    }
    if (m_seekPending) {
        if (frame.time >= m_stepTarget)
            m_stepSeekComplete = true;
        m_seekPending = false;
        if (!m_stepSeekComplete)
            m_stepTarget = -1;
    }
    if (frame.empty() || (frame.validityCheck && !frame.validityCheck->stillValid(frame))) {
        if (!frame.empty())
            m_decoder->releaseFrame(frame);
        return false;
    }
    m_newFrameShown = true;
    m_lastShownFrameTime = frame.time;
    m_needFirstFrame = false;
    ++m_decodedFrames;
    releaseCurrentFrame();
    m_currentFrame = frame;
    if (frame.width && frame.height
        && (frame.width != m_codecs.videoWidth || frame.height != m_codecs.videoHeight))
        videoDimensionChanged(frame.width, frame.height);
    return true;
}

void NetStream::videoDimensionChanged(int32_t width, int32_t height)
{
    m_renderStateChanged = true;
    m_displayRect[0] = -1;
    m_codecs.videoWidth = width;
    m_codecs.videoHeight = height;
    notifyStatus("NetStream.Video.DimensionChange", "status");
}
