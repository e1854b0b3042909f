// media/stream/netstream/NetStreamClose.cpp: the operations that end or
// restart what a stream does (close, the pipeline reset) and the small
// timing operations the controllers share (the queues' buffer times, the
// buffer length, the clock of outgoing messages).
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "runtime/gc/TelemetrySpan.h"

namespace {

// Decode options: close drops the decoders even with a display attached;
// the option word at rest.
constexpr uint32_t kCloseDropsDecoders = 0x04;
constexpr uint32_t kDecodeOptionsAtRest = 0x80;

} // namespace

void NetStream::close(bool force)
{
    VHgc::TelemetrySpan span(CorePlayer::telemetryOf(m_player), ".network.close");
    m_closeDeferred = false;
    logQoSSummary();
    if (m_controller)
        m_controller->sendCloseCommands(force);
    // The file playback goes (its thread stops once no status holds it).
    cancelLoads();
    m_appendMode = false;
    // With a display that shows the stream the decoders stay, so its last
    // picture remains; forced, or with nothing to show it on, they go. A
    // Video shows it only while it stands in a display tree.
    bool inTree = m_displayInTree;
    if (m_displays)
        if (SObject* node = attachedVideoNode())
            inTree = inTree && node->parent();
    const bool dropDecoders
        = !m_displayAttached || force || !inTree || (m_decodeOptions & kCloseDropsDecoders);
    if (dropDecoders) {
        // The feeder goes and the decoders with it (outside the decoder
        // lock, which the feeder takes).
        releaseDecoding();
        resetPipeline(false, force);
    } else {
        // Kept for the picture alone: nothing more is fed, decoded or
        // heard. The held frame stays for the display to draw.
        stopFeeder();
        m_playBuffer.stopAudioOutput();
        std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
        if (m_decoder) {
            m_decoder->pause(nowMs(), 1000);
            m_decoder->stop(false);
            m_decoderPaused = true;
        }
        // The pictures pooled for the decoders to draw into go; the one
        // shown is the stream's own and stays.
        if (m_videoHost)
            m_videoHost->flush();
        m_keepsPicture = true;
    }
    setQueueBufferTimes(m_bufferTime, true);
    m_paused = false;
    m_time = 0;
    m_direction = kIdle;
    m_currentFps = 0;
    m_decodedFrames = 0;
    m_queues.setDirectActive(false);
    {
        std::lock_guard<std::recursive_mutex> hold(m_queues.queueLock);
        m_queues.lastVideoTime = -1;
        m_queues.resumeTime = -1;
        m_queues.pausedState = 0;
        m_queues.pauseNotifications = 0;
    }
    m_maxPauseBufferTime = kDefaultMaxPauseBufferTime;
    m_audioSampleAccess = false;
    m_videoSampleAccess = false;
    {
        // The video-message meter counts over the stream's life.
        std::lock_guard<std::recursive_mutex> hold(m_qosLock);
        for (int k = 0; k < kMeterCount; ++k)
            if (k != kVideoCountMeter)
                m_meters[size_t(k)].reset();
    }
    m_audioLossFallback = 0;
    m_videoLossFallback = 0;
    m_droppedFrames = 0;
    m_uri.clear();
    deleteAudioPlayout();
    forgetMetadata();
}

void NetStream::resetPipeline(bool forget, bool remove)
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    if (m_controller)
        m_controller->resetFlags(forget);
    if (forget)
        m_forcedBuffer = false;
    if (remove) {
        m_controller.reset();
        // A display that showed the stream is cleared.
        m_keepsPicture = false;
        clearDisplayedPictures();
    }
    m_decodeOptions = kDecodeOptionsAtRest;
    m_videoCodec = kNoCodec;
    m_audioFormat = kNoCodec;
    m_pendingTransitionOffset = -1;
    {
        std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
        std::lock_guard<std::recursive_mutex> queue(m_queues.queueLock);
        m_heldPlayComplete.reset();
        // A stream that played to its end once starts its next play with
        // its end of play still to come.
        m_playCompletePending = false;
        m_playCompleteReleased = false;
        m_drainAtEnd = false;
    }
}

void NetStream::setQueueBufferTimes(uint32_t ms, bool flush)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_queues.queueLock);
        m_queues.playBufferTime = ms;
        m_playBuffer.setBufferTime(ms);
    }
    m_queues.setPublishBufferTime(ms);
    m_publishQueue.setBufferTime(ms);
    if (ms == 0 || flush) {
        m_playBuffer.flush(false, false);
        m_queues.flushPlayBuffer();
        m_queues.resetPublishQueue();
        m_publishQueue.reset();
    }
    if (m_direction == kPlaying)
        m_queues.setDirectActive(ms == 0);
    if (m_direction == kPublishing && ms != 0) {
        // Buffered publishing paces from the queue: what waits unsent in
        // the audio and video channels goes.
        for (int k : { kAudioChannel, kVideoChannel })
            if (MediaMessageQueue* queue = m_channels[size_t(k)].get())
                queue->clearOutgoing();
    }
}

double NetStream::bufferLength() const
{
    switch (m_direction) {
    case kPublishing:
        return m_publishQueue.length();
    case kPlaying:
        if (m_queues.playBufferTime != 0) {
            std::lock_guard<std::recursive_mutex> hold(m_queues.queueLock);
            // What the play buffer holds; the mark stands until media came.
            if (m_playBuffer.hasMedia())
                return const_cast<NetStreamBuffer&>(m_playBuffer).bufferLength(true);
            return m_queues.playBufferLength;
        }
        if (m_queues.isDirectActive()) {
            return m_queues.directLength();
        }
        return 0;
    default:
        return 0;
    }
}

uint32_t NetStream::playerMillis() const
{
    return m_player ? uint32_t(m_player->clock()) : 0;
}
