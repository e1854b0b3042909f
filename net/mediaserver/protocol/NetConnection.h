// net/mediaserver/protocol/NetConnection.h
//
// NetConnection: the native session of one media-server connection, so far
// in the form its connection I/O needs: it owns the NetConnectionIO and its
// own message queue (the command chunk stream, weight 10, chunk stream 3),
// the one-slot outbox of the connect command, the streams with their
// stream-list lock, and the status codes the transport threads queue.
//
// Outbox: none, a connect command, or taken. Every message source asks it
// first: a waiting command goes out on whichever chunk stream asks; while
// it is taken (sent, its answer not yet in) no queue gives anything; the
// answer posts none and the queues' own messages go.
#pragma once

#include "net/mediaserver/protocol/ChunkStreamState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MediaMessageBuffer;
class MediaMessageQueue;
class NetConnectionIO;
class NetStreamHooks;

class NetConnection {
public:
    static constexpr uint32_t kCommandWeight = 10;
    static constexpr uint32_t kCommandSourceTag = 2;

    // retired: the player's list of retired connections, which its network
    // step reaps; without one the session waits for its own connection's
    // threads when it goes away.
    NetConnection(MediaClockSource clock, void* clockData, NetConnectionIO** retired = nullptr);
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    NetConnectionIO& io() { return *m_io; }
    // None once the session closed (its connection is retired).
    NetConnectionIO* connectionIO() const { return m_io; }
    void signalSend();
    MediaMessageQueue& queue() { return *m_queue; }

    // Any thread: stores the connect command (or none) and wakes the sender.
    void postOutbox(MediaMessageBuffer* message);
    // Send thread: the outbox's command (which marks it taken), or none;
    // taken tells whether the outbox is (now) marked taken.
    MediaMessageBuffer* takeOutbox(bool* taken);

    void queueStatusCode(const std::string& code);
    std::vector<std::string> takeStatusCodes();

    std::recursive_mutex& streamListLock() { return m_streamListLock; }
    void addStream(NetStreamHooks* stream);
    void removeStream(NetStreamHooks* stream);
    // Under the stream-list lock: the first stream with id (not closing
    // when skipClosing), or none.
    NetStreamHooks* findStream(uint32_t id, bool skipClosing);
    const std::vector<NetStreamHooks*>& streams() const { return m_streams; }

    // Capability bit 0x20 of the connect answer: handle event 44.
    uint32_t capabilities() const { return m_capabilities; }
    void setCapabilities(uint32_t capabilities) { m_capabilities = capabilities; }
    bool isLocal() const { return m_local; }

    // The close sequence's transport half: the command chunk stream closes,
    // the connection forgets the session and is retired. Once.
    void close();

private:
    enum class Outbox { None, Command, Taken };

    std::unique_ptr<NetConnectionIO> m_ioOwner;
    NetConnectionIO* m_io;
    std::unique_ptr<MediaMessageQueue> m_queue;
    NetConnectionIO** m_retired;
    std::mutex m_lock;
    Outbox m_outboxState = Outbox::None;
    MediaMessageBuffer* m_outbox = nullptr;
    std::mutex m_statusLock;
    std::vector<std::string> m_statusCodes;
    std::recursive_mutex m_streamListLock;
    std::vector<NetStreamHooks*> m_streams;
    uint32_t m_capabilities = 0;
    bool m_local = false;
    bool m_closed = false;
};
