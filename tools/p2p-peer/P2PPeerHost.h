// tools/p2p-peer/P2PPeerHost.h
//
// P2PPeerHost: a host of the peer-to-peer library over one UDP socket on
// 127.0.0.1 and the monotonic clock, running work items at once on its own
// thread. It writes a log line for every chunk it sends and receives (the
// chunks it can read: startup packets under the default key, session
// packets under their session's keys), for every session that opens or
// goes, and, when lossy, for each datagram it drops, repeats or holds back.
//
// Lossy mode: a seeded minimal-standard generator decides per datagram
// sent: a share dropped (one in five unless told), one in ten sent twice,
// one in ten held back until after the next.
//
// Every flow a peer opens is accepted, in order; each message it delivers
// is logged as "message SEQ LENGTH HASH" (the 32-bit FNV-1a of its bytes);
// command messages on a client's control flow are answered
// (P2PPeerCommands.h).
#pragma once

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHost.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/base/P2PFlowMetadataCodec.h"
#include "net/p2p/base/P2PMinStdRandom.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace p2p {

class P2PCryptoAdapter;
class P2PPeerCommands;

// The peer's flow owner: accepts every incoming flow and logs its
// messages.
class P2PPeerDelegate : public P2PFlowDelegate {
public:
    // The receive buffer a group's data flow is given.
    static constexpr uint64_t kCapacity = 16776192;
    explicit P2PPeerDelegate(FILE* log)
        : m_log(log)
    {
    }
    void onIncomingFlow(P2PRecvFlow* flow) override;
    void onFlowMessage(P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstSequence, uint32_t fragments) override;
    void onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool aborted) override;
    void onHelloForOtherEndpoint(const uint8_t* discriminator, uint32_t discriminatorLength,
        const uint8_t* tag, uint32_t tagLength, const sockaddr* address, int32_t interfaceKind) override;
    uint64_t messages() const { return m_messages; }
    static uint32_t hash(const uint8_t* bytes, uint32_t length);
    // The server's answers to the commands its clients send.
    void setCommands(P2PPeerCommands* commands) { m_commands = commands; }
    // Leaves the group control flows clients open unaccepted (refused).
    void setRefuseGroupControl(bool refuse) { m_refuseGroupControl = refuse; }
    // A group member's: the server's flows toward its groups go there
    // first (true when taken).
    void setGroupFlows(std::function<bool(P2PRecvFlow*)> take) { m_groupFlows = std::move(take); }

private:
    FILE* m_log;
    P2PPeerCommands* m_commands = nullptr;
    std::function<bool(P2PRecvFlow*)> m_groupFlows;
    bool m_refuseGroupControl = false;
    uint64_t m_messages = 0;
};

class P2PPeerHost : public P2PHost {
public:
    // Mode 1 certificates accept ancillary data: a server answers any hello
    // that asks for it. A null log writes nothing.
    P2PPeerHost(int adapterMode, FILE* log);
    ~P2PPeerHost() override;

    // Binds 127.0.0.1 (port 0: any); false when the socket fails.
    bool bind(uint16_t port);
    uint16_t port() const;
    void setLossy(uint32_t seed, uint32_t dropPercent = 20);

    uint64_t now() override;
    void postWork(int32_t kind, P2PObject* item, P2PSession* session) override;
    void requestSendOpportunity(int32_t interfaceKind) override;
    void sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength,
        int32_t interfaceKind) override;
    void onClosed() override { m_closed = true; }

    // One turn: waits at most waitMs for datagrams, then reads them, runs
    // work and timers and sends.
    void turn(int waitMs);
    P2PInstance& instance() { return *m_instance; }
    P2PPeerDelegate& delegate() { return m_delegate; }
    P2PPeerCommands& commands() { return *m_commands; }
    bool closed() const { return m_closed; }
    // Sessions open now.
    uint32_t openSessions() const { return uint32_t(m_open.size()); }
    // The discriminator every server answers (ancillary data).
    static std::vector<uint8_t> serverDiscriminator();
    // This node's peer id as hexadecimal text.
    std::string peerIdHex() const;

private:
    void logChunks(const char* direction, const uint8_t* datagram, uint32_t length, const sockaddr_in& peer,
        bool sending);
    void logSessions();
    void transmit(const uint8_t* bytes, uint32_t length, const sockaddr_in& to);

    FILE* m_log;
    int m_socket = -1;
    P2PCryptoAdapter* m_crypto;
    P2PFlowMetadataCodec m_codec;
    P2PPeerDelegate m_delegate;
    std::unique_ptr<P2PInstance> m_instance;
    std::unique_ptr<P2PPeerCommands> m_commands;
    int32_t m_interface = 0;
    struct Work {
        int32_t kind;
        P2PObject* item;
    };
    std::deque<Work> m_work;
    bool m_wantsSend = false;
    bool m_closed = false;
    bool m_lossy = false;
    uint32_t m_dropPercent = 20;
    P2PMinStdRandom m_random;
    std::vector<uint8_t> m_heldBack;
    sockaddr_in m_heldTo {};
    std::set<uint32_t> m_open;
};

} // namespace p2p
