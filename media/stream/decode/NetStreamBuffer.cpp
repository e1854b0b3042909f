// media/stream/decode/NetStreamBuffer.cpp
#include "media/stream/decode/NetStreamBuffer.h"
#include "media/sound/CSoundChannel.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/MediaDecoder.h"
#include "player/core/base/CriticalSectionLocker.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/ThreadEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// An empty audio message this long into the buffer starts a live stream.
constexpr uint32_t kEmptyAudioStartMs = 40;
constexpr int32_t kPostIntervalMs = 100;
// Frames around the position a step looks at, for frames whose
// presentation order differs from their decoding order.
constexpr int kStepReorderWindow = 5;
constexpr int kStepCollect = 10;

bool hasPayload(const MediaMessageBuffer& m)
{
    return m.dataSize() > 0;
}

int frameType(const MediaMessageBuffer& m)
{
    return m.payload()[0] >> 4;
}

// The timestamp-1 information frame some servers send ahead of video.
bool isLeadingInfoFrame(const MediaMessageBuffer& m)
{
    return m.type() == 9 && hasPayload(m) && frameType(m) == 5 && m.timestamp() == 1;
}

bool samePayload(const MediaMessageBuffer& a, const MediaMessageBuffer& b)
{
    return a.timestamp() == b.timestamp() && a.dataSize() == b.dataSize()
        && std::memcmp(a.payload(), b.payload(), a.dataSize()) == 0;
}

bool supportedSoundFormat(int format)
{
    return format <= 8 || format == 10 || format == 11;
}

int32_t signed24(const uint8_t* bytes)
{
    int32_t v = int32_t(bytes[0]) << 16 | int32_t(bytes[1]) << 8 | bytes[2];
    return (v & 0x800000) ? v - 0x1000000 : v;
}

} // namespace

int NetStreamBuffer::kindOf(const MediaMessageBuffer& message)
{
    switch (message.type()) {
    case 8:
        return kAudio;
    case 9:
        return kVideo;
    case 23:
        return kAggregate;
    default:
        return kOther;
    }
}

bool NetStreamBuffer::isKeyframe(const MediaMessageBuffer& m)
{
    return m.type() == 9 && hasPayload(m) && frameType(m) == 1;
}

bool NetStreamBuffer::isInfoFrame(const MediaMessageBuffer& m)
{
    return m.type() == 9 && hasPayload(m) && frameType(m) == 5;
}

bool NetStreamBuffer::isAvcMessage(const MediaMessageBuffer& m)
{
    return m.type() == 9 && m.dataSize() >= 2 && (m.payload()[0] & 0x0F) == 7;
}

bool NetStreamBuffer::isAvcSequenceHeader(const MediaMessageBuffer& m)
{
    return isAvcMessage(m) && m.payload()[1] == 0 && frameType(m) != 5;
}

bool NetStreamBuffer::isAvcEndOfSequence(const MediaMessageBuffer& m)
{
    return isAvcMessage(m) && m.payload()[1] == 2;
}

bool NetStreamBuffer::isAacSequenceHeader(const MediaMessageBuffer& m)
{
    return m.type() == 8 && m.dataSize() >= 2 && (m.payload()[0] >> 4) == 10 && m.payload()[1] == 0;
}

int32_t NetStreamBuffer::compositionTime(const MediaMessageBuffer& m)
{
    return isAvcMessage(m) && m.dataSize() >= 5 ? signed24(m.payload() + 2) : 0;
}

int32_t NetStreamBuffer::presentationTime(const MediaMessageBuffer& m)
{
    return int32_t(m.timestamp()) + compositionTime(m);
}

bool NetStreamBuffer::isOnMetaData(const MediaMessageBuffer& m)
{
    if (!hasPayload(m))
        return false;
    const uint8_t* p = m.payload();
    uint32_t size = m.dataSize();
    // The newer form leads with one 0 byte before the values.
    if (m.type() == 15 && size > 0 && p[0] == 0) {
        ++p;
        --size;
    }
    // The first value: a string marker, a 16-bit length and the text.
    if (size < 3 || p[0] != 0x02)
        return false;
    const uint32_t length = uint32_t(p[1]) << 8 | p[2];
    static constexpr char kName[] = "onMetaData";
    if (length != sizeof kName - 1 || size < 3 + length)
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        char c = char(p[3 + i]);
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        char k = kName[i];
        if (k >= 'A' && k <= 'Z')
            k = char(k - 'A' + 'a');
        if (c != k)
            return false;
    }
    return true;
}

bool NetStreamBuffer::containsText(const MediaMessageBuffer& m, const char* text)
{
    const size_t n = std::strlen(text);
    if (m.dataSize() < n)
        return false;
    const uint8_t* p = m.payload();
    return std::search(p, p + m.dataSize(), text, text + n) != p + m.dataSize();
}

NetStreamBuffer::Message NetStreamBuffer::copyOf(const MediaMessageBuffer& m)
{
    auto copy = std::make_shared<MediaMessageBuffer>(m.capacity());
    if (!m.clone(copy.get()))
        return nullptr;
    copy->flags = m.flags;
    copy->restoreTime = m.restoreTime;
    copy->restoreCompositionTime = m.restoreCompositionTime;
    return copy;
}

// --- Queues ------------------------------------------------------------------------------

void NetStreamBuffer::push(Message message, bool force)
{
    if (!message || !m_owner)
        return;
    message->next = nullptr;
    bool kept = false;
    {
        Hold hold(m_lock);
        const PlayBufferState s = state();
        const int kind = kindOf(*message);
        auto& queue = m_queues[size_t(kind)];
        const uint32_t ts = message->timestamp();
        // Resume filter: after a flush the stream waits for the message at
        // its resume time; a stream with no buffer time plays direct.
        if (!force) {
            if (!s.resumeAfterFlush) {
                if (m_bufferTime == 0)
                    return;
            } else if (!(m_bufferTime != 0 && !s.hasFilePlayer && m_resumeTime != -1
                           && int32_t(ts) == m_resumeTime))
                return;
        }
        if (m_dropLateAudio && message->type() == 8) {
            if (int32_t(ts) < s.lastAudioTaken && !isAacSequenceHeader(*message))
                return;
            m_dropLateAudio = false;
        }
        // Kept history makes a server's repeated delivery visible.
        if (s.inBufferSeekActive && !queue.empty()) {
            const MediaMessageBuffer& last = *queue.back();
            if (ts < last.timestamp() || samePayload(*message, last))
                return;
        }
        if (!force && !s.hasFilePlayer) {
            if (message->type() == 9 && !isLeadingInfoFrame(*message)) {
                m_lastVideoTime = int32_t(ts);
                m_resumeTime = int32_t(ts);
            } else if (message->type() != 9 && m_resumeTime == -1)
                m_lastVideoTime = int32_t(ts);
        }
        if (message->type() == 8) {
            if (s.audioDisabled
                || (hasPayload(*message) && !supportedSoundFormat(message->payload()[0] >> 4)))
                return;
        } else if (message->type() == 9 && hasPayload(*message) && m_waitVideoKeyframe) {
            if (frameType(*message) == 1)
                m_waitVideoKeyframe = false;
            else if (frameType(*message) != 5)
                return;
        }
        const MediaMessageBuffer* raw = message.get();
        queue.push_back(std::move(message));
        kept = true;
        startIfReady(raw);
    }
    if (kept && m_wake)
        m_wake->signal();
}

void NetStreamBuffer::push(Message message)
{
    {
        Hold hold(m_lock);
        const int kind = kindOf(*message);
        m_queues[size_t(kind)].push_back(std::move(message));
    }
    if (m_wake)
        m_wake->signal();
}

MediaMessageBuffer* NetStreamBuffer::peek(int kind) const
{
    Hold hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.empty() ? nullptr : queue.front().get();
}

MediaMessageBuffer* NetStreamBuffer::tail(int kind) const
{
    Hold hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.empty() ? nullptr : queue.back().get();
}

const NetStreamBuffer::Message& NetStreamBuffer::peekShared(int kind) const
{
    static const Message none;
    Hold hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.empty() ? none : queue.front();
}

void NetStreamBuffer::removeHead(int kind)
{
    Hold hold(m_lock);
    auto& queue = m_queues[size_t(kind)];
    if (!queue.empty())
        queue.pop_front();
}

NetStreamBuffer::Message NetStreamBuffer::popHead(int kind)
{
    Hold hold(m_lock);
    auto& queue = m_queues[size_t(kind)];
    if (queue.empty())
        return nullptr;
    Message head = std::move(queue.front());
    queue.pop_front();
    return head;
}

std::vector<NetStreamBuffer::Message> NetStreamBuffer::takeAll(int kind)
{
    Hold hold(m_lock);
    auto& queue = m_queues[size_t(kind)];
    std::vector<Message> all(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    return all;
}

void NetStreamBuffer::clear()
{
    Hold hold(m_lock);
    for (auto& queue : m_queues)
        queue.clear();
    m_end = false;
    m_buffering = true;
}

MediaMessageBuffer* NetStreamBuffer::firstNonEmpty(int kind) const
{
    Hold hold(m_lock);
    for (const auto& message : m_queues[size_t(kind)])
        if (message->dataSize() > 0)
            return message.get();
    return nullptr;
}

MediaMessageBuffer* NetStreamBuffer::second(int kind) const
{
    Hold hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.size() < 2 ? nullptr : queue[1].get();
}

void NetStreamBuffer::pushFront(Message message)
{
    {
        Hold hold(m_lock);
        const int kind = kindOf(*message);
        m_queues[size_t(kind)].push_front(std::move(message));
    }
    if (m_wake)
        m_wake->signal();
}

// --- Lengths and the start ---------------------------------------------------------------

int32_t NetStreamBuffer::positionOf(const PlayBufferState& s)
{
    return s.timeFrozen ? s.frozenTimeMs : int32_t(std::llround(s.timeSeconds * 1000));
}

uint32_t NetStreamBuffer::bufferLength(bool fromPosition)
{
    Hold hold(m_lock);
    uint32_t head = kNothingPending;
    uint32_t newest = 0;
    bool any = false;
    for (const auto& queue : m_queues)
        if (!queue.empty()) {
            any = true;
            head = std::min(head, queue.front()->timestamp());
            newest = std::max(newest, queue.back()->timestamp());
        }
    if (fromPosition) {
        const PlayBufferState s = state();
        if (!s.decodingFinished) {
            const int32_t position = positionOf(s);
            if (position >= 0 && (!any || uint32_t(position) < head))
                head = uint32_t(position);
            const int32_t taken = std::max(s.lastAudioTaken, s.lastVideoTaken);
            if (!any || int64_t(newest) < taken) {
                if (!any && head != kNothingPending && int64_t(head) >= taken)
                    return 0;
                if (head != kNothingPending && taken < int64_t(head))
                    return 0;
                if (head == kNothingPending || int64_t(head) == taken)
                    return 1;
                return uint32_t(taken - int32_t(head));
            }
        }
    }
    if (!any || newest < head)
        return 0;
    if (newest == head || head == kNothingPending)
        return 1;
    return newest - head;
}

uint32_t NetStreamBuffer::queueDuration(int kind) const
{
    Hold hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    if (queue.empty())
        return 0;
    size_t first = 0;
    if (kind == kVideo && isLeadingInfoFrame(*queue.front())) {
        if (queue.size() == 1)
            return 1;
        first = 1;
    }
    const uint32_t oldest = queue[first]->timestamp();
    const uint32_t newest = queue.back()->timestamp();
    if (newest == oldest || oldest == kNothingPending)
        return 1;
    return newest > oldest ? newest - oldest : 0;
}

bool NetStreamBuffer::isReady(const MediaMessageBuffer* message)
{
    Hold hold(m_lock);
    if (!m_buffering)
        return false;
    if (m_end)
        return true;
    const uint32_t length = bufferLength(true);
    if (length >= m_bufferTime)
        return true;
    return message && message->type() == 8 && !hasPayload(*message) && length >= kEmptyAudioStartMs
        && !m_recorded;
}

void NetStreamBuffer::startIfReady(const MediaMessageBuffer* message)
{
    Hold hold(m_lock);
    if (!isReady(message))
        return;
    m_buffering = false;
    m_bufferFullTime = uint32_t(now());
}

void NetStreamBuffer::startIfReady()
{
    Hold hold(m_lock);
    if (!m_buffering)
        return;
    m_buffering = false;
    m_bufferFullTime = uint32_t(now());
}

void NetStreamBuffer::enterBuffering()
{
    {
        Hold hold(m_lock);
        const PlayBufferState s = state();
        if (m_buffering || s.zeroBuffer)
            return;
    }
    // Outside the lock: the stream's setter takes the direct queue's lock
    // first, as the stream's lock order asks.
    if (m_owner)
        m_owner->rebufferRaised();
    Hold hold(m_lock);
    const PlayBufferState s = state();
    if (m_hasBeenFull)
        m_bufferEmptyTime = uint32_t(now());
    const bool noAudio = s.audioCodec == kNoCodec;
    if (noAudio)
        m_clockBase = -1;
    if (m_owner)
        m_owner->bufferingEntered(m_end, noAudio);
    m_buffering = true;
}

void NetStreamBuffer::noteEndOfStream()
{
    Hold hold(m_lock);
    if (!m_end)
        m_flushNotify = true;
    m_end = true;
}

void NetStreamBuffer::flush(bool notify, bool keepMessages)
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    m_hasBeenFull = false;
    m_positionCorrection = 0;
    m_flushedSamples = 0;
    m_dropLateAudio = false;
    m_clockBase = -1;
    if (keepMessages) {
        // What the sound output already played stays counted.
        m_flushedSamples = m_deliveredSamples;
        m_flushedAudioMs += m_flushedSamples / 44.1;
        m_flushedAudioMsTotal += m_flushedSamples / 44.1;
        if (notify)
            m_flushNotify = true;
        else if (!m_buffering) {
            m_bufferEmptyTime = kNothingPending;
            if (!s.paused)
                m_bufferFullTime = uint32_t(now());
        }
        if (s.inBufferSeekActive && s.paused)
            m_flushNotify = true;
        return;
    }
    m_resumeTime = -1;
    m_waitVideoKeyframe = true;
    if (m_owner)
        m_owner->fullyFlushed(notify);
    m_buffering = true;
    m_end = false;
    m_flushNotify = false;
    m_bufferEmptyTime = m_bufferFullTime = kNothingPending;
    for (int kind = 0; kind < kKindCount; ++kind) {
        auto& queue = m_queues[size_t(kind)];
        for (Message& message : queue)
            // Old content keeps the configuration of the video it played.
            if (kind == kVideo && s.contentVersion < 15 && isAvcSequenceHeader(*message) && m_owner)
                m_owner->takeDecoderConfig(std::move(message));
        queue.clear();
    }
    releaseKept();
}

void NetStreamBuffer::releaseKept()
{
    for (auto& list : m_back)
        list.clear();
    m_keptVideoConfig.reset();
    m_keptMetaData.reset();
}

void NetStreamBuffer::truncateAt(uint32_t ms, bool endVideo)
{
    Hold hold(m_lock);
    m_dropLateAudio = true;
    for (auto& queue : m_queues) {
        auto cut = std::find_if(
            queue.begin(), queue.end(), [&](const Message& m) { return m->timestamp() >= ms; });
        queue.erase(cut, queue.end());
    }
    auto& video = m_queues[kVideo];
    if (endVideo && !video.empty() && isAvcMessage(*video.back())) {
        static constexpr uint8_t kEndOfSequence[6] = { 0x17, 0x02, 0, 0, 0, 0 };
        auto end = std::make_shared<MediaMessageBuffer>(6);
        end->append(kEndOfSequence, 6);
        end->setType(9);
        end->setTimestamp(ms);
        end->setStreamId(video.back()->streamId());
        end->flags |= 0x02;
        video.push_back(std::move(end));
        m_resumeTime = -1;
    }
}

// --- Clock and position ------------------------------------------------------------------

void NetStreamBuffer::startClock(int32_t offsetMs)
{
    Hold hold(m_lock);
    m_clockBase = now();
    m_clockOffsetMs = offsetMs;
    m_lastCatchUpTick = m_clockBase;
}

int32_t NetStreamBuffer::catchUpInterval()
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    if (!(s.appendMode || (!s.hasFilePlayer && !m_recorded)))
        return 0;
    const uint32_t limit = s.bufferTimeMax;
    if (limit == 0)
        return 0;
    const uint32_t length = bufferLength(true);
    if (length < limit)
        return 0;
    const uint32_t slack = limit > m_bufferTime ? limit - m_bufferTime : 0;
    const uint32_t excess = length - limit;
    return excess > 2 * slack ? 16 : excess > slack ? 32 : 64;
}

void NetStreamBuffer::catchUpTick()
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    if (s.audioCodec != kNoCodec || m_clockBase == -1)
        return;
    const int32_t interval = catchUpInterval();
    if (interval <= 0)
        return;
    const int32_t clock = now();
    while (clock - m_lastCatchUpTick >= interval) {
        ++m_clockOffsetMs;
        m_lastCatchUpTick += interval;
    }
}

int32_t NetStreamBuffer::playbackTime()
{
    Hold hold(m_lock);
    catchUpTick();
    const PlayBufferState s = state();
    const int32_t time = int32_t(std::llround(s.timeSeconds * 1000));
    if (m_clockBase == -1)
        return time;
    if (s.audioCodec == kNoCodec)
        return m_clockOffsetMs + std::max(0, now() - m_clockBase);
    if (s.timeFrozen || !m_soundChannel)
        return time;
    // The sound's own position: what the output was handed, at 44.1 kHz.
    const double position = m_deliveredSamples / 44.1 + m_clockOffsetMs - m_positionCorrection;
    if (m_end && m_queues[kAudio].empty()) {
        const double held = m_lastPositionMs + (now() - m_lastPositionClock);
        return int32_t(std::llround(std::max(position, held)));
    }
    m_lastPositionMs = position;
    m_lastPositionClock = now();
    return int32_t(std::llround(position));
}

// --- Statuses ----------------------------------------------------------------------------

void NetStreamBuffer::noteSeek(uint32_t ms)
{
    Hold hold(m_lock);
    m_seekNotify = true;
    m_seekNotifyTime = ms;
    m_playStartNotify = true;
}

void NetStreamBuffer::noteStep()
{
    Hold hold(m_lock);
    m_stepNotify = true;
    m_playStartNotify = true;
}

void NetStreamBuffer::notePlayStart(bool withStop)
{
    Hold hold(m_lock);
    m_playStartNotify = true;
    m_playStopNotify = withStop;
}

void NetStreamBuffer::postNotifications()
{
    if (!m_owner)
        return;
    bool pause, unpause, seek, step, start, stop, flushed, empty, full, emptyFirst;
    uint32_t seekTime;
    PlayBufferState s;
    {
        Hold hold(m_lock);
        s = state();
        const int32_t clock = now();
        if (s.zeroBuffer || (m_posted && clock - m_lastPostTime < kPostIntervalMs))
            return;
        m_posted = true;
        m_lastPostTime = clock;
        pause = std::exchange(m_pauseNotify, false);
        unpause = std::exchange(m_unpauseNotify, false);
        seek = std::exchange(m_seekNotify, false);
        seekTime = m_seekNotifyTime;
        step = std::exchange(m_stepNotify, false);
        start = std::exchange(m_playStartNotify, false);
        stop = start && std::exchange(m_playStopNotify, false);
        flushed = std::exchange(m_flushNotify, false);
        full = m_bufferFullTime != kNothingPending;
        // Empty before the buffer was once full is no news.
        empty = m_bufferEmptyTime != kNothingPending;
        emptyFirst = m_bufferEmptyTime < m_bufferFullTime;
        m_bufferEmptyTime = m_bufferFullTime = kNothingPending;
        if (full)
            m_hasBeenFull = true;
    }
    if (pause)
        m_owner->postBufferStatus("NetStream.Pause.Notify", {});
    if (unpause)
        m_owner->postBufferStatus("NetStream.Unpause.Notify", {});
    if (seek)
        m_owner->postBufferStatus(
            "NetStream.Seek.Notify", "Seeking " + std::to_string(seekTime) + ";client-inBufferSeek");
    if (step)
        m_owner->postBufferStatus("NetStream.Step.Notify", {});
    const bool recordOnStream = !s.hasFilePlayer && !s.appendMode;
    if (start) {
        if (recordOnStream)
            m_owner->recordStartStop(true, false);
        m_owner->postBufferStatus("NetStream.Play.Start", {});
    }
    if (stop) {
        if (recordOnStream)
            m_owner->recordStartStop(false, true);
        m_owner->postBufferStatus("NetStream.Play.Stop", {});
    }
    if (emptyFirst) {
        if (empty)
            m_owner->postBufferStatus("NetStream.Buffer.Empty", {});
        if (full)
            m_owner->postBufferStatus("NetStream.Buffer.Full", {});
    } else {
        if (full)
            m_owner->postBufferStatus("NetStream.Buffer.Full", {});
        if (empty)
            m_owner->postBufferStatus("NetStream.Buffer.Empty", {});
    }
    if (flushed || stop)
        m_owner->postBufferStatus("NetStream.Buffer.Flush", {});
}

// --- The back buffer ---------------------------------------------------------------------

void NetStreamBuffer::rewindKind(int kind)
{
    Hold hold(m_lock);
    auto& back = m_back[size_t(kind)];
    auto& queue = m_queues[size_t(kind)];
    queue.insert(queue.begin(), std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
    back.clear();
}

void NetStreamBuffer::retireThrough(const MediaMessageBuffer* message)
{
    Hold hold(m_lock);
    auto& queue = m_queues[size_t(kindOf(*message))];
    auto& back = m_back[size_t(kindOf(*message))];
    auto at = std::find_if(queue.begin(), queue.end(), [&](const Message& m) { return m.get() == message; });
    if (at == queue.end())
        return;
    ++at;
    back.insert(back.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(at));
    queue.erase(queue.begin(), at);
}

void NetStreamBuffer::unlinkMessage(const MediaMessageBuffer* message)
{
    Hold hold(m_lock);
    auto& queue = m_queues[size_t(kindOf(*message))];
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [&](const Message& m) { return m.get() == message; }),
        queue.end());
}

namespace {

// The oldest and newest timestamps of a kind over back list and queue.
bool rangeOf(const std::deque<NetStreamBuffer::Message>& back,
    const std::deque<NetStreamBuffer::Message>& queue, int32_t& oldest, int32_t& newest)
{
    if (back.empty() && queue.empty())
        return false;
    oldest = int32_t((back.empty() ? queue.front() : back.front())->timestamp());
    newest = int32_t((queue.empty() ? back.back() : queue.back())->timestamp());
    return true;
}

} // namespace

bool NetStreamBuffer::seekInBuffer(int32_t t)
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    int32_t vOld = 0, vNew = 0, aOld = 0, aNew = 0;
    const bool video = rangeOf(m_back[kVideo], m_queues[kVideo], vOld, vNew);
    const bool audio = rangeOf(m_back[kAudio], m_queues[kAudio], aOld, aNew);
    if (!video && !audio)
        return false;
    const bool inVideo = video && t >= vOld && t <= vNew;
    const bool inAudio = audio && t >= aOld && t <= aNew;
    if (!inVideo && !inAudio)
        return false;

    // Video: from the last decodable frame at or before t, behind the
    // configuration in force there.
    rewindKind(kVideo);
    {
        auto& queue = m_queues[kVideo];
        Message candidate, header, later;
        for (auto it = queue.begin(); it != queue.end();) {
            MediaMessageBuffer& m = **it;
            if (presentationTime(m) > t) {
                later = *it;
                break;
            }
            if (isInfoFrame(m) && m.dataSize() >= 2) {
                it = queue.erase(it);
                continue;
            }
            if (isAvcSequenceHeader(m))
                header = *it;
            else if (isKeyframe(m) && !isAvcEndOfSequence(m))
                candidate = *it;
            ++it;
        }
        Message start = candidate ? candidate : later;
        if (start) {
            Message config = header ? header : m_keptVideoConfig;
            auto at = std::find(queue.begin(), queue.end(), start);
            const MediaMessageBuffer* retireBefore = start.get();
            if (config) {
                if (at != queue.begin() && *(at - 1) == config)
                    retireBefore = config.get();
                else if (Message clone = copyOf(*config)) {
                    clone->restoreTime = clone->timestamp();
                    if (clone->dataSize() >= 5) {
                        const int32_t ct = compositionTime(*clone);
                        clone->restoreCompositionTime = uint32_t(ct);
                        std::memset(clone->payload() + 2, 0, 3);
                    }
                    clone->setTimestamp(start->timestamp());
                    retireBefore = clone.get();
                    at = queue.insert(at, std::move(clone));
                }
            }
            auto cut = std::find_if(
                queue.begin(), queue.end(), [&](const Message& m) { return m.get() == retireBefore; });
            if (cut != queue.begin())
                retireThrough((cut - 1)->get());
        } else if (!queue.empty())
            retireThrough(queue.back().get());
    }

    if (m_owner)
        m_owner->seekTimeSet(t / 1000.0);

    // Audio: from the first message at or after t, behind its AAC header.
    rewindKind(kAudio);
    {
        auto& queue = m_queues[kAudio];
        Message header;
        auto it = queue.begin();
        for (; it != queue.end() && int32_t((*it)->timestamp()) < t; ++it)
            if (isAacSequenceHeader(**it))
                header = *it;
        if (it == queue.end()) {
            if (!queue.empty())
                retireThrough(queue.back().get());
        } else {
            const MediaMessageBuffer* first = it->get();
            if (header)
                if (Message clone = copyOf(*header)) {
                    clone->restoreTime = clone->timestamp();
                    clone->setTimestamp(uint32_t(t));
                    first = clone.get();
                    it = queue.insert(it, std::move(clone));
                }
            if (it != queue.begin())
                retireThrough((it - 1)->get());
            (void)first;
        }
    }
    // The empty message that lets the buffer restart after 40 ms.
    if (s.audioCodec != kNoCodec) {
        auto empty = std::make_shared<MediaMessageBuffer>(0);
        empty->setType(8);
        empty->setTimestamp(uint32_t(t));
        empty->restoreTime = 0;
        if (!m_queues[kAudio].empty())
            empty->setStreamId(m_queues[kAudio].front()->streamId());
        m_queues[kAudio].push_front(std::move(empty));
    }

    // Data: the metadata in force at t again.
    rewindKind(kOther);
    {
        auto& queue = m_queues[kOther];
        Message meta;
        auto it = queue.begin();
        for (; it != queue.end() && int32_t((*it)->timestamp()) < t; ++it)
            if (isOnMetaData(**it))
                meta = *it;
        if (!meta)
            meta = m_keptMetaData;
        if (!meta)
            return true;
        Message clone = copyOf(*meta);
        if (!clone)
            return true;
        clone->restoreTime = clone->timestamp();
        clone->setTimestamp(uint32_t(t));
        it = queue.insert(it, std::move(clone));
        if (it != queue.begin())
            retireThrough((it - 1)->get());
    }
    return true;
}

void NetStreamBuffer::keepPlayed(const MediaMessageBuffer& m)
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    if (isInfoFrame(m) && m.dataSize() >= 2 && (m.payload()[1] == 2 || m.payload()[1] == 3))
        return;
    // The copies a seek inserted are not history.
    const bool retimed = m.restoreTime != 0xFFFFFFFF && m.restoreTime != m.timestamp();
    if (retimed && (isAvcSequenceHeader(m) || kindOf(m) == kOther))
        return;
    if (m.type() == 8 && !hasPayload(m) && m.restoreTime != 0xFFFFFFFF)
        return;
    auto& back = m_back[size_t(kindOf(m))];
    if (!back.empty() && (m.timestamp() < back.back()->timestamp() || samePayload(m, *back.back())))
        return;
    auto copy = std::make_shared<MediaMessageBuffer>(m.dataSize());
    if (m.dataSize())
        copy->append(m.payload(), m.dataSize());
    copy->setSizeField(m.dataSize());
    copy->setType(m.type());
    copy->setStreamId(m.streamId());
    copy->flags = m.flags & 0x03;
    copy->setTimestamp(m.restoreTime != 0xFFFFFFFF ? m.restoreTime : m.timestamp());
    if (isAvcMessage(*copy) && copy->dataSize() >= 5 && m.restoreCompositionTime != 0xFFFFFFFF) {
        const uint32_t ct = m.restoreCompositionTime;
        copy->payload()[2] = uint8_t(ct >> 16);
        copy->payload()[3] = uint8_t(ct >> 8);
        copy->payload()[4] = uint8_t(ct);
    }
    back.push_back(copy);
    trimKept(*copy, s);
}

void NetStreamBuffer::trimKept(const MediaMessageBuffer& m, const PlayBufferState& s)
{
    const int32_t position = positionOf(s);
    const int32_t limit = position >= 0 ? std::min(int32_t(m.timestamp()), position) : int32_t(m.timestamp());
    const uint32_t bbt = s.backBufferTime;
    auto& video = m_back[kVideo];
    const bool stale
        = !video.empty() && int64_t(m.timestamp()) - int64_t(video.back()->timestamp()) > int64_t(bbt);
    const bool isVideo = m.type() == 9;
    if ((isVideo && (isKeyframe(m) || stale)) || (!isVideo && stale)) {
        Message cut;
        bool trim = true;
        if (!stale) {
            for (auto it = video.rbegin(); it != video.rend(); ++it)
                if (isKeyframe(**it) && int64_t(limit) - int64_t((*it)->timestamp()) > int64_t(bbt)) {
                    cut = *it;
                    break;
                }
            trim = cut && cut != video.front();
        }
        if (trim) {
            Message config;
            while (!video.empty() && video.front() != cut) {
                if (isAvcSequenceHeader(*video.front()))
                    config = video.front();
                video.pop_front();
            }
            if (config)
                m_keptVideoConfig = config;
            if (cut)
                trimAudioAndData(cut.get(), m, limit, bbt, false);
        }
    }
    if (m.type() == 8 && video.empty())
        trimAudioAndData(nullptr, m, limit, bbt, true);
}

void NetStreamBuffer::trimAudioAndData(
    const MediaMessageBuffer* cut, const MediaMessageBuffer& m, int32_t limit, uint32_t bbt, bool oneByOne)
{
    auto goes = [&](const std::deque<Message>& list, int32_t from) {
        if (list.empty())
            return false;
        if (cut)
            return list.front()->timestamp() < cut->timestamp();
        return list.size() > 1 && int64_t(from) - int64_t(list[1]->timestamp()) > int64_t(bbt);
    };
    auto& audio = m_back[kAudio];
    Message header;
    bool went = false;
    while (goes(audio, limit)) {
        if (isAacSequenceHeader(*audio.front()))
            header = audio.front();
        audio.pop_front();
        went = true;
        if (oneByOne)
            break;
    }
    if (went && header && !audio.empty() && (audio.front()->payload()[0] >> 4) == 10
        && audio.front()->dataSize()) {
        header->setTimestamp(audio.front()->timestamp());
        audio.push_front(header);
    }
    auto& data = m_back[kOther];
    const int32_t dataFrom = cut ? limit : int32_t(m.timestamp());
    while (goes(data, dataFrom)) {
        if (containsText(*data.front(), "onMetaData"))
            m_keptMetaData = data.front();
        data.pop_front();
        if (oneByOne)
            break;
    }
}

double NetStreamBuffer::backBufferLength()
{
    Hold hold(m_lock);
    const PlayBufferState s = state();
    int64_t oldest = INT64_MAX, newest = INT64_MIN;
    for (int kind : { kAudio, kVideo }) {
        const auto& list = m_back[size_t(kind)];
        if (list.empty())
            continue;
        oldest = std::min<int64_t>(oldest, list.front()->timestamp());
        newest = std::max<int64_t>(newest, list.back()->timestamp());
    }
    if (oldest == INT64_MAX)
        return 0;
    int64_t end = positionOf(s);
    if (end < 0 || end < oldest)
        end = newest;
    return end == oldest ? 1 : double(end - oldest);
}

int NetStreamBuffer::maxKeptCount() const
{
    Hold hold(m_lock);
    size_t most = 0;
    for (const auto& list : m_back)
        most = std::max(most, list.size());
    return int(most);
}

MediaMessageBuffer* NetStreamBuffer::keptHead()
{
    Hold hold(m_lock);
    if (state().inBufferSeekActive && !m_back[kVideo].empty())
        return m_back[kVideo].front().get();
    return m_back[kAudio].empty() ? nullptr : m_back[kAudio].front().get();
}

int32_t NetStreamBuffer::findStepTarget(int frames)
{
    Hold hold(m_lock);
    if (frames == 0)
        return -1;
    const PlayBufferState s = state();
    const int kind = s.videoCodec == kNoCodec ? kAudio : kVideo;
    const int32_t p = s.stepPosition != -1 ? s.stepPosition : int32_t(std::llround(s.timeSeconds * 1000));
    // One sequence over back list then queue, oldest first.
    std::vector<const MediaMessageBuffer*> all;
    for (const Message& m : m_back[size_t(kind)])
        all.push_back(m.get());
    for (const Message& m : m_queues[size_t(kind)])
        all.push_back(m.get());
    int at = int(m_back[size_t(kind)].size()) - 1;
    while (at >= 0 && presentationTime(*all[size_t(at)]) > p)
        --at;
    if (at < 0)
        return -1;
    const bool forward = frames > 0;
    const int dir = forward ? 1 : -1;
    at = std::clamp(at - dir * kStepReorderWindow, 0, int(all.size()) - 1);
    auto displayable = [&](const MediaMessageBuffer& m) {
        if (kind == kAudio)
            return true;
        return !isAvcSequenceHeader(m) && !isAvcEndOfSequence(m);
    };
    auto beyond = [&](int32_t time) { return forward ? time > p : time < p; };
    int count = frames < 0 ? -frames : frames;
    for (; count > kStepReorderWindow && at >= 0 && at < int(all.size()); at += dir)
        if (displayable(*all[size_t(at)]) && beyond(presentationTime(*all[size_t(at)])))
            --count;
    std::vector<int32_t> times;
    for (; int(times.size()) < kStepCollect && at >= 0 && at < int(all.size()); at += dir)
        if (displayable(*all[size_t(at)]) && beyond(presentationTime(*all[size_t(at)])))
            times.push_back(presentationTime(*all[size_t(at)]));
    if (forward)
        std::sort(times.begin(), times.end());
    else
        std::sort(times.begin(), times.end(), std::greater<int32_t>());
    for (int32_t time : times)
        if (beyond(time) && --count == 0)
            return time;
    return -1;
}

// --- The stream's sound on the mixer ------------------------------------------------------

namespace {

// The samples a stream block offers the mixer at a time: more than any
// mixing pass takes, so the mixer asks the stream itself (through the
// channel's decoder) rather than for new blocks.
constexpr int32_t kOutputBlockSamples = 0x100000;

bool feedStreamOutput(CSoundChannel* channel)
{
    if (channel->ended)
        return false;
    channel->available = channel->sound ? channel->sound->sampleCount : 0;
    return true;
}

} // namespace

bool NetStreamBuffer::startAudioOutput(CorePlayer* player, const void* owner, StreamAudioSource* source,
    const AudioFormatRecord& format, int32_t version, const StreamOutputSetup& setup)
{
    stopAudioOutput();
    if (!source || format.rate <= 0)
        return false;
    if (setup.scriptOwned)
        processSoundMix().noteStreamedAudio();
    const uint8_t flags = audioFlagsFor(format.rate, int32_t(bytesPerSampleOf(format)), format.channels);
    auto sound = std::make_unique<SoundDefinition>();
    sound->format = soundformat::kCodecRawLittleEndian << 4 | flags;
    sound->sampleCount = kOutputBlockSamples;
    sound->complete = false;
    sound->owner = setup.soundOwner;
    auto* channel = new CSoundChannel(player, owner);
    channel->sound = sound.get();
    channel->feed = &feedStreamOutput;
    channel->netStream = source;
    channel->decoder = std::make_unique<StreamAudioDecoder>(source);
    channel->client = this;
    channel->onReset = &NetStreamBuffer::onChannelReset;
    if (setup.transform)
        channel->setTransform(*setup.transform);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_outputSound = std::move(sound);
        m_deliveredSamples = 0;
        setSoundChannel(channel, flags);
        m_buffering = false;
    }
    if (processSoundMix().addChannel(channel, version))
        return true;
    // Refused: no channel, the stream keeps its own clock.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    setSoundChannel(nullptr, 0);
    channel->release();
    m_outputSound.reset();
    return false;
}

void NetStreamBuffer::onChannelReset(CSoundChannel& channel)
{
    channel.starved = 0;
}

void NetStreamBuffer::setSoundOwner(const void* owner)
{
    CSoundChannel* channel = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!m_outputSound)
            return;
        channel = m_soundChannel;
    }
    // The mixer reads the owner when a movie unloads, under its lock.
    CriticalSectionLocker hold(&processSoundMix().lock());
    std::lock_guard<std::recursive_mutex> buffer(m_lock);
    if (m_outputSound && m_soundChannel == channel)
        m_outputSound->owner = owner;
}

void NetStreamBuffer::stopAudioOutput()
{
    CSoundChannel* channel = nullptr;
    std::unique_ptr<SoundDefinition> sound;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        channel = m_soundChannel;
        sound = std::move(m_outputSound);
        m_soundChannel = nullptr;
    }
    if (!channel)
        return;
    // The purge runs under the mixer's lock, so no mixing pass reads the
    // channel once stop returns.
    channel->stop();
    channel->release();
}

void NetStreamBuffer::enableTimeScaling(int32_t divisor)
{
    CSoundChannel* channel = m_soundChannel;
    if (!channel)
        return;
    CriticalSectionLocker hold(&processSoundMix().lock());
    if (divisor > 0 && !channel->timeScaler)
        channel->timeScaler = std::make_unique<TimeScaleAdjuster>();
    channel->catchUpDivisor = divisor;
}
