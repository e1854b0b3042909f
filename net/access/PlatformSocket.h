// net/access/PlatformSocket.h
//
// PlatformSocket: the player's TCP client socket, in the least form its
// users need: the receive side. Received blocks reach the subclass's data
// operation on the player's thread, from poll, which the network step calls
// for each socket; a failed read arrives as (readFailed, no bytes). Until
// connections exist, the blocks poll hands on are those queued with
// queueReceived and queueReadFailure, so the receive path can be driven
// whole.
//
// Invariants:
//  1. onSocketData sees at most kReadSize bytes per call, never 0 bytes
//     with readFailed clear, and nothing once the socket is closed.
//  2. Blocks arrive in the order they were queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class PlatformSocket {
public:
    // The largest block one read hands on.
    static constexpr size_t kReadSize = 65536;

    PlatformSocket() = default;
    virtual ~PlatformSocket() = default;
    PlatformSocket(const PlatformSocket&) = delete;
    PlatformSocket& operator=(const PlatformSocket&) = delete;

    // The network step (player thread): each queued block (in reads of at
    // most kReadSize bytes) or failure, in queue order.
    virtual void poll();
    // Bytes that arrived from the peer; nothing for an empty block.
    void queueReceived(const uint8_t* bytes, size_t count);
    void queueReadFailure();

    // Closed for good: nothing more is read, queued blocks are dropped.
    void close();
    bool isClosed() const { return m_closed; }

protected:
    // One read: count bytes (1 to kReadSize), or readFailed with none.
    virtual void onSocketData(bool readFailed, const uint8_t* bytes, int32_t count) = 0;

private:
    struct Block {
        bool failed;
        std::vector<uint8_t> bytes;
    };
    std::deque<Block> m_received;
    bool m_closed = false;
};
