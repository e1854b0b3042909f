// net/mediaserver/p2p/RtmfpConnection.h
//
// RtmfpConnection: the peer-to-peer protocol library hosted for one
// NetConnection. It owns the UDP sockets, the wake-up pipes and the I/O
// loop that drives the library; it is the library's host (clock, work
// items, datagrams, shutdown notice) and its flow delegate; it opens the
// control flow to the server (none when serverless), and marshals every
// request of the player thread onto its I/O thread.
//
// Threads: connect and run on the connection's own thread, the only thread
// that calls the library; every other member on the player thread, which
// reaches the I/O thread through callOnIoThread (a rendezvous, one call in
// flight) or postCommand (queued, returns at once).
//
// State: 0 new, 1 open (connect succeeded), 2 closing (close pipe or a
// failed wait), 3 closed (the library reported its shutdown); the loop
// then ends and every library object is released.
#pragma once

#include "net/access/sockets/PollSet.h"
#include "net/access/sockets/UdpSocket.h"
#include "net/mediaserver/p2p/RtmfpFlowMessages.h"
#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PTurnClient.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace p2p {
class P2PCryptoAdapter;
class P2PFlowSyncTable;
class P2PGroupManager;
class P2PInstance;
class P2PUdpMulticastSockets;
class P2PRecvFlow;
class P2PSendFlow;
} // namespace p2p

class RtmfpRandomSource;

// One event of a joined group, as the session's event queue takes it: the
// kind and code of its netStatus, the context the group was joined with,
// and the payload that kind carries (texts, the flag, an index, a request
// id, a copy of the bytes).
struct RtmfpGroupEvent {
    int32_t kind = 0;
    const char* code = "";
    void* context = nullptr;
    std::string text;
    std::string peerId;
    bool fromLocal = false;
    uint64_t index = 0;
    int32_t request = 0;
    std::vector<uint8_t> bytes;
};

// What the connection reports to its session and transport. Called on the
// I/O thread; the session queues what it gets for its network tick.
class RtmfpConnectionOwner {
public:
    virtual ~RtmfpConnectionOwner() = default;
    virtual void onRtmfpStatus(const char* code, const char* level) = 0;
    // The session answers with sendPeerInfo on the player thread.
    virtual void onRtmfpPeerInfoWanted() { }
    virtual void onRtmfpServerFlowLost() { }
    // One received message for the transport's receive path.
    virtual void onRtmfpMessage(uint8_t type, uint32_t timestamp, uint32_t streamId, const uint8_t* body,
        uint32_t length, void* context)
    {
        (void)type, (void)timestamp, (void)streamId, (void)body, (void)length, (void)context;
    }
    // A flow can take more: the transport hands over what it has queued.
    virtual void onRtmfpWritable() { }
    // A group event (I/O thread); the owner queues it under its lock.
    virtual void onRtmfpGroupEvent(const RtmfpGroupEvent& event) { (void)event; }
    // A group NetStream's status (I/O thread), queued for the stream.
    virtual void onRtmfpStreamStatus(void* stream, const char* code) { (void)stream, (void)code; }
    // A peer opened a stream flow: the session answers it on its tick
    // (takePendingPeerFlows, then acceptPeerFlow).
    virtual void onRtmfpIncomingPeerFlow() { }
    // The flow a peer fed stream with has ended; the stream's own flows
    // have closed with it.
    virtual void onRtmfpPeerStreamClosed(const void* stream) { (void)stream; }
};

// A stream flow a peer opened, as the session sees it while it waits for
// an answer: the record's id, the stream id its metadata names, and the
// peer's id (hexadecimal) from the certificate of the flow's session.
struct RtmfpPeerFlowRecord {
    uint64_t id = 0;
    uint32_t streamId = 0;
    std::string farId;
};

class RtmfpConnection : public p2p::P2PHost, public p2p::P2PFlowDelegate {
public:
    enum State : int { kNew = 0, kOpen = 1, kClosing = 2, kClosed = 3 };
    enum Socket : int32_t { kIPv4Socket = 1, kIPv6Socket = 2, kTurnSocket = 3 };
    static constexpr uint32_t kMaxDatagram = 5000;
    static constexpr uint32_t kDefaultServerKeepalive = 90000;
    static constexpr uint32_t kSessionIdleTimeout = 45000;
    static constexpr uint32_t kSessionKeepalive = 20000;
    static constexpr uint32_t kServerSessionIdleTimeout = 120000;
    static constexpr uint64_t kReceiveWindow = 16776192;
    static constexpr uint16_t kTurnPort = 3478;

    struct Settings {
        // The configuration's "RTMFPTURNProxy"; empty when unset.
        std::string turnProxy;
        // The relay's port: the protocol's own, unless a test's relay
        // listens elsewhere.
        uint16_t turnPort = kTurnPort;
        // The IPv4 interface the groups' multicast sockets join and send
        // on (network order); any lets the system choose.
        in_addr_t multicastInterface = htonl(INADDR_ANY);
    };

    RtmfpConnection();
    ~RtmfpConnection() override;
    RtmfpConnection(const RtmfpConnection&) = delete;
    RtmfpConnection& operator=(const RtmfpConnection&) = delete;

    void attach(RtmfpConnectionOwner* owner, const Settings& settings);

    // Connection thread.
    bool connect(const std::string& host, uint16_t port, const std::string& url);
    // The I/O loop until the state is closed: -1 when it ended because the
    // wait failed, else 0.
    int run();

    // Player thread.
    void close();
    // Any thread: the loop begins closing at its next pass (also when it
    // has not started yet); does not wait.
    void requestClose();
    // Runs function on the I/O thread and waits for it; outside the open
    // state it returns false at once and the function never runs.
    bool callOnIoThread(const std::function<void()>& function);
    void postCommand(std::function<void()> function);
    void notifyWritable();
    std::string getNearId();
    std::string getFarId();
    std::string getNearNonce();
    std::string getFarNonce();
    void onNetConnectionConnected();
    // Player thread: the server accepted the connect. The groups and the
    // peer information follow on the I/O thread.
    void serverAccepted();
    // The "setPeerInfo" command body and its message type.
    std::vector<uint8_t> peerInfoCommand(uint32_t objectEncoding, uint8_t* messageType) const;

    // Connection thread: frames one message onto its flow. Without a
    // stream that is the server flow; a stream's messages go on a flow of
    // its own for each message class, opened on the server's session on
    // first need, its metadata naming streamId. stream is only a name
    // here (never followed); reliability is that stream's settings. A
    // stream played from a peer (farPeer, its hexadecimal id) has its flows
    // opened toward that peer instead, at the server's address, which
    // introduces them. False when no flow takes the message.
    bool sendMediaMessage(uint8_t type, uint32_t timestamp, uint32_t timeBase, const uint8_t* body,
        uint32_t length, const RtmfpReliability* reliability, const void* stream = nullptr,
        uint32_t streamId = 0, const char* farPeer = nullptr);
    // Connection thread: whether the stream's own flow can take data now
    // (true while it has none; from another thread always true).
    bool streamCanSend(const void* stream);
    // Any thread: whether the stream's flow of a message class could take
    // data when the I/O thread last looked (after each turn of its loop);
    // true while the stream has no flow of that class.
    bool streamFlowCanSend(const void* stream, int messageClass) const;
    // Any thread: the stream is gone; its flows are closed on the I/O
    // thread, and nothing received names it from then on.
    void closeStreamFlows(const void* stream);
    // I/O thread: the stream's flow of a message class, null without.
    p2p::P2PSendFlow* streamClassFlow(const void* stream, int messageClass) const;
    uint32_t streamSyncsSent() const { return m_syncId; }

    // Player thread: the flows peers opened that the session was not told
    // of yet (each is given once).
    std::vector<RtmfpPeerFlowRecord> takePendingPeerFlows();
    // Player thread, through the I/O thread: the pending flow becomes
    // stream's peer flow (its messages name stream, streamId is the
    // stream's id on it, and the stream's own flows go on that flow's
    // session); without a stream it is refused. True when stream took it;
    // the session's nonces as hexadecimal text then.
    bool acceptPeerFlow(uint64_t record, const void* stream, uint32_t streamId, std::string* nearNonce,
        std::string* farNonce);
    // The streams fed by a peer's flow now.
    int32_t attachedStreamCount() const { return m_attachedStreams.load(std::memory_order_acquire); }

    // Groups (player thread, each a library call on the I/O thread). join
    // gives the library's handle, null when refused or not open; the
    // others answer their preset value (false, -2, empty) without a group
    // or outside the open state.
    p2p::P2PGroupHandle* joinGroup(const std::string& specifier, void* context);
    void leaveGroup(p2p::P2PGroupHandle* handle);
    bool postToGroup(p2p::P2PGroupHandle* handle, const std::vector<uint8_t>& bytes);
    int32_t sendToNearest(
        p2p::P2PGroupHandle* handle, const std::vector<uint8_t>& bytes, const std::string& groupAddress);
    int32_t sendToNeighbor(p2p::P2PGroupHandle* handle, const std::vector<uint8_t>& bytes, int32_t mode);
    std::string localCoverage(p2p::P2PGroupHandle* handle, bool to);
    // Runs call with handle on the I/O thread while it is a group this
    // connection joined and has not left; false (nothing ran) otherwise.
    bool withGroup(p2p::P2PGroupHandle* handle, const std::function<void(p2p::P2PGroupHandle*)>& call);
    p2p::P2PGroupManager* groupManager() const { return m_groups; }

    // Group NetStreams (player thread, each a library call on the I/O
    // thread). stream (only a name, never followed) joins the group of
    // specifier through a handle of its own, whose multicast messages come
    // back as the stream's media messages; false when refused or not open.
    bool joinStreamGroup(const std::string& specifier, const void* stream);
    // Plays or publishes name in the stream's group (none: stops); false
    // without a group or when the library refuses.
    bool playInGroup(const void* stream, const std::string* name);
    bool publishInGroup(const void* stream, const std::string* name);
    // The stream's multicast parameters and its multicastInfo values (19),
    // from its group handle; false without one.
    bool groupStreamParameter(const void* stream, int index, double* value);
    bool setGroupStreamParameter(const void* stream, int index, double value);
    bool groupStreamInfo(const void* stream, double* values);

    // The relay answered with an allocation (any thread).
    bool relayReady() const { return m_relayReady.load(std::memory_order_acquire); }
    int state() const { return m_state.load(std::memory_order_acquire); }
    bool isServerless() const { return m_serverless; }
    bool serverConnected() const { return m_serverConnected.load(std::memory_order_acquire); }
    uint32_t serverKeepalive() const { return m_serverKeepalive; }
    uint32_t peerKeepalive() const { return m_peerKeepalive; }
    // Whether each fixed socket was registered with the library.
    bool socketRegistered(Socket socket) const { return m_interface[socket - 1] != 0; }
    uint16_t localPort(int family) const;
    uint32_t datagramsSent() const { return m_datagramsSent.load(std::memory_order_relaxed); }
    uint32_t candidateCount() const { return m_candidateCount; }
    p2p::P2PInstance* instance() const { return m_instance; }
    const RtmfpClassSwitch& classSwitch() const { return m_classSwitch; }

    // The library's host.
    uint64_t now() override;
    void setWakeTime(uint64_t time) override;
    void postWork(int32_t kind, p2p::P2PObject* item, p2p::P2PSession* session) override;
    void requestSendOpportunity(int32_t interfaceKind) override;
    void sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength,
        int32_t interfaceKind) override;
    void onClosed() override;

    // The library's flow events.
    void onIncomingFlow(p2p::P2PRecvFlow* flow) override;
    void onFlowMessage(p2p::P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstSequence, uint32_t fragments) override;
    void onRecvFlowEnded(p2p::P2PRecvFlow* flow, void* context, bool aborted) override;
    bool onFlowWritable(p2p::P2PSendFlow* flow, void* context) override;
    void onSendFlowClosed(p2p::P2PSendFlow* flow, void* context, uint32_t code) override;

private:
    enum Pipe { kClosePipe, kCommandPipe, kFlushPipe, kSyncPipe, kPipeCount };
    struct Command {
        std::function<void()> function;
        int32_t kind = 0;
        p2p::P2PObject* item = nullptr;
    };

    bool openServerFlow();
    // The server's peer id, once its session is open.
    void recordFarIdentity();
    void readDatagram(int socketIndex);
    void flushFlows();
    void beginClosing();
    void releaseLibrary();
    bool wake(Pipe pipe);
    bool openSocket(int index, int family);
    void openGroups();
    void readMulticast();
    // The poll set's multicast entries made to match the groups' open
    // sockets (I/O thread, before each wait and once they are all closed).
    void pollMulticastSockets();
    void handleControl(
        p2p::P2PRecvFlow* flow, const void* stream, uint32_t streamId, const RtmfpFlowMessage& message);

    // One stream's flows (I/O thread): a flow per message class, the
    // flows the far end opened in answer to them, and the synchroniser of
    // its incoming flows (made on the first StreamSync).
    // A message for a flow whose session is not open yet.
    struct PendingWrite {
        p2p::P2PSendFlow* flow = nullptr;
        std::vector<uint8_t> framed;
        bool reliable = true;
        int32_t lifetimes[2] = { 0, 0 };
    };
    static constexpr size_t kMaxPendingMessages = 1024;
    struct StreamFlows {
        uint32_t streamId = 0;
        // The peer a directly played stream's flows go to; empty for the
        // server's streams.
        std::string farPeer;
        p2p::P2PSendFlow* classFlows[4] = { nullptr, nullptr, nullptr, nullptr };
        std::vector<p2p::P2PRecvFlow*> incoming;
        p2p::P2PFlowSyncTable* sync = nullptr;
        std::deque<PendingWrite> pending;
        // The flow a peer opened that feeds this stream (also one of
        // incoming); the stream's own flows open on its session.
        p2p::P2PRecvFlow* peerFlow = nullptr;
        bool fedByPeer = false;
    };
    // A flow a peer opened, held for the session's answer (under
    // m_pendingLock; the flow reference is the record's, null once the
    // flow ended).
    struct PendingPeerFlow {
        uint64_t id = 0;
        uint32_t streamId = 0;
        p2p::P2PRecvFlow* flow = nullptr;
        bool closed = false;
        bool announced = false;
        std::string farId;
    };
    void holdPeerFlow(p2p::P2PRecvFlow* flow, uint32_t streamId);
    void peerFlowEnded(const void* stream, StreamFlows& flows);
    void writePending(StreamFlows& flows);
    p2p::P2PSendFlow* openStreamFlow(
        const void* stream, uint32_t streamId, int messageClass, const char* farPeer = nullptr);
    p2p::P2PSendFlow* openPeerStreamFlow(const void* stream, StreamFlows& flows, int messageClass);
    void sendStreamSync(StreamFlows& flows);
    void releaseStreamFlows(StreamFlows& flows);
    // The stream one of whose class flows is flow, or null.
    const void* streamOfClassFlow(const p2p::P2PSendFlow* flow) const;

    RtmfpConnectionOwner* m_owner = nullptr;
    Settings m_settings;
    std::atomic<int> m_state { kNew };
    bool m_serverless = false;
    std::string m_host;
    uint16_t m_port = 0;
    std::string m_url;

    RtmfpRandomSource* m_random = nullptr;
    p2p::P2PCryptoAdapter* m_crypto = nullptr;
    p2p::P2PFlowMetadataCodec m_codec { 1 };
    p2p::P2PInstance* m_instance = nullptr;
    p2p::P2PSendFlow* m_serverFlow = nullptr;
    p2p::P2PRecvFlow* m_serverGroupFlow = nullptr;
    std::list<p2p::P2PSendFlow*> m_flows;
    std::string m_nearId;
    std::string m_farId;
    std::atomic<bool> m_writeNotify { false };
    std::atomic<bool> m_serverConnected { false };
    uint32_t m_serverKeepalive = kDefaultServerKeepalive;
    uint32_t m_peerKeepalive = kSessionKeepalive;
    uint32_t m_candidateCount = 0;
    RtmfpClassSwitch m_classSwitch;
    // Keyed by the stream's name (its hooks' address); I/O thread only.
    std::map<const void*, StreamFlows> m_streams;
    // The classes (bit per class) of each stream whose flow cannot send:
    // the I/O thread's last view, and the copy other threads read.
    void publishBlockedFlows();
    std::map<const void*, uint8_t> m_blockedFlows;
    mutable std::mutex m_blockedLock;
    std::map<const void*, uint8_t> m_blockedShared;
    // The StreamSync counter: used, then incremented.
    uint32_t m_syncId = 0;
    // The connection thread, set as it connects; read from any thread.
    std::atomic<std::thread::id> m_ioThread {};

    // Hands every event of a joined group to the owner.
    class GroupEvents : public p2p::P2PGroupListener {
    public:
        explicit GroupEvents(RtmfpConnection* connection)
            : m_connection(connection)
        {
        }
        void neighborConnected(
            p2p::P2PGroupHandle*, void* context, const char* groupAddress, const char* peerId) override;
        void neighborDisconnected(
            p2p::P2PGroupHandle*, void* context, const char* groupAddress, const char* peerId) override;
        void localCoverageChanged(p2p::P2PGroupHandle*, void* context) override;
        void streamPublished(p2p::P2PGroupHandle*, void* context, const char* name) override;
        void streamUnpublished(p2p::P2PGroupHandle*, void* context, const char* name) override;
        void postingReceived(
            p2p::P2PGroupHandle*, void* context, const uint8_t* bytes, uint32_t length) override;
        void routedMessageReceived(p2p::P2PGroupHandle*, void* context, const char* from, bool fromLocal,
            const uint8_t* bytes, uint32_t length) override;
        void fetchSendNotify(p2p::P2PGroupHandle*, void* context, uint64_t index) override;
        void fetchFailed(p2p::P2PGroupHandle*, void* context, uint64_t index) override;
        void replicationRequest(
            p2p::P2PGroupHandle*, void* context, uint64_t index, int32_t request) override;
        void fetchResult(p2p::P2PGroupHandle*, void* context, uint64_t index, const uint8_t* bytes,
            uint32_t length) override;

    private:
        void deliver(RtmfpGroupEvent& event);
        RtmfpConnection* m_connection;
    };
    GroupEvents m_groupEvents { this };

    // A group NetStream's handle: its multicast messages become the
    // stream's media messages (the 5-byte header form: type, big-endian
    // timestamp), and a new stream's start the stream's reset notice.
    class StreamEvents : public p2p::P2PGroupListener {
    public:
        explicit StreamEvents(RtmfpConnection* connection)
            : m_connection(connection)
        {
        }
        void streamMessage(p2p::P2PGroupHandle*, void* context, const uint8_t* bytes, uint32_t length,
            uint64_t firstFragment, uint32_t fragments) override;
        void streamStarted(p2p::P2PGroupHandle*, void* context) override;

    private:
        RtmfpConnection* m_connection;
    };
    StreamEvents m_streamEvents { this };
    // A media message of a group NetStream onto its handle (I/O thread);
    // false when the stream has no group.
    bool sendToGroupStream(const void* stream, uint8_t type, uint32_t timestamp, const uint8_t* body,
        uint32_t length, bool* sent);
    // The group NetStreams' handles by stream (I/O thread); each is also
    // one of m_handles.
    std::map<const void*, p2p::P2PGroupHandle*> m_streamHandles;
    // The stream's handle (if any) is closed and forgotten (I/O thread).
    void leaveStreamGroup(const void* stream);
    p2p::P2PGroupManager* m_groups = nullptr;
    // The handles joined and not yet left (I/O thread). A caller's handle
    // is only a name: every call checks it is still here, and what is left
    // at the close is closed and released with the library.
    std::set<p2p::P2PGroupHandle*> m_handles;
    std::unique_ptr<p2p::P2PUdpMulticastSockets> m_multicast;

    // The relay (I/O thread): its resolved addresses and the one in use,
    // the client keeping an allocation there over socket 3.
    class TurnEvents : public p2p::P2PTurnListener {
    public:
        explicit TurnEvents(RtmfpConnection* connection)
            : m_connection(connection)
        {
        }
        void allocated(p2p::P2PTurnClient* client, void* context) override;
        void failed(p2p::P2PTurnClient* client, void* context) override;
        void sendToServer(p2p::P2PTurnClient* client, void* context, const uint8_t* bytes, uint32_t length,
            const sockaddr* server, uint32_t serverLength) override;

    private:
        RtmfpConnection* m_connection;
    };
    // Resolves the relay setting and, when it resolves, starts the client
    // on socket 3 toward its first address.
    void openTurn();
    // Socket 3 opened anew for the relay address in use and the client
    // started toward it; false when the socket does not open.
    bool startTurn();
    TurnEvents m_turnEvents { this };
    p2p::P2PTurnClient* m_turn = nullptr;
    std::vector<sockaddr_storage> m_turnAddresses;
    size_t m_turnIndex = 0;
    std::atomic<bool> m_relayReady { false };
    // The relayed address as the server is told it ("" without one), for
    // the player thread's peer information.
    mutable std::mutex m_relayLock;
    std::string m_relayedText;

    UdpSocket m_socket[3];
    int32_t m_interface[3] = { 0, 0, 0 };
    bool m_wantsWrite[3] = { false, false, false };
    WakeupPipe m_pipes[kPipeCount];
    // In this order: close pipe, the three sockets, command, flush and
    // sync pipes, then the groups' multicast sockets (m_polledMulticast).
    PollSet m_poll;
    std::vector<int> m_polledMulticast;
    std::atomic<uint32_t> m_datagramsSent { 0 };

    std::mutex m_commandLock;
    std::deque<Command> m_commands;

    std::mutex m_pendingLock;
    std::deque<PendingPeerFlow> m_pendingPeerFlows;
    uint64_t m_nextPeerFlowRecord = 0;
    std::atomic<int32_t> m_attachedStreams { 0 };

    // The rendezvous of callOnIoThread.
    std::mutex m_syncLock;
    std::condition_variable m_syncDone;
    std::function<void()> m_syncCall;
    bool m_syncPending = false;
    std::mutex m_callLock;

    std::mutex m_shutdownLock;
    std::condition_variable m_shutdown;
    bool m_loopEnded = false;
};
