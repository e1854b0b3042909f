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

#include "net/mediaserver/p2p/RtmfpFlowMessages.h"
#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace p2p {
class P2PCryptoAdapter;
class P2PInstance;
class P2PRecvFlow;
class P2PSendFlow;
} // namespace p2p

class RtmfpRandomSource;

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
    // The "setPeerInfo" command body and its message type.
    std::vector<uint8_t> peerInfoCommand(uint32_t objectEncoding, uint8_t* messageType) const;

    // Connection thread: frames one message onto the server flow (the
    // stream flows come with the streams' own glue).
    bool sendMediaMessage(uint8_t type, uint32_t timestamp, uint32_t timeBase, const uint8_t* body,
        uint32_t length, const RtmfpReliability* stream);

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
    void drain(Pipe pipe);
    bool openSocket(int index, int family);
    void handleControl(p2p::P2PRecvFlow* flow, bool hasStream, const RtmfpFlowMessage& message);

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

    int m_socket[3] = { -1, -1, -1 };
    int32_t m_interface[3] = { 0, 0, 0 };
    bool m_wantsWrite[3] = { false, false, false };
    int m_pipe[kPipeCount][2];
    std::atomic<uint32_t> m_datagramsSent { 0 };

    std::mutex m_commandLock;
    std::deque<Command> m_commands;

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
