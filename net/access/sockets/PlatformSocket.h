// net/access/sockets/PlatformSocket.h
//
// PlatformSocket: the player's TCP client socket. It connects on a worker
// thread and is otherwise driven from the player's thread by poll, which
// the network step calls for each socket: poll takes the connect result,
// gives up on a connect that has run too long, flushes the send buffer and
// hands received bytes to the subclass's onData. Nothing on the player's
// thread waits on the network.
//
// Blocks handed in with queueReceived and queueReadFailure (bytes that
// reached the owner another way) are delivered by the next poll before
// anything is read from the connection.
//
// Invariants:
//  1. onData sees at most readSize() bytes per call, never 0 bytes with
//     failed clear, and nothing once the socket is closed.
//  2. The worker thread writes only the TcpSocket while connecting, the
//     target address, the pending result and the finished flag; the
//     player's thread reads them in poll, after the result.
//  3. The worker ends within one connect slice of a close or destruction
//     (name lookup excepted), and destruction waits for it.
#pragma once

#include "net/access/sockets/SocketBase.h"
#include "net/access/sockets/TcpSocket.h"
#include "platform/ios/TSafeThread.h"
#include "platform/ios/services/SocketAddress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class PlatformSocket : public SocketBase {
public:
    // The largest block one read hands on, and the one of movies below
    // kLargeReadVersion.
    static constexpr size_t kReadSize = 65536;
    static constexpr size_t kOldReadSize = 1024;
    static constexpr int kLargeReadVersion = 9;
    // A connect still running after this long has failed.
    static constexpr int64_t kConnectTimeLimitMs = 15000;
    // The worker thread's kind.
    static constexpr int kThreadKind = 112;

    explicit PlatformSocket(const void* player = nullptr);
    // An accepted connection: state 3 from the start, non-blocking.
    PlatformSocket(const void* player, int acceptedDescriptor);
    ~PlatformSocket() override;

    // Only in state 0: starts the worker connecting by name (state 1) or
    // to address (state 2); false when not closed or no thread started.
    bool connect(const std::string& host, int32_t port) { return connectToHost(host, port); }
    bool connectToHost(const std::string& host, int32_t port) override;
    bool connectToAddress(const SocketAddress& address, const std::string& host, int32_t port) override;

    // The network step (player thread).
    virtual void poll();

    void queueReceived(const uint8_t* bytes, size_t count);
    void queueReadFailure();

    // The QMV version of the movie the socket serves (reads of old movies
    // are small).
    void setContentVersion(int version) { m_contentVersion = version; }
    size_t readSize() const { return m_contentVersion < kLargeReadVersion ? kOldReadSize : kReadSize; }
    // How long a connect may run (tests shorten it).
    void setConnectTimeLimit(int64_t milliseconds) { m_connectTimeLimit = milliseconds; }

    const std::string& getHost() const override { return m_host; }
    int32_t getPort() const override { return m_port; }
    const SocketAddress& getAddress() const override { return m_target; }
    int32_t rawSend(const uint8_t* bytes, uint32_t count) override;
    void shutdownTransport() override;
    bool getLocalAddress(std::string& text, int32_t& port) const override;
    bool getRemoteAddress(std::string& text, int32_t& port) const override;
    PlatformSocket* asSocket() override { return this; }
    void onClose() override;

    std::string localAddressText() const { return m_tcp.localAddressText(); }
    std::string remoteAddressText() const { return m_tcp.remoteAddressText(); }
    int localPort() const { return m_tcp.localPort(); }
    int remotePort() const { return m_tcp.remotePort(); }
    bool workerRunning() const { return m_thread.isRunning() && !m_threadFinished.load(); }

protected:
    // What a layer over the byte stream (TLS) puts in place of the plain
    // descriptor. A receive answers the bytes read, 0 when the peer
    // closed, kNothingYet when bytes came that carry nothing for the
    // reader (a layer's own records), kReceiveFailed when the stream
    // broke; anything else below 0 closes like a peer's close.
    static constexpr int64_t kNothingYet = -2;
    static constexpr int64_t kReceiveFailed = -3;
    // Worker thread, once TCP is connected and non-blocking: false fails
    // the connect.
    virtual bool secureConnection() { return true; }
    // 1 readable, 0 not, -1 error (player thread).
    virtual int transportReadable() { return m_tcp.isReadable(); }
    virtual int64_t transportReceive(uint8_t* buffer, size_t size) { return m_tcp.receive(buffer, size); }
    TcpSocket& tcp() { return m_tcp; }
    // Asks the worker to end and waits for it, leaving the descriptor open
    // (its number cannot be taken by another open while the worker still
    // uses it). A subclass whose hooks the worker calls stops it in its own
    // destructor, before its part is gone.
    void stopWorker();

private:
    static void runWorker(void* self);
    bool startWorker(int32_t state);
    void deliverQueued();

    struct Block {
        bool failed;
        std::vector<uint8_t> bytes;
    };

    TSafeThread m_thread { kThreadKind };
    std::atomic<bool> m_threadFinished { true };
    TcpSocket m_tcp;
    bool m_connectToAddress = false;
    std::string m_host;
    SocketAddress m_target;
    int32_t m_port = -1;
    std::atomic<int> m_pendingResult { -1 };
    int64_t m_connectStart = 0;
    int64_t m_connectTimeLimit = kConnectTimeLimitMs;
    int m_contentVersion = kLargeReadVersion;
    std::deque<Block> m_received;
};
