// media/stream/decode/StreamSideQueues.cpp
#include "media/stream/decode/StreamSideQueues.h"

#include "media/stream/decode/NetStreamBuffer.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <algorithm>
#include <utility>

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;
using SideQueue = std::deque<std::shared_ptr<MediaMessageBuffer>>;

// Keeps media messages in one deque per kind and decides by timestamp what is kept, dropped or
// handed out. On the publishing side enqueue sheds load by the queued span and wakes the sender,
// which takes messages back with pull; the Full and Empty times they record are turned into codes
// by postNotifications. On the direct side insert and insertAccepted meet in appendLocked, and
// popDue hands out what the clock has reached. Whole lists being dropped are swapped into locals
// declared before the lock, so their messages are freed after it is released.
constexpr uint32_t kSidePostInterval = 1000;
constexpr int kSideFrameKey = 1;
constexpr int kSideFrameDisposable = 3;

// The high four bits of the first payload byte: 0x17 gives 1, a keyframe. An empty message gives
// 0, which matches neither constant.
int sideFrameType(const MediaMessageBuffer& message)
{
    return message.dataSize() > 0 ? message.payload()[0] >> 4 : 0;
}

// The span of the non-empty queues: newest tail less oldest head, 1 when
// they meet, 0 when every queue is empty.
template <size_t N> uint32_t sideSpanOf(const SideQueue (&queues)[N])
{
    bool any = false;
    uint32_t oldest = 0;
    uint32_t newest = 0;
    for (const SideQueue& queue : queues) {
        if (queue.empty())
            continue;
        const uint32_t head = queue.front()->timestamp();
        const uint32_t tail = queue.back()->timestamp();
        // Audio from 100 to 400 and video from 50 to 300 give 50 and 400, a span of 350. Empty
        // queues are passed over, so they cannot pull oldest down to 0.
        oldest = any ? std::min(oldest, head) : head;
        newest = any ? std::max(newest, tail) : tail;
        any = true;
    }
    if (!any)
        return 0;
    return newest == oldest ? 1 : newest - oldest;
}

double sideDurationOf(const SideQueue& queue)
{
    if (queue.empty())
        return 0;
    const uint32_t head = queue.front()->timestamp();
    const uint32_t tail = queue.back()->timestamp();
    // Messages that share one time count as 1, so a non-empty queue never reports 0. A head of
    // 0xFFFFFFFF is also answered with 1 and takes no part in the subtraction.
    if (head == tail || head == 0xFFFFFFFFu)
        return 1;
    return double(tail - head);
}

double sideBytesOf(const SideQueue& queue)
{
    double total = 0;
    for (const auto& message : queue)
        total += message->dataSize();
    return total;
}

} // namespace

// --- PublishQueue ----------------------------------------------------------------------

PublishQueue::PublishQueue(std::function<uint32_t()> clock, std::function<void()> wake)
    : m_clock(std::move(clock))
    , m_wake(std::move(wake))
{
    m_lastPostTime = now();
    reset();
}

void PublishQueue::setClock(std::function<uint32_t()> clock)
{
    Hold hold(m_lock);
    m_clock = std::move(clock);
    // The new clock may count from another origin, and the interval in postNotifications only
    // makes sense between two readings of one clock.
    m_lastPostTime = now();
}

void PublishQueue::setWake(std::function<void()> wake)
{
    Hold hold(m_lock);
    m_wake = std::move(wake);
}

uint32_t PublishQueue::now() const
{
    // Without a clock the time stays 0, so postNotifications never gets past its interval. enqueue
    // and pull call the clock with m_lock held, so it must not wait for a thread that needs this
    // queue.
    return m_clock ? m_clock() : 0;
}

void PublishQueue::reset()
{
    SideQueue released[2];
    {
        Hold hold(m_lock);
        for (int kind = 0; kind < 2; ++kind)
            released[kind].swap(m_queues[kind]);
        m_waitKeyframe = true;
        m_emptyTime = kNone;
        m_fullTime = kNone;
    }
}

void PublishQueue::setBufferTime(uint32_t ms)
{
    Hold hold(m_lock);
    m_bufferTime = ms == 0 ? 0 : std::max(ms, kMinBufferTime);
}

uint32_t PublishQueue::bufferTime() const
{
    Hold hold(m_lock);
    return m_bufferTime;
}

void PublishQueue::setStreamId(uint32_t id)
{
    Hold hold(m_lock);
    m_streamId = id;
}

uint32_t PublishQueue::streamId() const
{
    Hold hold(m_lock);
    return m_streamId;
}

bool PublishQueue::waitingForKeyframe() const
{
    Hold hold(m_lock);
    return m_waitKeyframe;
}

uint32_t PublishQueue::lengthLocked() const
{
    return sideSpanOf(m_queues);
}

uint32_t PublishQueue::length() const
{
    Hold hold(m_lock);
    return lengthLocked();
}

double PublishQueue::queueBytes(int kind) const
{
    Hold hold(m_lock);
    return kind == 0 || kind == 1 ? sideBytesOf(m_queues[kind]) : 0;
}

double PublishQueue::queueDuration(int kind) const
{
    Hold hold(m_lock);
    return kind == 0 || kind == 1 ? sideDurationOf(m_queues[kind]) : 0;
}

void PublishQueue::enqueue(std::shared_ptr<MediaMessageBuffer> message)
{
    if (!message)
        return;
    const int kind = message->type() == 8 ? 0 : message->type() == 9 ? 1 : -1;
    SideQueue dropped[2];
    std::function<void()> wake;
    {
        Hold hold(m_lock);
        if (m_bufferTime == 0 || m_streamId == 0 || kind < 0)
            return;
        // The span is measured before the new message joins. With a limit of 500, a span above
        // 1000 empties both queues, above 750 only the video queue, and above 500 nothing queued
        // is dropped but an arriving disposable frame is refused. Each step records a Full time.
        const uint32_t queued = lengthLocked();
        const uint32_t limit = m_bufferTime;
        bool full = false;
        if (queued > 2 * limit) {
            dropped[0].swap(m_queues[0]);
            dropped[1].swap(m_queues[1]);
            m_waitKeyframe = true;
            m_fullTime = now();
        } else if (queued > limit + limit / 2) {
            dropped[1].swap(m_queues[1]);
            m_waitKeyframe = true;
            m_fullTime = now();
        } else if (queued > limit) {
            m_fullTime = now();
            full = true;
        }
        if (kind == 1) {
            const int type = sideFrameType(*message);
            if (full && type == kSideFrameDisposable)
                return;
            // The keyframe that ends the wait is itself queued. Audio is not held back: it is
            // queued even right after both lists were dropped.
            if (m_waitKeyframe) {
                if (type != kSideFrameKey)
                    return;
                m_waitKeyframe = false;
            }
        }
        m_queues[kind].push_back(std::move(message));
        // Copied under the lock and called after it, so the wake can lead straight to pull on
        // another thread while setWake replaces m_wake.
        wake = m_wake;
    }
    if (wake)
        wake();
}

std::shared_ptr<MediaMessageBuffer> PublishQueue::pull(int kind, uint32_t* streamId, uint32_t* timestamp)
{
    Hold hold(m_lock);
    if (m_bufferTime == 0 || m_streamId == 0 || (kind != 0 && kind != 1) || m_queues[kind].empty())
        return nullptr;
    std::shared_ptr<MediaMessageBuffer> message = std::move(m_queues[kind].front());
    m_queues[kind].pop_front();
    // Only the pull that leaves both queues empty counts as running dry; audio alone running out
    // does not.
    if (m_queues[0].empty() && m_queues[1].empty())
        m_emptyTime = now();
    if (streamId)
        *streamId = m_streamId;
    if (timestamp)
        *timestamp = message->timestamp();
    return message;
}

void PublishQueue::postNotifications(const std::function<void(const char* code)>& post)
{
    uint32_t empty;
    uint32_t full;
    {
        Hold hold(m_lock);
        const uint32_t at = now();
        if (at - m_lastPostTime < kSidePostInterval)
            return;
        m_lastPostTime = at;
        empty = std::exchange(m_emptyTime, kNone);
        full = std::exchange(m_fullTime, kNone);
    }
    if (!post)
        return;
    // kNone is the largest value, so a missing mark sorts last: Empty at 300 with no Full posts
    // only Empty. With equal times Full goes first, and with both marks missing nothing is posted.
    if (empty < full) {
        post("NetStream.Buffer.Empty");
        if (full != kNone)
            post("NetStream.Buffer.Full");
    } else {
        if (full != kNone)
            post("NetStream.Buffer.Full");
        if (empty != kNone)
            post("NetStream.Buffer.Empty");
    }
}

// --- DirectPlayQueue -------------------------------------------------------------------

bool DirectPlayQueue::active() const
{
    Hold hold(m_lock);
    return m_active;
}

void DirectPlayQueue::setActive(bool on)
{
    Hold hold(m_lock);
    m_active = on;
}

void DirectPlayQueue::setOwner(DirectPlayOwner* owner)
{
    Hold hold(m_lock);
    m_owner = owner;
}

// What insert discards is released only once the lock is let go: the
// message is a parameter and restarted is declared before hold.
bool DirectPlayQueue::insert(std::shared_ptr<MediaMessageBuffer> message, int32_t now)
{
    if (!message)
        return false;
    SideQueue restarted;
    Hold hold(m_lock);
    if (m_owner) {
        // A refused arrival returns before appendLocked, so it does not count as the last insert
        // either.
        const DirectPlayState s = m_owner->directPlayState();
        if (s.resumeAfterFlush && !s.started)
            return false;
    }
    appendLocked(std::move(message), now, restarted);
    return true;
}

void DirectPlayQueue::insertAccepted(std::shared_ptr<MediaMessageBuffer> message, int32_t now)
{
    if (!message)
        return;
    SideQueue restarted;
    Hold hold(m_lock);
    appendLocked(std::move(message), now, restarted);
}

void DirectPlayQueue::appendLocked(
    std::shared_ptr<MediaMessageBuffer> message, int32_t now, SideQueue& restarted)
{
    m_lastInsertTime = now;
    SideQueue& queue = m_queues[NetStreamBuffer::kindOf(*message)];
    // Signed and strict: equal times stay in line, while 480 after a tail of 500 moves the old
    // list into restarted and leaves 480 alone in its kind. The other kinds are not touched.
    if (!queue.empty() && int32_t(message->timestamp()) < int32_t(queue.back()->timestamp()))
        restarted.swap(queue);
    queue.push_back(std::move(message));
}

void DirectPlayQueue::clear()
{
    SideQueue released[4];
    Hold hold(m_lock);
    for (int kind = 0; kind < 4; ++kind)
        released[kind].swap(m_queues[kind]);
    m_lastInsertTime = 0;
}

std::shared_ptr<MediaMessageBuffer> DirectPlayQueue::popDue(int kind, int32_t now)
{
    if (kind < 0 || kind > 3)
        return nullptr;
    Hold hold(m_lock);
    SideQueue& queue = m_queues[kind];
    std::shared_ptr<MediaMessageBuffer> taken;
    // With disposable video frames at 40, 80 and 120 and now at 100, frame 40 gives way to 80, and
    // 80 is returned because 120 is not due yet. Any other frame or kind ends the loop at the
    // first message taken.
    while (!queue.empty() && int32_t(queue.front()->timestamp()) <= now) {
        taken = std::move(queue.front());
        queue.pop_front();
        if (kind != NetStreamBuffer::kVideo || sideFrameType(*taken) != kSideFrameDisposable || queue.empty())
            break;
    }
    return taken;
}

MediaMessageBuffer* DirectPlayQueue::peek(int kind) const
{
    Hold hold(m_lock);
    // The pointer is borrowed: popDue, clear or a restart in appendLocked can free the message, so
    // lock() must be held for as long as it is used.
    return kind >= 0 && kind < 4 && !m_queues[kind].empty() ? m_queues[kind].front().get() : nullptr;
}

std::deque<std::shared_ptr<MediaMessageBuffer>> DirectPlayQueue::takeAll(int kind)
{
    SideQueue all;
    Hold hold(m_lock);
    if (kind >= 0 && kind < 4)
        all.swap(m_queues[kind]);
    return all;
}

size_t DirectPlayQueue::count(int kind) const
{
    Hold hold(m_lock);
    return kind >= 0 && kind < 4 ? m_queues[kind].size() : 0;
}

uint32_t DirectPlayQueue::length() const
{
    Hold hold(m_lock);
    return sideSpanOf(m_queues);
}

double DirectPlayQueue::queueBytes(int kind) const
{
    Hold hold(m_lock);
    return kind >= 0 && kind < 4 ? sideBytesOf(m_queues[kind]) : 0;
}

double DirectPlayQueue::queueDuration(int kind) const
{
    Hold hold(m_lock);
    return kind >= 0 && kind < 4 ? sideDurationOf(m_queues[kind]) : 0;
}

int32_t DirectPlayQueue::sinceLastInsert(int32_t now) const
{
    Hold hold(m_lock);
    // 0 doubles as the mark for no insert, which is also what clear leaves behind.
    return m_lastInsertTime == 0 ? 0 : now - m_lastInsertTime;
}
