// platform/ios/services/CFStreamSocket.h
//
// CFStreamSocket: the media-server client's TCP connection, plain or
// secured with TLS, over a read and write stream pair. It connects to a
// host name and port, then reads and writes without blocking for long:
// a read before the connection is open waits for it (looking every 20 ms),
// and a read with nothing to read answers 0 after waiting at most 20 ms
// for bytes. A lock serialises read, write and close; a read waits
// without holding it, so a write or a close meanwhile goes on at once.
#pragma once

#include "player/core/base/TMutex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SocketStreamPair;

class CFStreamSocket {
public:
    // What connectSecure answers for a connection under way.
    static constexpr int kSecureConnecting = 10;
    // The pause between looks at an opening connection, and the longest
    // wait for bytes of a read.
    static constexpr int kPollMs = 20;

    CFStreamSocket();
    virtual ~CFStreamSocket();
    CFStreamSocket(const CFStreamSocket&) = delete;
    CFStreamSocket& operator=(const CFStreamSocket&) = delete;

    // Opens both streams to host (UTF-8) and port; true when both opened
    // (the connection itself completes later). reserved is the client's.
    bool connect(const char* host, uint16_t port, int reserved = 0);
    // connect at the negotiated TLS level: kSecureConnecting, 0 on failure.
    int connectSecure(const char* host, uint16_t port);
    // The streams' state, as SocketStreamPair numbers it (NotOpen without
    // streams).
    int status() const;
    // Waits while the streams open, at most limitMs: until they are open,
    // have failed (their opening time limit ends a connection that hangs)
    // or are closed; the state it ended in. The lock is not held meanwhile,
    // so a close from another thread ends the wait rather than waiting
    // for it.
    int waitWhileOpening(int limitMs);
    // Why the streams failed: the name look-up, the connection or the TLS
    // handshake (the certificate check's verdict among them). Empty while
    // they have not failed, and once closed.
    std::string error() const;
    // Closes and drops both streams; again does nothing. Answers true.
    bool close();
    // The count read, 0 when nothing came within the wait, -1 when there
    // are no streams, they failed, were closed or reached their end.
    long read(uint8_t* buffer, size_t capacity);
    // The count written, 0 when the stream cannot take bytes now, -1
    // without streams or on failure.
    long write(const uint8_t* data, size_t length);

    // Hooks the media-server client asks while it chooses how to connect;
    // this device has no tunnel nor proxy of its own for them.
    virtual const void* tunnelProxy() const { return nullptr; }
    virtual const void* tunnelCredentials() const { return nullptr; }
    virtual int tunnelledConnectResult() const { return 0; }

    // The certificates TLS peers are checked against (a PEM file), empty
    // for the system's store.
    static void setTrustedCertificates(const std::string& pemFile);

private:
    bool open(const char* host, uint16_t port, bool secure);
    // Under the lock: what streams (the pair the read began with) hold
    // now; 0 when nothing is ready, -1 when they are closed, failed, at
    // their end or no longer the socket's.
    long readReady(const std::shared_ptr<SocketStreamPair>& streams, uint8_t* buffer, size_t capacity);

    // One object holds both streams of the pair: they open and close
    // together. Shared with a wait for the opening, which outlives a close.
    std::shared_ptr<SocketStreamPair> m_streams;
    mutable TMutex m_lock;
};
