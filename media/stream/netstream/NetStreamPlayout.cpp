// media/stream/netstream/NetStreamPlayout.cpp: the streamed playout of a
// stream without a buffer time. Its sound does not go through the decoder
// and a mixer channel: the feeder hands each audio message of the direct
// queue, as it comes, to a stream audio player of the sound system, which
// keeps its own delay against the arrivals and plays through an output of
// its own; the stream's time is that player's played time.
#include "media/stream/netstream/NetStreamPlayout.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"

#include <algorithm>

namespace {

bool isSequenceHeaderOfAac(const MediaMessageBuffer& m)
{
    return m.type() == 8 && m.dataSize() > 1 && (m.payload()[0] >> 4) == 10 && m.payload()[1] == 0;
}

constexpr int32_t kPlayoutAacCodec = 10 << 4;

} // namespace

void NetStream::resetAudioPlayout()
{
    if (!m_queues.isDirectActive()) {
        deleteAudioPlayout();
        return;
    }
    if (m_audioPlayout || (m_decodeOptions & kNoAudioBypass))
        return;
    if (!m_playoutFeed)
        m_playoutFeed = std::make_unique<NetStreamPlayoutFeed>(m_keptAacConfig);
    const CTGlobals* globals = m_player ? m_player->globals() : nullptr;
    auto playout = std::make_unique<StreamAudioPlayer>(
        m_player, m_playoutFeed.get(), globals && globals->config().convert8kAnd16kAudio);
    // A host without a streamed output would only drop the sound: it stays
    // on the decoder and the mixer.
    if (!playout->output())
        return;
    // The feeder reads it under the queue locks.
    std::lock_guard<std::recursive_mutex> directHold(m_queues.directLock);
    std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
    m_audioPlayout = std::move(playout);
}

void NetStream::endPlayoutSound()
{
    // Under the queue locks, as the feeder plays its messages.
    std::lock_guard<std::recursive_mutex> directHold(m_queues.directLock);
    std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
    if (m_audioPlayout)
        m_audioPlayout->playMessage(StreamAudioMessage {});
}

void NetStream::deleteAudioPlayout()
{
    std::unique_ptr<StreamAudioPlayer> gone;
    {
        std::lock_guard<std::recursive_mutex> directHold(m_queues.directLock);
        std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
        gone = std::move(m_audioPlayout);
    }
    // Its output stops outside the stream's locks.
    gone.reset();
}

void NetStream::playerGone()
{
    // The feeder reads the player's clock.
    stopFeeder();
    std::unique_ptr<StreamAudioPlayer> gone;
    {
        std::lock_guard<std::recursive_mutex> directHold(m_queues.directLock);
        std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
        gone = std::move(m_audioPlayout);
    }
    if (gone)
        gone->forgetPlayer();
}

StreamAudioPlayer* NetStream::streamPlayout() const
{
    // A clip that plays the stream's sound would own the playout.
    return m_audioTargets.empty() ? m_audioPlayout.get() : nullptr;
}

uint32_t NetStream::liveDelay() const
{
    const uint32_t queued = m_queues.direct.length();
    StreamAudioPlayer* playout = streamPlayout();
    return playout ? std::max(queued, uint32_t(std::max(playout->queuedMs(), 0))) : queued;
}

bool NetStream::playoutTakesAudio() const
{
    return m_audioPlayout && feedsFromDirectQueue() && m_codecs.decodingMode == kModeSoftware
        && !(m_decodeOptions & kNoAudioBypass);
}

MediaMessageBuffer* NetStream::playoutAudioHead()
{
    // Due ahead of the stream's time by as much as the playout holds
    // without hurrying (its delay and a fifth). What came early (a burst
    // of a server's backlog) waits in the direct queue, as it does for the
    // decoder: handed over at once, it would pile up in the playout, which
    // shortens a queue past its delay and drops whole messages at 3 s.
    std::shared_ptr<MediaMessageBuffer>& due = m_queues.directDue[NetStreamBuffer::kAudio];
    // The playout starts sounding with the stream's clock, as the
    // decoder's sound output does: not while the start time waits for the
    // update to let it run (the pictures would trail the sound).
    if (!due && m_timeFrozen && !m_audioPlayout->isPlaying())
        return nullptr;
    if (!due) {
        const int64_t now = m_timeFrozen ? std::max(m_frozenTimeMs, 0) : currentTimeMs();
        const int64_t lead = int64_t(m_audioPlayout->delayEstimate());
        due = m_queues.direct.popDue(
            NetStreamBuffer::kAudio, int32_t(std::min<int64_t>(now + lead, INT32_MAX)));
    }
    return due.get();
}

void NetStream::playAudioThroughPlayout()
{
    playoutAudioHead();
    std::shared_ptr<MediaMessageBuffer> message = std::move(m_queues.directDue[NetStreamBuffer::kAudio]);
    if (!message)
        return;
    ++m_feederMoved;
    const uint32_t size = message->dataSize();
    if (size == 0) {
        m_codecs.audioCodec = kNoCodec;
        m_detectedSoundFormat = kNoCodec;
    } else if (m_codecs.audioCodec == kPlayoutAacCodec && isSequenceHeaderOfAac(*message)) {
        MediaSample* sample = MediaSample::overMessage(message);
        sample->kind = kKindConfiguration;
        sample->headerLength = 2;
        if (m_keptAacConfig)
            m_keptAacConfig->release();
        m_keptAacConfig = sample;
    }
    m_lastDeliveredAudioTime = int32_t(message->timestamp());
    m_deliveredAudioKnown = true;
    StreamAudioMessage audio;
    audio.timestamp = int32_t(message->timestamp());
    audio.streamId = message->streamId();
    audio.payload.assign(message->payload(), message->payload() + size);
    SoundXform xform;
    if (m_soundTransform)
        xform = soundXformOf(*m_soundTransform);
    m_audioPlayout->playMessage(audio, nullptr, m_soundTransform ? &xform : nullptr);
}
