// media/stream/netstream/NetStreamFeeder.cpp: the "NetStreamDataFeeder"
// thread, which moves the play buffer's media into the decoder in
// timestamp order across audio and video, as fast as the decoder takes it.
// It never waits on the decoder: a full decoder refuses, and the thread
// tries again on its next pass, at most 15 ms later.
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

constexpr int kPassIntervalMs = 15;
// A stream without a buffer time takes its messages from the direct queue
// as they fall due: its sound this far ahead of its time, so that the
// decoder has it ready when the time reaches it. A picture falls due at
// its own time: of the pictures due then, the disposable ones behind the
// newest are late and skipped, which a lead would do to pictures still
// in time.
constexpr int32_t kDirectAudioLeadMs = 250;

bool isAacHeader(const MediaMessageBuffer& m)
{
    return m.type() == 8 && m.dataSize() > 1 && (m.payload()[0] >> 4) == 10 && m.payload()[1] == 0;
}

bool isAvcSequenceHeader(const MediaMessageBuffer& m)
{
    return m.type() == 9 && m.dataSize() > 1 && (m.payload()[0] & 0x0F) == kCodecAvc && m.payload()[1] == 0
        && (m.payload()[0] >> 4) != 5;
}

bool isInformationFrame(const MediaMessageBuffer* m)
{
    return m && m->type() == 9 && m->dataSize() > 1 && (m->payload()[0] >> 4) == 5;
}

} // namespace

void NetStream::startFeeder()
{
    if (m_feederThread.joinable()) {
        if (m_feederThread.get_id() == std::this_thread::get_id())
            return;
        m_feederRunning = false;
        m_feederEvent.signal();
        m_feederThread.join();
    }
    m_playBuffer.setWakeEvent(&m_feederEvent);
    m_decoderClient.setWakeEvent(&m_feederEvent);
    m_feederRunning = true;
    m_feederThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "NetStreamDataFeeder");
        feederLoop();
    });
}

void NetStream::stopFeeder()
{
    m_feederStopping = true;
    m_feederRunning = false;
    m_feederEvent.signal();
    if (m_feederThread.get_id() == std::this_thread::get_id())
        return;
    if (m_feederThread.joinable())
        m_feederThread.join();
    m_feederStopping = false;
}

void NetStream::feederLoop()
{
    while (m_feederRunning) {
        if (!m_feederThreadHeld)
            feederPass();
        m_feederEvent.wait(kPassIntervalMs);
    }
}

bool NetStream::fedLocally() const
{
    return onNullConnection();
}

// A stream fed here knows its end from its buffer; a media-server stream
// only from the server: its Play.Stop after the start (or the buffer's own
// Play.Stop posted with a start) marks it, its next Play.Start clears it.
bool NetStream::endReached() const
{
    return fedLocally() ? m_playBuffer.reachedEnd() : m_stoppedAfterStart;
}

void NetStream::pushPending()
{
    feedSample(nullptr, true);
}

MediaMessageBuffer* NetStream::queuedHead(int kind) const
{
    if (!feedsFromDirectQueue())
        return m_playBuffer.peek(kind);
    if ((kind == NetStreamBuffer::kAudio || kind == NetStreamBuffer::kVideo) && m_queues.directDue[kind])
        return m_queues.directDue[kind].get();
    return m_queues.direct.peek(kind);
}

MediaMessageBuffer* NetStream::firstQueuedAudio() const
{
    if (!feedsFromDirectQueue())
        return m_playBuffer.firstNonEmpty(NetStreamBuffer::kAudio);
    if (const auto& due = m_queues.directDue[NetStreamBuffer::kAudio]; due && due->dataSize() > 0)
        return due.get();
    for (const auto& message : m_queues.direct.queued(NetStreamBuffer::kAudio))
        if (message->dataSize() > 0)
            return message.get();
    return nullptr;
}

bool NetStream::hasQueuedKind(int kind) const
{
    return queuedHead(kind) != nullptr;
}

int32_t NetStream::directDueTime(int kind)
{
    const int32_t now = m_timeFrozen ? std::max(m_frozenTimeMs, 0) : currentTimeMs();
    const int32_t lead = kind == NetStreamBuffer::kAudio ? kDirectAudioLeadMs : 0;
    return now > INT32_MAX - lead ? INT32_MAX : now + lead;
}

std::shared_ptr<MediaMessageBuffer> NetStream::feedHead(int kind)
{
    if (!feedsFromDirectQueue())
        return m_playBuffer.peekShared(kind);
    std::shared_ptr<MediaMessageBuffer>& due = m_queues.directDue[kind];
    if (!due)
        due = m_queues.direct.popDue(kind, directDueTime(kind));
    return due;
}

MediaMessageBuffer* NetStream::feedNext(int kind) const
{
    if (!feedsFromDirectQueue())
        return m_playBuffer.second(kind);
    // The due head is out of the queue: the queue's head comes after it.
    if ((kind == NetStreamBuffer::kAudio || kind == NetStreamBuffer::kVideo) && m_queues.directDue[kind])
        return m_queues.direct.peek(kind);
    const auto& queued = m_queues.direct.queued(kind);
    return queued.size() > 1 ? queued[1].get() : nullptr;
}

void NetStream::dropFeedHead(int kind)
{
    if (!feedsFromDirectQueue()) {
        m_playBuffer.removeHead(kind);
        return;
    }
    if ((kind == NetStreamBuffer::kAudio || kind == NetStreamBuffer::kVideo) && m_queues.directDue[kind])
        m_queues.directDue[kind].reset();
    else
        m_queues.direct.popDue(kind, INT32_MAX);
}

void NetStream::chooseStartTime()
{
    MediaMessageBuffer* audio = queuedHead(NetStreamBuffer::kAudio);
    MediaMessageBuffer* video = queuedHead(NetStreamBuffer::kVideo);
    MediaMessageBuffer* data = queuedHead(NetStreamBuffer::kOther);
    const bool direct = m_playBuffer.bufferTime() == 0;
    const bool startWanted = direct || endReached() || !m_playBuffer.isBuffering();
    auto atStepOr = [&](int32_t time) {
        if ((!fedLocally() || (m_decodeOptions & kLocalStartsAtStep)) && m_stepTarget != -1)
            m_frozenTimeMs = m_stepTarget;
        else
            m_frozenTimeMs = time;
    };
    // Video that starts before the audio plays from at most 500 ms
    // before it, behind a silent marker.
    auto earlierVideo = [&] {
        if (!video || int32_t(video->timestamp()) >= m_frozenTimeMs
            || int32_t(video->timestamp()) < m_stepTarget)
            return;
        const int32_t at = std::max(int32_t(video->timestamp()), m_frozenTimeMs - 500);
        appendPending(MediaSample::make(kSampleEmpty, at));
        m_frozenTimeMs = at;
        m_lastAudioEmpty = true;
    };
    if (!hasAudio()) {
        MediaMessageBuffer* first = video ? video : startWanted ? (audio ? audio : data) : nullptr;
        if (first)
            atStepOr(int32_t(first->timestamp()));
        else if (m_endSignalled)
            atStepOr(m_lastShownFrameTime);
    } else if (audio) {
        m_frozenTimeMs = std::max(int32_t(audio->timestamp()), 0);
        earlierVideo();
    } else if (m_endSignalled) {
        m_frozenTimeMs = std::max(m_lastDeliveredAudioTime, 0);
        earlierVideo();
    } else if (startWanted && (video || data)) {
        const int32_t at = int32_t((video ? video : data)->timestamp());
        appendPending(MediaSample::make(kSampleEmpty, at));
        m_frozenTimeMs = at;
        m_lastAudioEmpty = true;
    }
}

void NetStream::feederPass()
{
    // Counted as ended once both locks are released, whichever way the
    // pass ends.
    struct PassEnd {
        std::atomic<uint32_t>& done;
        ~PassEnd() { done.fetch_add(1, std::memory_order_release); }
    } passEnd { m_feederPassesDone };
    std::lock_guard<std::recursive_mutex> decoderHold(m_decoderLock);
    ++m_feederPasses;
    std::lock_guard<std::recursive_mutex> directHold(m_queues.directLock);
    std::lock_guard<std::recursive_mutex> bufferHold(m_playBuffer.lock());
    const bool direct = m_playBuffer.bufferTime() == 0;
    bool mayFeed = !m_restartRequested && !(direct && paused());
    if (m_timeFrozen && m_frozenTimeMs < 0 && m_decoder) {
        chooseStartTime();
        if (m_frozenTimeMs >= 0 && m_needDecoderSeek) {
            m_needDecoderSeek = false;
            m_decoder->seek(m_frozenTimeMs);
        }
        if (m_frozenTimeMs < 0)
            mayFeed = false;
        pushPending();
    }
    if (!m_decoder || !mayFeed)
        return;
    uint32_t horizon = m_feedLimitMs;
    bool blocked[2] = { false, false };
    const bool throughPlayout = playoutTakesAudio();
    while (!m_feederStopping) {
        MediaMessageBuffer* audio
            = throughPlayout ? playoutAudioHead() : feedHead(NetStreamBuffer::kAudio).get();
        MediaMessageBuffer* video = feedHead(NetStreamBuffer::kVideo).get();
        const bool audioAtStart = audio != nullptr;
        int kind;
        if (blocked[1])
            kind = 0;
        else if (video)
            kind = blocked[0]                                                        ? 1
                : audio && int32_t(audio->timestamp()) < int32_t(video->timestamp()) ? 0
                                                                                     : 1;
        else
            kind = 0;
        const bool inOrder = !blocked[0] && !blocked[1];
        MediaMessageBuffer* head = kind == 0 ? audio : video;
        MediaMessageBuffer* other = kind == 0 ? video : audio;
        if (!head) {
            // End handling: nothing of the chosen kind is queued.
            const bool atEnd = other ? fedLocally() && m_playBuffer.reachedEnd() : endReached();
            if (atEnd && !paused()) {
                // Media still to fall due is not the end either.
                if (audio || video || hasQueuedMedia())
                    break;
                if (!m_endSignalled) {
                    m_endSignalled = true;
                    m_decoder->endOfData();
                }
            }
            if (blocked[1 - kind] || !other)
                break;
            kind = 1 - kind;
            continue;
        }
        const int32_t time = int32_t(head->timestamp());
        if (kind == 0)
            m_lastAudioTaken = time;
        else
            m_lastVideoTaken = time;
        if (head->timestamp() > horizon)
            break;
        if (kind == 0 && throughPlayout) {
            playAudioThroughPlayout();
            continue;
        }
        std::shared_ptr<MediaMessageBuffer> message = feedHead(kind);
        if (feedSample(message, inOrder)) {
            if (!mayFeed)
                break;
            continue;
        }
        blocked[kind] = true;
        MediaMessageBuffer* otherHead
            = throughPlayout && kind == 1 ? playoutAudioHead() : feedHead(1 - kind).get();
        if (!blocked[1 - kind] && otherHead)
            continue;
        // Video that waits on audio which stopped coming: the audio is
        // declared finished and the time runs from here. (Sound that goes
        // to the stream playout is none of the decoder's.)
        if (!audioAtStart && !throughPlayout && kind == 1 && hasAudio() && !blocked[0]
            && m_lastAudioTaken < time && m_lastAudioTaken < currentTimeMs() + 100 && !m_timeFrozen
            && m_codecs.decodingMode == kModeSoftware && !m_lastAudioEmpty) {
            m_codecs.audioCodec = kNoCodec;
            m_frozenTimeMs = currentTimeMs();
            m_timeFrozen = true;
        }
        break;
    }
}

bool NetStream::settleDecoding(std::chrono::steady_clock::time_point deadline)
{
    using Clock = std::chrono::steady_clock;
    if (m_settleFruitless)
        deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(2 * kPassIntervalMs));
    auto gaveUp = [&] {
        m_settleFruitless = true;
        return false;
    };
    for (;;) {
        // A stopped feeder moves nothing, and one waiting for a restart
        // waits for the main thread, which is here.
        if (!m_feederRunning || m_feederStopping || m_restartRequested)
            return true;
        const uint32_t begun = m_feederPasses.load();
        const uint32_t moved = m_feederMoved.load();
        // A pass under way as the counts were read may have looked at the
        // decoder before it made room: the one after it is awaited.
        while (m_feederPassesDone.load(std::memory_order_acquire) <= begun) {
            if (!m_feederRunning)
                return true;
            if (Clock::now() >= deadline)
                return gaveUp();
            m_feederEvent.signal();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool caughtUp;
        {
            std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
            caughtUp = !m_decoder || m_decoder->caughtUp();
        }
        if (caughtUp && m_feederMoved.load() == moved) {
            m_settleFruitless = false;
            return true;
        }
        if (Clock::now() >= deadline)
            return gaveUp();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool NetStream::feedSample(const std::shared_ptr<MediaMessageBuffer>& message, bool final)
{
    // Pending samples first: everything but video, then video. The
    // separate audio decoder appends its PCM to the list as it goes (so
    // the walk goes by position), and that PCM is the main decoder's.
    for (size_t i = 0; i < m_pending.size();) {
        MediaSample* sample = m_pending[i];
        if (sample->type == kSampleVideo) {
            ++i;
            continue;
        }
        const bool taken = m_useSeparateAudioDecoder && sample->type == kSampleAudio && !sample->ownsData()
            ? feedAudioDecoder(sample)
            : m_decoder->push(sample, true);
        if (!taken)
            break;
        m_pending.erase(m_pending.begin() + std::ptrdiff_t(i));
        ++m_feederMoved;
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        MediaSample* sample = *it;
        if (sample->type != kSampleVideo) {
            ++it;
            continue;
        }
        const auto& source = sample->source();
        const bool config = source && isAvcSequenceHeader(*source) && sample != m_keptAvcConfig;
        if (config)
            sample->addRef();
        if (!m_decoder->push(sample, true)) {
            if (config)
                sample->release();
            break;
        }
        if (config) {
            if (m_keptAvcConfig)
                m_keptAvcConfig->release();
            m_keptAvcConfig = sample;
        }
        it = m_pending.erase(it);
        ++m_feederMoved;
    }
    if (!m_pending.empty() || !message)
        return false;

    const int kind = NetStreamBuffer::kindOf(*message);
    if (kind == NetStreamBuffer::kAudio || kind == NetStreamBuffer::kVideo) {
        // A new codec or configuration reconfigures the decoder or waits
        // for a restart.
        MediaMessageBuffer* const heads[2]
            = { queuedHead(NetStreamBuffer::kAudio), queuedHead(NetStreamBuffer::kVideo) };
        if (heads[kind] == message.get() && handleCodecChange(heads, kind))
            return false;
    }
    MediaSample* sample = MediaSample::overMessage(message);
    const uint8_t* payload = message->payload();
    const uint32_t size = message->dataSize();
    if (sample->type == kSampleAudio && size == 0)
        sample->type = kSampleEmpty;
    if (sample->type == kSampleAudio || sample->type == kSampleEmpty)
        m_lastAudioEmpty = size == 0;
    if (size > 0) {
        if (isAacHeader(*message) || isAvcSequenceHeader(*message)
            || (message->type() == 9 && size > 1 && (payload[0] & 0x0F) == kCodecAvc && payload[1] == 2
                && (payload[0] >> 4) != 5))
            sample->kind = kKindConfiguration;
        else if (message->type() == 9)
            switch (payload[0] >> 4) {
            case 1:
                sample->kind = kKindKeyframe;
                break;
            case 2:
                sample->kind = kKindInter;
                break;
            case 3:
                sample->kind = kKindDisposable;
                break;
            default:
                break;
            }
    }
    if (isInformationFrame(message.get())) {
        // A client-side seek sequence: 0 and 2 open it, 1 and 3 close it.
        const uint8_t command = payload[1];
        sample->release();
        if (command > 3) {
            dropFeedHead(kind);
            ++m_feederMoved;
            return true;
        }
        if (command == 0 || command == 2) {
            MediaMessageBuffer* next = feedNext(kind);
            if (!next) {
                dropFeedHead(kind);
                ++m_feederMoved;
                return false;
            }
            const bool nextCloses
                = isInformationFrame(next) && (next->payload()[1] == 1 || next->payload()[1] == 3);
            const int32_t at = int32_t(message->timestamp()) + 1;
            // Out of the queue before the configuration goes in front.
            dropFeedHead(kind);
            ++m_feederMoved;
            if (!m_seekPending && !nextCloses && m_needFirstFrame) {
                m_decoder->seek(at);
                requeueConfigSamples();
                if (m_keptAacConfig && hasAudio()) {
                    m_keptAacConfig->addRef();
                    appendPending(m_keptAacConfig);
                }
                if (!hasQueuedKind(NetStreamBuffer::kAudio) && hasAudio())
                    appendPending(MediaSample::make(kSampleEmpty, at));
            }
            m_infoSeekSequence = true;
            return true;
        }
        m_infoSeekSequence = false;
        dropFeedHead(kind);
        ++m_feederMoved;
        return true;
    }
    if (m_infoSeekSequence && sample->type == kSampleVideo) {
        MediaMessageBuffer* next = feedNext(kind);
        if (!next) {
            sample->release();
            dropFeedHead(kind);
            ++m_feederMoved;
            return false;
        }
        sample->time += isInformationFrame(next) ? 1 : -1;
    }
    sample->headerLength = MediaSample::headerLengthFor(sample->type, size ? payload[0] : 0);
    sample->addRef();
    const bool taken = m_useSeparateAudioDecoder && sample->type == kSampleAudio
        ? feedAudioDecoder(sample)
        : m_decoder->push(sample, final);
    if (!taken) {
        // Both references go: the message stays queued.
        sample->release();
        sample->release();
        return false;
    }
    if (m_decodeOptions & kReplayQueueOn)
        m_replayQueue.add(sample, false);
    if (isAacHeader(*message)) {
        sample->addRef();
        if (m_keptAacConfig)
            m_keptAacConfig->release();
        m_keptAacConfig = sample;
    } else if (isAvcSequenceHeader(*message)) {
        sample->addRef();
        if (m_keptAvcConfig)
            m_keptAvcConfig->release();
        m_keptAvcConfig = sample;
    } else if (sample->kind == kKindKeyframe && !(m_decodeOptions & kReplayQueueOn)) {
        sample->addRef();
        if (m_keptKeyframe)
            m_keptKeyframe->release();
        m_keptKeyframe = sample;
    }
    meter(kPlaybackMeter).addBytes(uint32_t(sample->size), uint32_t(sample->type));
    keepPlayedData(*message);
    dropFeedHead(kind);
    ++m_feederMoved;
    sample->release();
    return true;
}

bool NetStream::feedAudioDecoder(MediaSample* sample)
{
    if (!m_audioDecoder)
        return false;
    // One fruitless round ends the attempt; the caller retries later.
    for (int round = 0; round < 2; ++round) {
        auto bytes = std::make_unique<uint8_t[]>(4096);
        AudioReadRequest request { bytes.get() + 1, 4092, 0, 0 };
        bool pushed = false;
        bool got = m_audioDecoder->readAudio(request) && request.bytesDelivered > 0;
        if (!got) {
            pushed = m_audioDecoder->push(sample, true);
            request.bytesDelivered = 0;
            got = m_audioDecoder->readAudio(request) && request.bytesDelivered > 0;
            if (!got) {
                if (pushed)
                    return true;
                continue;
            }
        }
        const AudioFormatRecord& format = m_codecs.audioFormat;
        const uint8_t rateIndex = format.rate >= 44100 ? 3
            : format.rate >= 22050                     ? 2
            : format.rate >= 11025                     ? 1
                                                       : 0;
        bytes[0]
            = uint8_t(rateIndex << 2 | (format.sampleBits == 16 ? 2 : 0) | (format.channels == 2 ? 1 : 0));
        MediaSample* pcm = MediaSample::make(
            kSampleAudio, request.mediaTime, std::move(bytes), request.bytesDelivered + 1);
        pcm->headerLength = 1;
        appendPending(pcm);
        if (pushed)
            return true;
    }
    return false;
}
