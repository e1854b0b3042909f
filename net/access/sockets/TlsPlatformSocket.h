// net/access/sockets/TlsPlatformSocket.h
//
// TlsPlatformSocket: the player's TCP client socket with TLS over it. The
// worker thread connects, then runs the handshake (TLS 1.2 at the least,
// the server's chain checked against the trusted certificates and its
// name or address against the host asked for) and keeps its outcome as a
// connection-result code; only a handshake that succeeded lets the socket
// reach state 3. From then on every write is encrypted and every read
// decrypted, on the player's thread, without waiting on the network.
//
// Invariants:
//  1. The TLS session and tlsState are touched only under m_lock; the
//     worker gives the lock up whenever it waits on the network, so a close
//     from the player's thread never waits for the peer.
//  2. connectionResult is kNoConnection until a handshake ends, and is
//     final before the pending state that reports the connect is left.
//  3. While the worker runs, the descriptor is shut down, never closed: it
//     is closed once the worker has ended.
#pragma once

#include "net/access/sockets/PlatformSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct ssl_st;

class TlsPlatformSocket : public PlatformSocket {
public:
    // The connection-result codes (script code reads them as a certificate
    // status).
    enum Result : int32_t {
        kOk = 0,
        kNotAvailable = 1,
        kNoConnection = 2,
        kHandshakeFailed = 3,
        kApiFailure = 4,
        kCertExpired = 5,
        kCertPrincipalMismatch = 6,
        kCertUntrustedSigners = 7,
        kCertRevoked = 8,
        kCertInvalid = 9,
        kCertInvalidChain = 10,
        kCertNotYetValid = 11,
        kCertApiError = 12,
    };
    // tlsState: no session, TCP connected with the handshake still to come,
    // handshake under way, session established.
    enum TlsState : int32_t { kNoTls = 0, kTcpConnected = 1, kHandshaking = 2, kEstablished = 3 };

    explicit TlsPlatformSocket(const void* player = nullptr);
    ~TlsPlatformSocket() override;

    // The certificate authorities trusted from now on, as a PEM file; empty
    // (the default) trusts the system's store.
    static void setTrustedCertificates(const std::string& pemFile);

    // Whether the player may speak TLS at all; when not, a connect ends
    // with kNotAvailable before any handshake.
    void setTlsSupported(bool supported) { m_tlsSupported.store(supported); }
    int32_t connectionResult() const { return m_connectionResult.load(std::memory_order_acquire); }
    int32_t tlsState() const;

    int32_t rawSend(const uint8_t* bytes, uint32_t count) override;
    void shutdownTransport() override;

protected:
    bool secureConnection() override;
    int transportReadable() override;
    int64_t transportReceive(uint8_t* buffer, size_t size) override;

private:
    int32_t handshake();
    // Waits until the connection can move bytes the way the session asked
    // for; false once the socket is being stopped or has broken.
    bool waitForTransport(bool forWrite);
    void releaseSession();

    // How the session ended, once a read has seen it end.
    enum SessionEnd : int32_t { kNotEnded = 0, kPeerEnded = 1, kSessionBroken = 2 };

    std::recursive_mutex m_lock;
    ssl_st* m_session = nullptr;
    int32_t m_sessionEnd = kNotEnded;
    int32_t m_tlsState = kNoTls;
    std::atomic<int32_t> m_connectionResult { kNoConnection };
    std::atomic<bool> m_tlsSupported { true };
};
