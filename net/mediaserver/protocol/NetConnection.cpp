// net/mediaserver/protocol/NetConnection.cpp
#include "net/mediaserver/protocol/NetConnection.h"

#include "net/mediaserver/protocol/NetConnectionRoots.h"
#include "net/mediaserver/protocol/NetGroupHooks.h"

#include "legacy/objects/LegacyScriptObject.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "net/mediaserver/transport/RemotingBatch.h"

#include <algorithm>

// Ties one session together: it owns the connection I/O and the session's own message queue, and
// lists the streams and groups that belong to it. A command put in the outbox is handed to
// whichever message queue the writer asks first, and holds the others back until the outbox is
// reset. Events queued as records are played out by deliverQueuedEvents, which checks that their
// stream or group is still listed. close takes all of this down in a fixed order, and the methods
// that can run after it test m_io or m_queue for null.
NetConnection::NetConnection(MediaClockSource clock, void* clockData, NetConnectionIO** retired)
    : m_ioOwner(std::make_unique<NetConnectionIO>(this, clock, clockData))
    , m_io(m_ioOwner.get())
    , m_queue(std::make_unique<MediaMessageQueue>(this, nullptr))
    , m_retired(retired)
{
    m_queue->registerWith(m_io->writer(), kCommandWeight, kCommandSourceTag);
}

NetConnection::~NetConnection()
{
    close();
    // Still set only when no queue took the command; takeOutbox clears the pointer when it hands
    // the message over.
    delete m_outbox;
}

void NetConnection::close()
{
    if (m_closed)
        return;
    // Set before the teardown, so a call that comes back here from a closing group or stream, or
    // later from the destructor, returns at once.
    m_closed = true;
    // The object no longer names the session it held.
    if (LegacyScriptObject* object = scriptObject())
        if (object->nativeData() == this) {
            // Done only while the object still points at this session; one that has since been
            // given other native data keeps it.
            object->setNativeReleaseFunction(nullptr);
            object->setNativeData(nullptr);
        }
    // Groups let go of the session before it goes.
    {
        std::lock_guard<std::recursive_mutex> groups(m_groupLock);
        // The loop runs over a copy and the member list is already empty, so a group that calls
        // removeGroup from sessionClosing does not disturb it. The lock is recursive, which lets
        // that call in on this thread.
        const std::vector<NetGroupHooks*> closing = m_groups;
        m_groups.clear();
        for (NetGroupHooks* group : closing) {
            m_events.dropFor(group);
            group->sessionClosing();
        }
    }
    releasePendingCalls();
    m_batches.clear();
    // Events still queued go undelivered with the session.
    m_events.clear();
    {
        // No dispatch pass routes while the session lets go of its queue
        // and streams; the retirement below waits for threads that take
        // this lock, so it comes after.
        std::lock_guard<std::recursive_mutex> hold(m_io->readerLock());
        // Closing hands the chunk stream's record to the writer, which then asks this queue for
        // nothing more. Only after that may the queue itself be destroyed.
        m_queue->close();
        m_io->forgetSession();
        // The queue's lists go now; its record is the writer's from here.
        m_queue.reset();
        std::lock_guard<std::recursive_mutex> streams(m_streamListLock);
        // Unlike the groups, the streams stay listed until all have been told, so hasStream still
        // answers true for them during sessionClosing. The copy keeps the loop valid if one
        // removes itself.
        const std::vector<NetStreamHooks*> closing = m_streams;
        for (NetStreamHooks* stream : closing)
            stream->sessionClosing();
        m_streams.clear();
    }
    // Ownership passes to the retirement list. With m_io null, signalSend and the peer methods do
    // nothing from here on.
    NetConnectionIO* io = m_ioOwner.release();
    m_io = nullptr;
    if (m_retired) {
        io->retire(m_retired);
        return;
    }
    // Without a list from the creator, the I/O goes on a local one that is reaped right here.
    NetConnectionIO* own = nullptr;
    io->retire(&own);
    NetConnectionIO::reapRetiredConnections(&own, true);
}

RemotingBatch* NetConnection::createRemotingBatch(const std::string& url)
{
    return new RemotingBatch(url, m_player, this);
}

// Only the last batch can be open for new calls; none is answered when the list is empty or that
// batch is closed.
RemotingBatch* NetConnection::openBatch() const
{
    return !m_batches.empty() && !m_batches.back()->isClosed() ? m_batches.back().get() : nullptr;
}

void NetConnection::addRemotingBatch(RemotingBatch* batch)
{
    // The list takes ownership of the raw pointer that createRemotingBatch returned.
    m_batches.emplace_back(batch);
}

void NetConnection::sendRemotingBatch()
{
    RemotingBatch* current = openBatch();
    // Batches with no loaders left are dropped, but the current one is spared even without any,
    // since it is flushed next.
    std::erase_if(m_batches, [current](const std::unique_ptr<RemotingBatch>& batch) {
        return batch.get() != current && batch->hasNoLoaders();
    });
    if (!current || !current->flush())
        return;
    // The flushed batch stays listed for its loaders, and a fresh one with the same URL and
    // headers goes last, where openBatch looks.
    RemotingBatch* next = createRemotingBatch(current->url());
    next->copyHeadersFrom(*current);
    addRemotingBatch(next);
}

void NetConnection::closeRemotingBatches()
{
    for (const std::unique_ptr<RemotingBatch>& batch : m_batches)
        batch->close();
}

// Takes ownership of the message and replaces a command not yet taken. The state goes from None to
// Command here, to Taken in takeOutbox, and back to None when this is called with null, which lets
// the queues send again.
void NetConnection::postOutbox(MediaMessageBuffer* message)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        delete m_outbox;
        m_outbox = message;
        m_outboxState = message ? Outbox::Command : Outbox::None;
    }
    if (message)
        m_answerQuietWait = 0;
    // Any queue gives the command, drained or not: each is asked again.
    if (message && m_io)
        m_io->writer().clearDrainedMarks();
    // Signalled for null as well, since the queues may have messages that waited behind the
    // command.
    signalSend();
}

void NetConnection::signalSend()
{
    if (m_io)
        m_io->signalSend();
}

// The call that hands the command over returns it with taken set; later calls return null with
// taken still set, and MediaMessageQueue::nextMessage then gives the writer nothing. After a
// reset, taken is false and the queues go on to their own messages.
MediaMessageBuffer* NetConnection::takeOutbox(bool* taken)
{
    std::lock_guard<std::mutex> hold(m_lock);
    MediaMessageBuffer* message = nullptr;
    if (m_outboxState == Outbox::Command) {
        message = m_outbox;
        m_outbox = nullptr;
        m_outboxState = Outbox::Taken;
    }
    *taken = m_outboxState == Outbox::Taken;
    return message;
}

void NetConnection::queueStatusCode(const std::string& code)
{
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_statusCodes.push_back(code);
}

std::vector<std::string> NetConnection::takeStatusCodes()
{
    std::lock_guard<std::mutex> hold(m_statusLock);
    return std::move(m_statusCodes);
}

// Nothing is raised here: the record waits for deliverQueuedEvents, which skips it if the stream
// has been removed by then.
void NetConnection::queueStreamStatus(const char* code, const char* level, NetStreamHooks* stream)
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kConnectionStreamStatus;
    record->stream = stream;
    record->code = code;
    record->level = level;
    m_events.push(std::move(record));
}

void NetConnection::addStream(NetStreamHooks* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
    m_streams.push_back(stream);
}

void NetConnection::removeStream(NetStreamHooks* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
    // Queued events hold a plain pointer to the stream, so they must go when it does.
    m_events.dropFor(stream);
    // Its flows go with it: what arrives on them names no stream then.
    if (NetConnectionIO* io = connectionIO())
        if (PeerToPeerTransport* glue = io->peerToPeer())
            glue->closeStreamFlows(stream);
}

// The pointer is only compared, not followed, so it may be asked about a stream that no longer
// exists.
bool NetConnection::hasStream(NetStreamHooks* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
    return std::find(m_streams.begin(), m_streams.end(), stream) != m_streams.end();
}

void NetConnection::pumpStreamData()
{
    std::vector<NetStreamHooks*> streams;
    {
        std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
        // Copied so that the list lock is not held while handlers run.
        streams = m_streams;
    }
    // A handler may close or release streams: each is asked only while it
    // is still ours.
    for (NetStreamHooks* stream : streams)
        if (hasStream(stream))
            stream->pumpDataMessages();
}

bool NetConnection::pumpStreamMedia()
{
    std::vector<NetStreamHooks*> streams;
    {
        std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
        streams = m_streams;
    }
    // A step may run script code that closes or releases streams.
    bool pending = false;
    // The |= runs every listed stream's step; a short-circuiting || would skip the streams after
    // the first pending one.
    for (NetStreamHooks* stream : streams)
        if (hasStream(stream))
            pending |= stream->mediaStep();
    return pending;
}

void NetConnection::addGroup(NetGroupHooks* group)
{
    std::lock_guard<std::recursive_mutex> hold(m_groupLock);
    // Adding a group twice has no effect, so it gets one networkTick in each pass.
    if (std::find(m_groups.begin(), m_groups.end(), group) == m_groups.end())
        m_groups.push_back(group);
}

void NetConnection::removeGroup(NetGroupHooks* group)
{
    std::lock_guard<std::recursive_mutex> hold(m_groupLock);
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), group), m_groups.end());
    m_events.dropFor(group);
}

bool NetConnection::hasGroup(NetGroupHooks* group)
{
    std::lock_guard<std::recursive_mutex> hold(m_groupLock);
    return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
}

void NetConnection::deliverQueuedEvents()
{
    std::unique_ptr<NetEventRecord> chain = m_events.takeAll();
    while (chain) {
        std::unique_ptr<NetEventRecord> record = std::move(chain);
        // The rest of the chain is detached first, so the record is freed alone at the end of its
        // turn while the loop goes on with the others.
        chain = std::move(record->next);
        if (record->kind == NetEventRecord::kStreamStatus) {
            if (hasStream(record->stream))
                record->stream->deliverQueuedStatus(record->code.c_str(), record->level.c_str(),
                    record->key.empty() ? nullptr : record->key.c_str(), record->value);
        } else if (NetEventRecord::isGroupKind(record->kind) && record->group && hasGroup(record->group)) {
            record->group->deliverGroupEvent(*record);
        } else if (record->kind == NetEventRecord::kPeerInfo) {
            sendPeerInfo();
        } else if (record->kind == NetEventRecord::kPeerFlow) {
            answerPeerFlows();
        } else if (record->kind == NetEventRecord::kPeerStreamClosed && hasStream(record->stream)) {
            // Closed (and let go by its publisher) before it is reported.
            record->stream->peerFlowClosed();
            raiseStreamStatus("NetStream.Connect.Closed", "status", record->stream);
        } else if (record->kind == NetEventRecord::kConnectionStreamStatus && hasStream(record->stream)) {
            raiseStreamStatus(record->code.c_str(), record->level.c_str(), record->stream);
        }
    }
    // A handler may close or remove groups: each ticks only while it is
    // still ours.
    std::vector<NetGroupHooks*> groups;
    {
        std::lock_guard<std::recursive_mutex> hold(m_groupLock);
        groups = m_groups;
    }
    for (NetGroupHooks* group : groups)
        if (hasGroup(group))
            group->networkTick();
}

void NetConnection::sendPeerInfo()
{
    PeerToPeerTransport* glue = m_io ? m_io->peerToPeer() : nullptr;
    // Both are null once the session is closed, and a connection without a peer-to-peer transport
    // has no peer info to send.
    if (!glue || !m_queue)
        return;
    uint8_t type = 0;
    const std::vector<uint8_t> body = glue->peerInfoCommand(uint32_t(objectEncoding()), &type);
    if (!body.empty())
        m_queue->post(type, body.data(), uint32_t(body.size()), m_io->now());
}

void NetConnection::answerPeerFlows()
{
    PeerToPeerTransport* glue = m_io ? m_io->peerToPeer() : nullptr;
    if (!glue)
        return;
    for (const PeerToPeerTransport::PeerFlowOffer& offer : glue->takePeerFlowOffers()) {
        NetStreamHooks* stream = nullptr;
        // The count is read anew for each offer, so streams attached earlier in this loop count
        // toward the limit.
        if (glue->attachedPeerStreams() < maxPeerConnections() && scriptContext()) {
            std::vector<NetStreamHooks*> before;
            {
                // The lock covers only the copy and is free again while constructPeerStream runs.
                // Comparing the list with the copy afterwards finds the new stream; if none was
                // added, the offer goes the way of one over the limit.
                std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
                before = m_streams;
            }
            constructPeerStream(offer.farId);
            // The stream the script side made is the one new in our list.
            std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
            for (NetStreamHooks* made : m_streams)
                if (std::find(before.begin(), before.end(), made) == before.end())
                    stream = made;
        }
        if (!stream) {
            // Over the limit, without a script context or without a new stream, the offer is still
            // answered, with no stream.
            glue->acceptPeerFlow(offer.record, nullptr, 0, nullptr, nullptr);
            continue;
        }
        stream->takePeerStreamId(offer.streamId);
        std::string nearNonce;
        std::string farNonce;
        if (!glue->acceptPeerFlow(offer.record, stream, offer.streamId, &nearNonce, &farNonce)) {
            // Its flow went meanwhile: the stream made for it ends.
            stream->peerFlowClosed();
            continue;
        }
        // The stream gets both nonces before the success status is raised, so a handler of that
        // status finds them set.
        stream->acceptedPeerFlow(nearNonce, farNonce);
        raiseStreamStatus("NetStream.Connect.Success", "status", stream);
    }
}

bool NetConnection::sendSetBufferLength(uint32_t streamId, uint32_t bufferMs)
{
    if (!m_queue)
        return false;
    constexpr uint8_t kUserControlType = 4;
    constexpr uint16_t kSetBufferLength = 3;
    // Two bytes of event type, four of stream id and four of milliseconds, all big-endian: stream
    // 1 with 3000 ms gives 00 03 00 00 00 01 00 00 0B B8.
    const uint8_t payload[10] = { uint8_t(kSetBufferLength >> 8), uint8_t(kSetBufferLength),
        uint8_t(streamId >> 24), uint8_t(streamId >> 16), uint8_t(streamId >> 8), uint8_t(streamId),
        uint8_t(bufferMs >> 24), uint8_t(bufferMs >> 16), uint8_t(bufferMs >> 8), uint8_t(bufferMs) };
    // The session's queue has no owner, so the message goes out on stream id 0; the stream being
    // set is named only in the payload.
    return m_queue->post(kUserControlType, payload, sizeof payload, m_io ? m_io->now() : 0);
}

// Answers the first match in the order the streams were added. With skipClosing, a closing stream
// is passed over, so another one with the same id can be found behind it. The lock ends with the
// call, so the caller must keep the stream from being released while it uses the pointer.
NetStreamHooks* NetConnection::findStream(uint32_t id, bool skipClosing)
{
    std::lock_guard<std::recursive_mutex> hold(m_streamListLock);
    for (NetStreamHooks* stream : m_streams)
        if (stream->streamId() == id && !(skipClosing && stream->isClosing()))
            return stream;
    return nullptr;
}
