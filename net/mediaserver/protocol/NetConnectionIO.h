// net/mediaserver/protocol/NetConnectionIO.h
//
// NetConnectionIO: the byte transport of one media-server connection. It
// holds the chunk reader and writer and two threads, both named
// "NetConnection": the connect thread opens the transport, hands over the
// connect command, starts the receive thread and becomes the send thread,
// which pulls chunks from the writer into the output buffer and writes them
// under a byte-rate budget; the receive thread reads the transport into
// the input buffer, lets the reader cut messages and routes each one to
// the session, to a stream or to the held list.
//
// Invariants:
//  1. The closing flag, once set, is final; every loop ends on it, and
//     whoever sets it wakes the send thread.
//  2. The receive thread routes only under the reader lock and only while
//     the session is known; the session's close takes that lock to forget
//     it, so nothing is routed to a session that is going away.
//  3. A retired connection is destroyed only once both threads stopped.
#pragma once

#include "net/access/sockets/TcpSocket.h"
#include "net/mediaserver/protocol/ChunkStreamState.h"
#include "net/mediaserver/protocol/MediaChunkReader.h"
#include "net/mediaserver/protocol/MediaChunkWriter.h"
#include "net/mediaserver/protocol/NetEventQueue.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "net/mediaserver/transport/HttpTunnel.h"
#include "net/mediaserver/transport/VxpadDiscovery.h"
#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CorePlayer;
class MediaMessageBuffer;
class MediaMessageQueue;
class NetConnection;
class NetStreamHooks;
class NetworkDetector;
class CFStreamSocket;

// What one connect asks for: the URL's host, port (-1 when it named none)
// and protocol kind, and the options read from the connection object.
struct ConnectRequest {
    std::string host;
    int32_t port = -1;
    int32_t kind = 1;
    int32_t proxyType = 0;
    bool combinePackets = false;
    uint16_t vxpadPort = 67;
    std::string uri;
    int32_t vxpadZone = -1;
    bool vxpadOnly = false;
    int32_t vxpadWait = 100;
    std::string contentType;
    // The version of the movie in force: below 17 the CONNECT line keeps
    // its blank before CR LF, as older proxies were served.
    int32_t movieVersion = 17;
};

// One try of the attempt order.
struct TransportAttempt {
    int32_t kind;
    int32_t port;
    bool tls;
    bool viaConnect;
    bool operator==(const TransportAttempt&) const = default;
};

class NetConnectionIO final : public HttpTunnelOwner {
public:
    static constexpr uint32_t kInputSize = 4096;
    static constexpr uint32_t kOutputSize = 8192;
    static constexpr int kThreadTag = 35;
    static constexpr const char* kThreadName = "NetConnection";
    // Transport modes: a direct socket, the HTTP tunnel (plain, secure),
    // a socket through a CONNECT proxy, the peer-to-peer glue.
    enum TransportMode : int {
        kDirect = 0,
        kTunnel = 1,
        kSecureTunnel = 2,
        kConnectProxy = 3,
        kPeerToPeer = 4
    };
    // sendLoop's modes.
    enum SendMode : int { kChunkMode = 1, kMessageMode = 7 };
    // Protocol kinds and proxy types of a connect.
    enum Kind : int32_t { kRtmp = 1, kRtmpt = 3, kRtmps = 4, kRtmfp = 7 };
    enum ProxyType : int32_t {
        kNoProxy = 0,
        kHttpProxy = 1,
        kConnectProxyType = 2,
        kBestProxy = 3,
        kConnectOnly = 4
    };
    // The platform TLS open's codes: 10 success; 0 and 8 raise no status.
    static constexpr int kTlsSuccess = 10;
    // A direct socket takes the whole buffer too: each write is a system
    // call and, over loopback, the peer's receive path with it, so fewer
    // and larger writes carry the same bytes for less.
    static constexpr uint32_t kDirectCapacity = 8192;
    static constexpr uint32_t kTunnelCapacity = 8192;
    static constexpr size_t kConnectReplySize = 256;

    NetConnectionIO(NetConnection* session, MediaClockSource clock, void* clockData);
    ~NetConnectionIO();
    NetConnectionIO(const NetConnectionIO&) = delete;
    NetConnectionIO& operator=(const NetConnectionIO&) = delete;

    // Starts the connect thread toward host and port; false when it did not
    // start.
    bool connect(const std::string& host, uint16_t port);
    bool connect(const ConnectRequest& request);
    // Starts the connect thread, which runs the peer-to-peer glue that the
    // registered factory makes; false when there is none or the thread did
    // not start.
    bool connectPeerToPeer(
        const std::string& host, uint16_t port, const std::string& url, CorePlayer* player);
    // The glue of a peer-to-peer connection, or none.
    PeerToPeerTransport* peerToPeer() const { return m_peerToPeer.get(); }
    // Any thread: status for the session's next network tick, while the
    // session is known.
    void queueSessionStatus(const std::string& code);
    // Any thread: an event for the session's event pump (dropped without
    // a session).
    void queueSessionEvent(std::unique_ptr<NetEventRecord> record);
    void runConnect();
    // One attempt; true when a transport is open.
    bool openTransport(const std::string& host, int32_t port, int32_t kind, bool tls, bool viaConnect);
    // The CONNECT exchange through the system's proxy toward host and port.
    bool openConnectTunnel(const std::string& host, int32_t port, bool secure);
    void handOverConnectCommand();
    // The order in which the ways to host and port are tried: attempt is
    // called for each until one succeeds or the order ends; true when one
    // did.
    static bool runAttemptOrder(int32_t kind, int32_t proxyType, int32_t port, bool urlNamedPort,
        const std::function<bool(const TransportAttempt&)>& attempt);
    static int32_t defaultPort(int32_t kind);
    // The connection object's proxyType text as a ProxyType.
    static int32_t parseProxyType(const char* text);
    // A failed TLS open's reason as the platform's code.
    static int tlsFailureCode(const std::string& reason);
    // The status of a TLS code, or none.
    static const char* tlsStatus(int code);
    // The connect commands the connect procedure prepared (taken over).
    void setPreparedConnectCommands(MediaMessageBuffer* flagged, MediaMessageBuffer* unflagged);
    int64_t readTransport(uint8_t* buffer, uint32_t size);
    int64_t writeTransport(const uint8_t* bytes, uint32_t length);

    void close(int value);
    bool isIdle() const;
    void retire(NetConnectionIO** list);
    static void reapRetiredConnections(NetConnectionIO** list, bool final);
    void onNetworkChange(NetworkDetector* detector);

    void receiveLoop();
    // Any thread: the number of the receive thread's wait for more bytes
    // when it has routed everything that reached the socket so far and
    // waits with nothing unread; 0 while it reads or routes, or bytes are
    // waiting. A new number is a wait after more came. kIntakeUntold while
    // the intake is not watched (setIntakeWatched), while the thread does
    // not read at all (or is held suspended), and on the HTTP tunnel and TLS, which keep bytes of
    // their own below the reader and so cannot tell.
    static constexpr uint64_t kIntakeUntold = UINT64_MAX;
    uint64_t intakeCaughtUp() const;
    // Process-wide, for a host on a virtual clock that waits on the
    // intake: the receive threads mark their waits for bytes (a poll
    // before the read, which a host on real time does without). Until it
    // is set, intakeCaughtUp answers kIntakeUntold.
    static void setIntakeWatched(bool watched);
    // Waits until done holds, or the intake (caughtUp, as intakeCaughtUp)
    // has been caught up on one wait for quiet (a peer that has nothing
    // more to send), or deadline; false only at the deadline. quietWait
    // holds the wait last found quiet: while it goes on nothing came, and
    // the call returns at once.
    static bool waitForPeer(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds quiet,
        const std::function<bool()>& done, const std::function<uint64_t()>& caughtUp, uint64_t& quietWait);
    // How long a server that owes an answer may send nothing before it
    // counts as one that does not answer: a round trip on a loaded
    // machine takes longer than the gaps between a server's bursts.
    static constexpr std::chrono::milliseconds kAnswerQuiet { 400 };
    // Whether message is a command answer ("_result" or "_error").
    static bool isAnswer(const MediaMessageBuffer& message);
    // The answers routed to the session's own queue so far (any thread).
    uint64_t answersRouted() const { return m_answersRouted.load(); }
    // Routes what the reader cuts from the input buffer, or the given
    // message (a whole message from a transport that carries them).
    void dispatch(MediaMessageBuffer* given, NetStreamHooks* stream);
    // One pass in message mode, the whole loop in chunk mode; answers
    // whether a message was handed over (message mode).
    bool sendLoop(int mode);
    void flushOutput();
    void requestIdlePoll() override;
    bool isTunnelOwnerClosing() const override { return isClosing(); }

    // The engine's callbacks.
    static uint32_t readInput(void* self, uint8_t* destination, uint32_t length, bool* moreAvailable);
    static void onControlEvent(void* self, ChunkReaderEvent event, void* argument, uint32_t value);
    static uint32_t writeOutput(void* self, const uint8_t* source, uint32_t length);

    void signalSend() override
    {
        m_sendEvent.signal();
        if (m_peerToPeer)
            m_peerToPeer->notifyWritable();
    }
    bool isClosing() const { return m_closing.load(std::memory_order_acquire) != 0; }
    int closingValue() const { return m_closing.load(std::memory_order_acquire); }
    // Sets the closing flag (once) under the closing lock and wakes the
    // send thread.
    void setClosing(int value);
    // The session's close: under the reader lock, so no pass is routing.
    void forgetSession();
    std::recursive_mutex& readerLock() { return m_readerLock; }
    std::recursive_mutex& closingLock() { return m_closingLock; }
    // Under the closing lock: moves every held message of the stream's id
    // to its queue's incoming list.
    void claimHeldMessages(NetStreamHooks* stream, MediaMessageQueue& queue);
    size_t heldCount();

    MediaChunkReader& reader() { return m_reader; }
    MediaChunkWriter& writer() { return m_writer; }
    TcpSocket& socket() { return m_socket; }
    // The writer's timestamp base: the clock when this object was made.
    uint32_t timeBase() const { return m_timeBase; }
    // The session's clock (its player's elapsed milliseconds).
    uint32_t now() const { return m_clock ? m_clock(m_clockData) : 0; }
    int transportMode() const { return m_transportMode; }
    bool tlsInUse() const { return m_tlsInUse.load(); }
    // The proxy type of the connect under way; 0 while closing.
    int32_t proxyType() const { return isClosing() ? 0 : m_request.proxyType; }
    HttpTunnel& tunnel() { return m_tunnel; }
    // The discovered proxy the connection went through, when it did.
    const std::optional<ProxyRecord>& discoveredProxy() const { return m_discovered; }
    // Each attempt as it starts (tests watch the order).
    void setAttemptObserver(std::function<void(const TransportAttempt&)> observer)
    {
        m_attemptObserver = std::move(observer);
    }
    void setOutputCapacity(uint32_t capacity)
    {
        m_outputCapacity = capacity <= kOutputSize ? capacity : kOutputSize;
    }

private:
    static void connectBody(void* self);
    static void receiveBody(void* self);
    void route(MediaMessageBuffer* message, NetStreamHooks* given);
    // The receive thread, on a direct socket: blocks until bytes are there
    // to read, counted as one wait in m_receiveWaits.
    void awaitSocketBytes();
    void userControl(const MediaMessageBuffer& message);

    std::recursive_mutex m_objectLock;
    bool m_pollWanted = false;
    NetConnectionIO* m_nextRetired = nullptr;
    MediaClockSource m_clock;
    void* m_clockData;
    TcpSocket m_socket;
    // Shared with a read under way, which holds no lock while it waits.
    std::shared_ptr<CFStreamSocket> m_tls;
    std::recursive_mutex m_streamLock;
    ConnectRequest m_request;
    std::atomic<int> m_transportMode { kDirect };
    std::atomic<bool> m_tlsInUse { false };
    std::atomic<std::thread::id> m_receiveThreadId {};
    // The receive thread's waits for bytes: odd while it waits (the
    // wait's number), even from its end on.
    std::atomic<uint64_t> m_receiveWaits { 0 };
    std::atomic<uint64_t> m_answersRouted { 0 };
    std::atomic<bool> m_receiving { false };
    HttpTunnel m_tunnel;
    std::optional<ProxyRecord> m_discovered;
    std::function<void(const TransportAttempt&)> m_attemptObserver;
    std::string m_host;
    uint16_t m_port = 0;
    std::string m_url;
    std::unique_ptr<PeerToPeerTransport> m_peerToPeer;
    std::atomic<NetConnection*> m_session;
    MediaChunkReader m_reader;
    MediaChunkWriter m_writer;
    TSafeThread m_receiveThread { kThreadTag };
    TSafeThread m_connectThread { kThreadTag };
    ThreadEvent m_sendEvent;
    std::recursive_mutex m_closingLock;
    std::atomic<int> m_closing { 0 };
    MediaMessageBuffer* m_heldHead = nullptr;
    uint8_t m_input[kInputSize];
    uint32_t m_readPosition = 0;
    uint32_t m_available = 0;
    uint8_t m_output[kOutputSize];
    uint64_t m_outputFilled = 0;
    uint32_t m_lastWrite = 0;
    uint32_t m_writeInterval = 40;
    uint32_t m_outputCapacity = 4096;
    MediaMessageBuffer* m_flaggedConnect = nullptr;
    MediaMessageBuffer* m_unflaggedConnect = nullptr;
    std::recursive_mutex m_readerLock;
    uint32_t m_timeBase;
};
