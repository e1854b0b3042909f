// platform/ios/services/CFStreamSocket.h
//
// CFStreamSocket: the media-server client's TCP connection, plain or
// secured with TLS, over a read and write stream pair. It connects to a
// host name and port, then reads and writes without blocking for long:
// a read before the connection is open waits for it (looking every 20 ms),
// and a read with nothing to read answers 0 after waiting at most 20 ms
// for bytes. A lock serialises read, write and close; a read waits while
// holding it, so a write waits at most until that wait ends.
#pragma once

#include "player/core/base/TMutex.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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

    // One object holds both streams of the pair: they open and close
    // together.
    std::unique_ptr<SocketStreamPair> m_streams;
    TMutex m_lock;
};
