// net/mediaserver/protocol/MediaMessageQueue.cpp
#include "net/mediaserver/protocol/MediaMessageQueue.h"

#include "net/mediaserver/protocol/ChunkStreamState.h"
#include "net/mediaserver/protocol/MediaChunkWriter.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"

namespace {

// The poster and the send thread each hold the queue's mutex for a few
// list steps, the send thread once for every message: one that finds it
// taken tries again for a moment before it sleeps, since the sleep and its
// wake cost far more than the wait, and on a loaded machine the wake waits
// for a processor as well.
class BriefLock {
public:
    explicit BriefLock(std::recursive_mutex& mutex)
        : m_mutex(mutex)
    {
        for (int i = 0; i < kTries; ++i) {
            if (mutex.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        mutex.lock();
    }
    ~BriefLock()
    {
        m_mutex.unlock();
    }
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

private:
    static constexpr int kTries = 100;
    std::recursive_mutex& m_mutex;
};

} // namespace

MediaMessageQueue::MediaMessageQueue(NetConnection* session, NetStreamHooks* owner)
    : m_record(new ChunkStreamState)
    , m_session(session)
    , m_owner(owner)
{
    m_record->setSource(nextMessage, this);
    m_record->spentReturn = takeSpent;
}

MediaMessageQueue::~MediaMessageQueue()
{
    if (m_writer)
        close();
    else
        delete m_record;
    releaseSpent();
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    release(m_outgoing);
    release(m_incoming);
}

void MediaMessageQueue::registerWith(MediaChunkWriter& writer, uint32_t weight, uint32_t sourceTag)
{
    m_writer = &writer;
    writer.registerChunkStream(m_record, weight, sourceTag);
}

void MediaMessageQueue::close()
{
    if (!m_writer)
        return;
    // From here the writer owns the record and never asks this queue again.
    m_writer->closeChunkStream(m_record);
    m_writer = nullptr;
    m_record = nullptr;
    // The writer returns nothing to a closing record.
    releaseSpent();
}

MediaMessageBuffer* MediaMessageQueue::nextMessage(
    void* queue, ChunkStreamState* record, uint32_t* streamId, uint32_t* timestamp)
{
    auto* self = static_cast<MediaMessageQueue*>(queue);
    BriefLock hold(self->m_mutex);
    // 1. The connect command first, on whichever chunk stream asks; while
    // it is out and unanswered nothing else goes.
    if (self->m_session) {
        bool taken = false;
        if (MediaMessageBuffer* command = self->m_session->takeOutbox(&taken)) {
            *streamId = 0;
            *timestamp = command->timestamp();
            return command;
        }
        if (taken)
            return nullptr;
    }
    // 2. A stream whose own peer-to-peer flow is full gives nothing until
    // that flow can take more.
    if (self->m_owner && self->m_session)
        if (NetConnectionIO* io = self->m_session->connectionIO())
            if (PeerToPeerTransport* glue = io->peerToPeer())
                if (!glue->streamCanSend(self->m_owner))
                    return nullptr;
    // 3. A stream's messages wait for its stream id; those of a stream
    // sending to peers never get one from the server and go as they are.
    MediaMessageBuffer* previous = nullptr;
    MediaMessageBuffer* message = self->m_outgoing.head;
    if (self->m_owner && !self->m_owner->sendsToPeers())
        while (message && message->streamId() == 0) {
            previous = message;
            message = message->next;
        }
    if (!message && self->m_pull) {
        // 4. Then what the owner's own queue gives up.
        uint32_t id = 0;
        uint32_t stamp = 0;
        message = self->m_pull(self->m_pullData, &id, &stamp);
        if (message) {
            if (self->m_owner && self->m_owner->isBeingDestroyed()) {
                delete message;
                return nullptr;
            }
            *streamId = id;
            *timestamp = stamp;
            return message;
        }
    }
    if (!message) {
        record->setDrained(true);
        return nullptr;
    }
    unlink(self->m_outgoing, previous, message);
    // A queue whose owner is going away gives its messages up.
    if (self->m_owner && self->m_owner->isBeingDestroyed()) {
        delete message;
        return nullptr;
    }
    *streamId = message->streamId();
    *timestamp = message->timestamp();
    return message;
}

bool MediaMessageQueue::post(uint8_t type, const uint8_t* payload, uint32_t length, uint32_t timestamp)
{
    if (length > 0xFFFFFF)
        return false;
    releaseSpent();
    // The copy is made before the mutex is taken: the send thread asks this
    // queue for its next message under it.
    auto* message = new MediaMessageBuffer(length);
    message->setType(type);
    message->setTimestamp(timestamp);
    if (!message->append(payload, length)) {
        delete message;
        return false;
    }
    {
        BriefLock hold(m_mutex);
        message->setStreamId(m_owner ? m_owner->streamId() : 0);
        // Media without a stream has nowhere to play.
        if (((type == 8 || type == 9) && message->streamId() == 0) || type == 40 || type == 41) {
            delete message;
            return false;
        }
        if (type > 5 && m_owner)
            m_owner->accountMessage(type, length, false);
        if (m_record)
            m_record->setDrained(false);
        appendLimited(m_outgoing, message);
    }
    // Woken outside the mutex: the send thread it wakes asks this queue
    // for the message under the same mutex at once.
    wakeSender();
    return true;
}

MediaMessageBuffer* MediaMessageQueue::takeIncoming(int type)
{
    releaseSpent();
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    MediaMessageBuffer* previous = nullptr;
    for (MediaMessageBuffer* message = m_incoming.head; message;
         previous = message, message = message->next) {
        const int found = message->type();
        const bool newerForm = (type == 18 || type == 19 || type == 20) && found == type - 3;
        if (type == -1 || found == type || newerForm)
            return unlink(m_incoming, previous, message);
    }
    return nullptr;
}

void MediaMessageQueue::appendIncoming(MediaMessageBuffer* message)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        appendLimited(m_incoming, message);
    }
    wakeSender();
}

void MediaMessageQueue::assignStreamId()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!m_owner)
        return;
    const uint32_t id = m_owner->streamId();
    for (MediaMessageBuffer* message = m_outgoing.head; message; message = message->next)
        message->setStreamId(id);
    // Messages that waited for the id can go now.
    if (m_record && m_outgoing.head)
        m_record->setDrained(false);
    if (NetConnectionIO* io = m_session ? m_session->connectionIO() : nullptr)
        io->claimHeldMessages(m_owner, *this);
    wakeSender();
}

void MediaMessageQueue::clearOutgoing()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    release(m_outgoing);
}

void MediaMessageQueue::setLengthLimit(int32_t limit, int32_t dropCount)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_limit = limit;
    m_dropCount = dropCount < 1 ? 1 : dropCount;
}

size_t MediaMessageQueue::outgoingCount()
{
    releaseSpent();
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return m_outgoing.count;
}

size_t MediaMessageQueue::incomingCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return m_incoming.count;
}

void MediaMessageQueue::appendLimited(List& list, MediaMessageBuffer* message)
{
    if (m_limit != -1 && list.count >= size_t(m_limit))
        for (int32_t i = 0; i < m_dropCount && list.head; ++i)
            delete unlink(list, nullptr, list.head);
    push(list, message);
}

void MediaMessageQueue::push(List& list, MediaMessageBuffer* message)
{
    message->next = nullptr;
    if (list.tail)
        list.tail->next = message;
    else
        list.head = message;
    list.tail = message;
    ++list.count;
}

MediaMessageBuffer* MediaMessageQueue::unlink(
    List& list, MediaMessageBuffer* previous, MediaMessageBuffer* message)
{
    (previous ? previous->next : list.head) = message->next;
    if (list.tail == message)
        list.tail = previous;
    message->next = nullptr;
    --list.count;
    return message;
}

void MediaMessageQueue::release(List& list)
{
    releaseMessageChain(list.head);
    list = List();
}

bool MediaMessageQueue::takeSpent(void* queue, MediaMessageBuffer* message)
{
    auto* self = static_cast<MediaMessageQueue*>(queue);
    const int64_t size = int64_t(message->capacity());
    if (self->m_spentBytes.fetch_add(size, std::memory_order_relaxed) + size > kSpentLimit) {
        self->m_spentBytes.fetch_sub(size, std::memory_order_relaxed);
        return false;
    }
    message->next = self->m_spent.load(std::memory_order_relaxed);
    while (!self->m_spent.compare_exchange_weak(
        message->next, message, std::memory_order_release, std::memory_order_relaxed)) { }
    return true;
}

void MediaMessageQueue::releaseSpent()
{
    if (!m_spent.load(std::memory_order_relaxed))
        return;
    MediaMessageBuffer* chain = m_spent.exchange(nullptr, std::memory_order_acquire);
    int64_t size = 0;
    for (MediaMessageBuffer* message = chain; message; message = message->next)
        size += int64_t(message->capacity());
    releaseMessageChain(chain);
    m_spentBytes.fetch_sub(size, std::memory_order_relaxed);
}

void MediaMessageQueue::setPull(Pull pull, void* data)
{
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_pull = pull;
    m_pullData = data;
}

void MediaMessageQueue::pullReady()
{
    if (ChunkStreamState* record = m_record)
        record->setDrained(false);
    wakeSender();
}

void MediaMessageQueue::wakeSender()
{
    if (m_session)
        m_session->signalSend();
}
