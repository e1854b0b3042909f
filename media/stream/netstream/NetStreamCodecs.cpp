// media/stream/netstream/NetStreamCodecs.cpp: what a stream reads of its
// codecs from the head of its queues, when playback may start, and how a
// codec or configuration change met by the feeder either reconfigures the
// decoder in place or asks for a restart.
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <algorithm>

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Data messages this early go out before the codecs are read (a stream's
// onMetaData usually sits at 0).
constexpr uint32_t kEarlyDataMs = 9;
// Audio that starts this much after the video is another track's.
constexpr int32_t kAudioLateMs = 300;
// The answer for a stream whose audio is only empty messages: MP3 44 kHz
// 16-bit stereo, the format the sound system starts silent output in.
constexpr int32_t kSilentFormat = 47;

} // namespace

// The result is the whole first payload byte of the oldest audio message that has data, not just
// its codec bits, so handleCodecChange can compare it with a later message's first byte. With no
// audio queued it is kNoCodec.
int32_t NetStream::probeSoundFormat()
{
    Hold direct(m_queues.directLock);
    Hold queue(m_playBuffer.lock());
    // The audio queued, oldest first: the play buffer's, or the direct
    // queue's with the message the feeder holds as due in front.
    std::vector<MediaMessageBuffer*> audio;
    if (!feedsFromDirectQueue()) {
        for (const auto& message : m_playBuffer.queued(NetStreamBuffer::kAudio))
            audio.push_back(message.get());
    } else {
        if (const auto& due = m_queues.directDue[NetStreamBuffer::kAudio])
            audio.push_back(due.get());
        for (const auto& message : m_queues.direct.queued(NetStreamBuffer::kAudio))
            audio.push_back(message.get());
    }
    MediaMessageBuffer* video = queuedHead(NetStreamBuffer::kVideo);
    if (audio.empty())
        return kNoCodec;
    size_t at = 0;
    // The walk stops on the last message even if that one is empty, so an empty found below means
    // that all the queued audio is empty.
    while (audio[at]->dataSize() == 0 && at + 1 < audio.size())
        ++at;
    const MediaMessageBuffer& found = *audio[at];
    const bool skipped = at > 0;
    int32_t d = 0;
    if (video) {
        // With video at 1000 and sound at 1120, d is 120 and an empty sample stamped 1000 goes in
        // ahead. If empty messages were skipped, no such sample is added.
        d = int32_t(found.timestamp()) - int32_t(video->timestamp());
        // The decoder's clock starts at the video, not at the later sound.
        if (d > 0 && d < kAudioLateMs && !skipped)
            appendPending(MediaSample::make(kSampleEmpty, int32_t(video->timestamp())));
    }
    // Two cases meet here. Sound 300 ms or more behind the video gives kNoCodec. Audio that is all
    // empty gives kSilentFormat, unless it starts after a queued video, which gives kNoCodec too.
    if ((video && d >= kAudioLateMs) || found.dataSize() == 0)
        return video && d > 0 ? kNoCodec : kSilentFormat;
    return found.payload()[0];
}

// Sends out data stamped 0 to 9 ms; a message at 10 stays queued. False means that handling a
// message left the stream unable to start, and the caller must then not read codecs.
bool NetStream::dispatchEarlyData()
{
    for (;;) {
        MediaMessageBuffer* head = peekQueue(NetStreamBuffer::kOther);
        if (!head || head->timestamp() > kEarlyDataMs)
            return true;
        processDataMessage(popQueue(NetStreamBuffer::kOther));
        // A stream whose end is known waits for nothing more.
        if (!mayStartPlayback() && !endReached())
            return false;
    }
}

int NetStream::readCodecsFromQueues()
{
    if (!dispatchEarlyData())
        return 0;
    // Taken only after the early data went out, so this lock is not held here while those messages
    // are handled. probeSoundFormat takes it again, which a recursive mutex allows.
    Hold direct(m_queues.directLock);
    MediaMessageBuffer* video = queuedHead(NetStreamBuffer::kVideo);
    if (video) {
        // The low four bits name the codec: 0x17 gives 7. An empty message counts as no codec,
        // while an empty queue leaves an earlier finding in place.
        const int32_t id = video->dataSize() ? video->payload()[0] & 0x0F : 0;
        m_detectedVideoCodec = id == 0 ? kNoCodec : id;
    } else if (m_detectedVideoCodec == 0)
        m_detectedVideoCodec = kNoCodec;
    m_detectedSoundFormat = probeSoundFormat();
    // The high four bits are the codec, so 47 (0x2F) becomes 0x20. kNoCodec is passed on unmasked,
    // since masking could turn it into a codec number.
    m_codecs.audioCodec = m_detectedSoundFormat == kNoCodec ? kNoCodec : (m_detectedSoundFormat & 0xF0);
    if (m_detectedSoundFormat != kNoCodec)
        m_codecs.audioFormat = audioFormatOf(uint8_t(m_detectedSoundFormat));
    if (m_detectedVideoCodec != kNoCodec)
        m_codecs.videoCodec = m_detectedVideoCodec;
    m_codecs.queueLimitMs = decoderQueueLimit(m_playBuffer.bufferTime());
    m_codecs.client = &m_decoderClient;
    return 1;
}

// The longer of the two kinds counts, not their sum: 400 ms of video and 250 ms of audio give 400.
int32_t NetStream::bufferedMediaDuration()
{
    if (m_queues.isDirectActive()) {
        Hold direct(m_queues.directLock);
        auto span = [&](int kind) { return int32_t(m_queues.direct.queueDuration(kind)); };
        return std::max(span(NetStreamBuffer::kVideo), span(NetStreamBuffer::kAudio));
    }
    return int32_t(std::max(m_playBuffer.queueDuration(NetStreamBuffer::kVideo),
        m_playBuffer.queueDuration(NetStreamBuffer::kAudio)));
}

// Answers 1 or 0, but is no pure query: with only data queued it may start the play buffer's
// clock.
int NetStream::mayStartPlayback()
{
    // A server stream plays once the server said it started.
    const bool local = onNullConnection() || m_appendMode;
    if (!local && !m_hasStarted)
        return 0;
    const bool directActive = m_queues.isDirectActive();
    if (m_playBuffer.bufferTime() == 0 && !directActive)
        return 0;
    const int32_t a = bufferedMediaDuration();
    if (a > 0) {
        const int32_t b = std::max<int32_t>(a, int32_t(m_playBuffer.bufferLength(true)));
        const bool both = m_playBuffer.hasQueued(NetStreamBuffer::kAudio)
            && m_playBuffer.hasQueued(NetStreamBuffer::kVideo);
        const bool endKnown = local ? m_playBuffer.reachedEnd() : m_stoppedAfterStart;
        // One of these is enough. Audio alone, 1200 ms long, waits while the buffer is still
        // filling and no end is known; at 2000 ms it may start.
        if (!(endKnown || b > 1999 || m_playBuffer.bufferTime() == 0 || both || !m_playBuffer.isBuffering()))
            return 0;
        const int32_t sinceInsert = m_queues.direct.sinceLastInsert(nowMs());
        // Direct playback holds back a very short, fresh start: 40 ms of video waits if the last
        // insert was 100 ms ago, and goes once 250 ms pass without another.
        return both || b > 49 || !directActive || sinceInsert >= 250 ? 1 : 0;
    }
    // Without audio or video, time runs from the first data message. The clockRunning test keeps
    // later calls from setting the clock back; the answer stays 0.
    if (m_playBuffer.bufferTime() != 0 && !m_playBuffer.isBuffering() && !m_playBuffer.clockRunning()) {
        Hold direct(m_queues.directLock);
        Hold queue(m_playBuffer.lock());
        if (MediaMessageBuffer* data = m_playBuffer.peek(NetStreamBuffer::kOther)) {
            m_playBuffer.startClock(int32_t(data->timestamp()));
            m_timeFrozen = false;
        }
    }
    return 0;
}

// Also decides where audio goes: once the audio is acceptable, m_useSeparateAudioDecoder is
// updated, even if the video codec is then refused.
bool NetStream::checkCapabilities(const DecoderCapabilities& caps, const CodecRecord& codecs)
{
    if (caps.audioCount == 0 || caps.videoCount == 0)
        return false;
    const bool listed = caps.listsAudio(codecs.audioCodec);
    const bool audioOk = listed || (caps.listsAudio(0) && codecs.videoCodec != kNoCodec);
    if (audioOk)
        m_useSeparateAudioDecoder = !listed;
    return audioOk && caps.listsVideo(codecs.videoCodec);
}

// Puts the kept AAC configuration among the pending samples. A negative ms means the time of the
// first queued audio message, so that call needs one queued.
void NetStream::queueAacConfig(int32_t ms)
{
    if (m_codecs.audioCodec != kFormatAac)
        return;
    MediaMessageBuffer* head = m_playBuffer.peek(NetStreamBuffer::kAudio);
    if (head && NetStreamBuffer::isAacSequenceHeader(*head))
        return;
    if (ms < 0 && !head)
        return;
    if (!m_keptAacConfig)
        return;
    // The pending list gets a reference of its own, so the kept configuration can be queued again
    // later.
    m_keptAacConfig->addRef();
    m_keptAacConfig->time = ms < 0 ? int32_t(head->timestamp()) : ms;
    appendPending(m_keptAacConfig);
}

void NetStream::applyVolume(bool force)
{
    if (!m_decoder)
        return;
    const int32_t v = m_soundTransform ? (*m_soundTransform)[0] : 100;
    if (v != m_lastVolume || force) {
        m_decoder->setVolume(v & 0xFF);
        m_lastVolume = v;
    }
}

// head[0] is the next audio message, head[1] the next video message, and i picks the one examined.
// 0 lets it through; 1 holds it back, with or without a restart requested.
int NetStream::handleCodecChange(MediaMessageBuffer* const head[2], int i)
{
    MediaMessageBuffer* m = head[i];
    if (!m || m->dataSize() == 0)
        return 0;
    const uint8_t first = m->payload()[0];
    int32_t videoList[16], audioList[16];
    DecoderCapabilities caps { videoList, 16, 0, audioList, 16, 0, 0 };
    if (i == 1) {
        const int32_t codec = first & 0x0F;
        const bool header = NetStreamBuffer::isAvcSequenceHeader(*m);
        // The same codec still counts as a change when an AVC header differs from the
        // configuration in force.
        if (codec == m_detectedVideoCodec && !(header && !isCurrentAvcConfig(*m)))
            return 0;
        if (m_decoder)
            m_decoder->getCapabilities(m_codecs.videoHost, caps);
        // Changes are tried on a copy. If the marker is refused, m_codecs and the detected codec
        // stay as they were, so the same message is seen as a change again next time.
        CodecRecord copy = m_codecs;
        copy.videoCodec = codec;
        const bool softwareOnly = m_forceSoftware && header && m_currentRenderMode == 1;
        if (!softwareOnly && m_codecs.videoCodec != kNoCodec && m_decoder && checkCapabilities(caps, copy)
            && m_decoder->reconfigure(copy, copy.audioFormat)) {
            MediaSample* marker = MediaSample::make(kSampleVideoCodecChange, 0);
            marker->kind = kKindConfiguration;
            marker->markerValue = codec;
            if (!m_decoder->push(marker, true)) {
                marker->release();
                return 1;
            }
            m_codecs = copy;
            m_detectedVideoCodec = codec;
            if (auto kept = NetStreamBuffer::copyOf(*m))
                rememberAvcConfig(kept);
            return 0;
        }
        // Older audio goes first: with audio at 980 and the change at 1000, this answers 1 without
        // asking for a restart. At equal times audio goes first only if its format is the current
        // one.
        MediaMessageBuffer* audio = head[0];
        if (audio
            && (int32_t(audio->timestamp()) < int32_t(m->timestamp())
                || (audio->timestamp() == m->timestamp() && audio->dataSize()
                    && audio->payload()[0] == m_detectedSoundFormat)))
            return 1;
        if (header) {
            // The restarted decoder takes this header as the one in force:
            // the old one kept would make it look like a change again.
            for (MediaSample** kept : { &m_keptKeyframe, &m_keptAvcConfig })
                if (*kept) {
                    (*kept)->release();
                    *kept = nullptr;
                }
        }
        m_restartRequested = true;
        m_forceSoftware = false;
        return 1;
    }
    // The whole byte is compared, so 0x2F followed by 0x2B is a change although the codec stays
    // 0x20.
    if (first == m_detectedSoundFormat)
        return 0;
    if (m_decoder)
        m_decoder->getCapabilities(m_codecs.videoHost, caps);
    CodecRecord copy = m_codecs;
    copy.audioFormat = audioFormatOf(first);
    copy.audioCodec = first & 0xF0;
    if (m_detectedSoundFormat == kNoCodec)
        m_codecs.audioFormat = copy.audioFormat;
    MediaDecoder* target = m_useSeparateAudioDecoder ? m_audioDecoder : m_decoder;
    if (target && checkCapabilities(caps, copy) && target->reconfigure(copy, copy.audioFormat)) {
        MediaSample* marker = MediaSample::make(kSampleAudioFormatChange, int32_t(m->timestamp()));
        marker->markerValue = m_useSeparateAudioDecoder ? 0 : first;
        marker->markerFormat = copy.audioFormat;
        if (!m_decoder->push(marker, true)) {
            marker->release();
            return 1;
        }
        // Must precede queueAacConfig, which reads the audio codec from m_codecs. The volume is
        // forced because an unchanged value would otherwise not be sent to the reconfigured
        // decoder.
        m_codecs = copy;
        queueAacConfig(-1);
        applyVolume(true);
        if (!m_paused && !m_playBuffer.soundChannel() && m_codecs.decodingMode == kModeSoftware) {
            m_timeFrozen = true;
            m_frozenTimeMs = int32_t(m->timestamp());
        }
        m_detectedSoundFormat = first;
        return 0;
    }
    MediaMessageBuffer* video = head[1];
    // The mirror of the video case: earlier video goes before the restart, and video of the same
    // time only if it keeps the codec and is no AVC header.
    if (video
        && (int32_t(video->timestamp()) < int32_t(m->timestamp())
            || (video->timestamp() == m->timestamp() && video->dataSize()
                && (video->payload()[0] & 0x0F) == m_codecs.videoCodec
                && !NetStreamBuffer::isAvcSequenceHeader(*video))))
        return 1;
    m_restartRequested = true;
    return 1;
}
