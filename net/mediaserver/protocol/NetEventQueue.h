// net/mediaserver/protocol/NetEventQueue.h
//
// NetEventQueue: a session's pending events, for work that must not run
// script code where it happens (inside a stream operation, or on another
// thread). A singly linked FIFO under a recursive lock: push links a
// record behind the tail from any thread; the session's event pump takes
// the whole chain on the main thread and delivers it in order. Records
// still queued when the session goes are freed undelivered.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NetGroupHooks;
class NetStreamHooks;

struct NetEventRecord {
    // A stream's status with one extra key.
    static constexpr int kStreamStatus = 12;
    // A group's join result ("NetGroup.Connect.*", naming the group).
    static constexpr int kGroupConnect = 10;
    // The peer-to-peer glue asks for the local addresses to go to the
    // server ("setPeerInfo").
    static constexpr int kPeerInfo = 11;
    // A peer opened a stream flow: the session answers the glue's pending
    // flows.
    static constexpr int kPeerFlow = 13;
    // The flow a peer fed stream with has ended.
    static constexpr int kPeerStreamClosed = 14;
    // A status about stream raised on the connection itself (its "stream"
    // member the stream's script object), not on the stream.
    static constexpr int kConnectionStreamStatus = 15;
    // The group events below 10: 0 fetch send or failure (index), 1
    // replication request (index, request), 2 fetch result (index,
    // bytes), 4 posting (bytes), 5 routed message (text = sender,
    // fromLocal, bytes), 7 multicast stream (text = name), 8 coverage, 9
    // neighbour (text = group address, peerId).
    static bool isGroupKind(int kind) { return kind >= 0 && kind <= kGroupConnect; }

    int kind = kStreamStatus;
    // The stream that reports; it is delivered to only while it is still
    // one of the session's streams.
    NetStreamHooks* stream = nullptr;
    std::string code;
    std::string level;
    // The extra key (empty for none) and its Number value.
    std::string key;
    double value = 0;
    // The group a group event is for; delivered to only while it is still
    // one of the session's groups.
    NetGroupHooks* group = nullptr;
    std::string text;
    std::string peerId;
    bool fromLocal = false;
    uint64_t index = 0;
    int32_t request = 0;
    std::vector<uint8_t> bytes;
    std::unique_ptr<NetEventRecord> next;
};

class NetEventQueue {
public:
    NetEventQueue() = default;
    ~NetEventQueue() { clear(); }
    NetEventQueue(const NetEventQueue&) = delete;
    NetEventQueue& operator=(const NetEventQueue&) = delete;

    void push(std::unique_ptr<NetEventRecord> record)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        NetEventRecord* added = record.get();
        if (!m_tail)
            m_head = std::move(record);
        else
            m_tail->next = std::move(record);
        m_tail = added;
    }
    // The whole chain, head first; the queue is empty after.
    std::unique_ptr<NetEventRecord> takeAll()
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_tail = nullptr;
        return std::move(m_head);
    }
    bool empty()
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return !m_head;
    }
    // The records of a stream that leaves its session go with it, so a
    // later stream at the same address never receives them.
    void dropFor(NetStreamHooks* stream)
    {
        dropWhere([stream](const NetEventRecord& record) { return record.stream == stream; });
    }
    // Likewise for a group that leaves.
    void dropFor(NetGroupHooks* group)
    {
        dropWhere([group](const NetEventRecord& record) { return record.group == group; });
    }
    void clear()
    {
        std::unique_ptr<NetEventRecord> chain = takeAll();
        // Unlinked one by one: a long chain never recurses.
        while (chain)
            chain = std::move(chain->next);
    }

private:
    template <typename Match> void dropWhere(Match match)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        std::unique_ptr<NetEventRecord> chain = std::move(m_head);
        m_tail = nullptr;
        while (chain) {
            std::unique_ptr<NetEventRecord> record = std::move(chain);
            chain = std::move(record->next);
            if (!match(*record))
                push(std::move(record));
        }
    }

    std::recursive_mutex m_lock;
    std::unique_ptr<NetEventRecord> m_head;
    NetEventRecord* m_tail = nullptr;
};
