// media/stream/netstream/NetStreamPlayerOperations.cpp: what the player
// asks of every stream in its walks (player/core/PlayerStreams.h): playback
// given up and resumed, output suspended and restored, decoders released
// for a new rendering, the display rectangle forgotten; and the stop and
// restart of decoding they use.
//
// Hardware exclusivity and suspension are the streams' that carry the
// exclusive-hardware option: only those give up or suspend what they play.
#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/netstream/NetStream.h"

#include "media/stream/netstream/StreamController.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "player/core/PlayerStreams.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>

namespace {

// The player's streams are this layer's: a stream of the connection that
// is no NetStream (none in a player) is left alone.
NetStream* streamOf(NetStreamHooks* hooks)
{
    return dynamic_cast<NetStream*>(hooks);
}

// One of the stream's steps as an operation of the player's table.
template <void (NetStream::*Step)()> void onStream(NetStreamHooks* hooks)
{
    if (NetStream* stream = streamOf(hooks))
        (stream->*Step)();
}

} // namespace

void NetStream::installStreamOperations()
{
    StreamOperations operations;
    operations.resumePlayback = onStream<&NetStream::resumeOutput>;
    operations.pausePlayback = [](NetStreamHooks* hooks, int32_t mode) {
        if (NetStream* stream = streamOf(hooks))
            stream->yieldHardwarePlayback(mode);
    };
    operations.suspendOutput = onStream<&NetStream::suspend>;
    operations.restoreOutput = onStream<&NetStream::resumeFromSuspend>;
    operations.releaseDecoderResources = onStream<&NetStream::reviewHardwareDecoding>;
    operations.resetDecoderState = onStream<&NetStream::resetDisplayRect>;
    operations.appendToArray = [](NetStreamHooks* hooks, tvmplus::ArrayObject* array) {
        if (tvmplus::ScriptObject* object = hooks->scriptObject())
            array->push(object->toAtom());
    };
    operations.bufferedBytes = [](NetStreamHooks* hooks) -> uint64_t {
        NetStream* stream = streamOf(hooks);
        if (!stream)
            return 0;
        double bytes = 0;
        for (const int kind : { NetStreamBuffer::kAudio, NetStreamBuffer::kVideo, NetStreamBuffer::kOther })
            bytes += stream->bufferByteLength(kind, true);
        return bytes > 0 ? uint64_t(bytes) : 0;
    };
    setStreamOperations(operations);
}

void NetStream::resumeOutput()
{
    if (m_decoder)
        return;
    // Decoding starts again at the next update: from the kept samples when
    // the replay queue holds them, else from what is queued.
    if ((m_decodeOptions & kExclusiveHardware) && !m_paused && !m_closing) {
        m_decoderStartPending = true;
        if (m_controller)
            m_controller->setTransmit(true);
    }
    wakeFeeder();
}

void NetStream::yieldHardwarePlayback(int32_t hint)
{
    // A software stream without video holds no hardware.
    if (m_codecs.videoCodec == kNoCodec && m_codecs.decodingMode == kModeSoftware)
        return;
    if (!(m_decodeOptions & kExclusiveHardware))
        return;
    if (!m_decoder) {
        m_decoderStartPending = false;
        return;
    }
    const bool yields = m_paused ? hint < 2 : (hint == 0 || (hint == 1 && m_drainAtEnd));
    if (!yields)
        return;
    stopDecoding();
    if (m_controller)
        m_controller->setTransmit(false);
}

void NetStream::suspend()
{
    if (!(m_decodeOptions & kExclusiveHardware) || m_paused || m_suspended)
        return;
    m_playBuffer.stopAudioOutput();
    {
        std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
        if (m_decoder && !m_decoderPaused)
            m_decoder->pause(nowMs(), 1000);
        m_decoderPaused = true;
    }
    m_suspended = true;
    if (!m_timeFrozen) {
        m_frozenTimeMs = currentTimeMs();
        m_timeFrozen = true;
    }
    if (m_controller)
        m_controller->setTransmit(false);
}

void NetStream::resumeFromSuspend()
{
    if ((m_decodeOptions & kExclusiveHardware) && m_suspended && !m_drainAtEnd) {
        {
            std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
            if (m_decoder && m_decoderPaused)
                m_decoder->resume();
            m_decoderPaused = false;
        }
        if (m_controller)
            m_controller->setTransmit(true);
    }
    m_suspended = false;
    wakeFeeder();
}

void NetStream::reviewHardwareDecoding()
{
    const bool softwareDecoder
        = m_decoder && m_currentRenderMode != 1 && m_codecs.decodingMode != kModeHardware;
    const bool handedOut = m_videoHost && m_videoHost->handedOut();
    if (!softwareDecoder && !handedOut)
        return;
    restartForNewTarget();
    if (m_videoHost)
        m_videoHost->reset();
}

void NetStream::resetDisplayRect()
{
    std::fill(std::begin(m_displayRect), std::end(m_displayRect), 0);
}

void NetStream::stopDecoding()
{
    stopFeeder();
    m_playBuffer.stopAudioOutput();
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    releaseCurrentFrame();
    if (m_decoder) {
        m_decoder->release();
        m_decoder = nullptr;
    }
    m_decoderPaused = false;
}

void NetStream::restartForNewTarget()
{
    stopDecoding();
    m_decoderStartPending = true;
    if (m_decodeOptions & kReplayQueueOn)
        return;
    // The new decoder starts at a picture it can decode alone.
    std::lock_guard<std::recursive_mutex> hold(m_playBuffer.lock());
    while (MediaMessageBuffer* video = m_playBuffer.peek(NetStreamBuffer::kVideo)) {
        if (NetStreamBuffer::isKeyframe(*video) && video->dataSize() > 1)
            break;
        m_playBuffer.removeHead(NetStreamBuffer::kVideo);
    }
    MediaMessageBuffer* video = m_playBuffer.peek(NetStreamBuffer::kVideo);
    MediaMessageBuffer* audio = m_playBuffer.peek(NetStreamBuffer::kAudio);
    if (video && audio && hasAudio())
        video->setTimestamp(audio->timestamp());
}
