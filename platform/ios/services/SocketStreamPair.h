// platform/ios/services/SocketStreamPair.h
//
// SocketStreamPair: the read and write streams of one TCP connection to a
// host and port, optionally secured with TLS (1.2 and up, the peer's chain
// checked against the trusted certificates and its name against the host).
// open() answers at once; the name look-up, the connection and the
// handshake go on on a thread of their own while the status is Opening.
// A connection and handshake that have not completed within the opening
// time limit fail, so a peer that accepts and never answers cannot keep a
// read waiting for ever.
// Once open the socket does not block: a read with nothing to read and a
// write the socket cannot take answer 0.
//
// Every call but status(), error(), waitWhileOpening() and
// awaitSocketBytes() comes from the stream socket, under its lock.
#pragma once

#include "platform/ios/TSafeThread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

typedef struct ssl_st SSL;

class SocketStreamPair {
public:
    // The streams' states, numbered as the stream socket's callers know them.
    enum Status : int {
        kNotOpen = 0,
        kOpening = 1,
        kOpen = 2,
        kAtEnd = 5,
        kClosed = 6,
        kError = 7,
    };

    SocketStreamPair(std::string host, uint16_t port, bool secure);
    ~SocketStreamPair();
    SocketStreamPair(const SocketStreamPair&) = delete;
    SocketStreamPair& operator=(const SocketStreamPair&) = delete;

    // False (status Error) when the host is empty or an unclosed bracket,
    // or the connecting thread cannot start.
    bool open();
    Status status() const { return m_status.load(std::memory_order_acquire); }
    // While the streams are opening: waits at most waitMs, less when they
    // open or fail before.
    void waitWhileOpening(int waitMs);
    // Why the streams failed, empty while they have not.
    std::string error() const;

    // Whether bytes can be read now, waiting at most waitMs for them.
    bool hasBytesAvailable(int waitMs);
    // Waits at most waitMs for the socket to have bytes or to end, less
    // when a close shuts it down meanwhile. It reads no TLS state, so it
    // needs no lock: bytes TLS already holds are hasBytesAvailable's.
    void awaitSocketBytes(int waitMs) const;
    // Up to capacity bytes: the count, 0 when none were ready or at the
    // end (status AtEnd), -1 on failure (status Error).
    long read(uint8_t* buffer, size_t capacity);
    bool canAcceptBytes();
    // The count taken, 0 when the socket cannot take bytes now, -1 on
    // failure.
    long write(const uint8_t* data, size_t length);
    void close();

    // The certificates TLS peers are checked against: a PEM file; empty
    // (the default) for the system's store. For connections opened after.
    static void setTrustedCertificates(const std::string& pemFile);
    // How long a connection and its handshake may take, for connections
    // opened after.
    static constexpr int kDefaultOpeningTimeLimitMs = 15000;
    static void setOpeningTimeLimit(int limitMs);

private:
    static void connectBody(void* self);
    void connectAll();
    bool connectTo(const struct addrinfo* entry, int64_t deadline);
    bool handshake(int64_t deadline);
    void fail(const std::string& why);
    void setStatus(Status status);

    std::string m_host;
    uint16_t m_port;
    bool m_secure;
    struct addrinfo* m_addresses = nullptr;
    // Set by the connecting thread; close() shuts it down under a handshake.
    std::atomic<int> m_socket { -1 };
    SSL* m_ssl = nullptr;
    std::atomic<Status> m_status { kNotOpen };
    std::atomic<bool> m_closing { false };
    mutable std::mutex m_errorLock;
    std::condition_variable m_statusChanged;
    std::string m_error;
    TSafeThread m_connector { 0 };
};
