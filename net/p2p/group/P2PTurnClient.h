// net/p2p/group/P2PTurnClient.h
//
// P2PTurnClient: keeps one relayed transport address allocated on a TURN
// server over UDP, so peers can reach this instance through the relay. It
// wraps datagrams for peers into Send indications, unwraps Data
// indications into datagrams from peers, and hands every datagram on the
// relay socket that is not a STUN message to the instance as an ordinary
// protocol packet.
//
// The host owns the socket: it passes every datagram read from it to
// receive and sends what the listener's sendToServer is given. Allocate is
// sent every 5 s until a success answers it and Refresh before 7/8 of the
// granted lifetime; 39 s without a success response reports failed (the
// host then moves on to its next relay).
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>
#include <vector>

namespace p2p {

class P2PInstance;
class P2PTimer;
class P2PTurnClient;

class P2PTurnListener {
public:
    virtual ~P2PTurnListener() = default;
    virtual void allocated(P2PTurnClient* client, void* context) { (void)client, (void)context; }
    virtual void failed(P2PTurnClient* client, void* context) { (void)client, (void)context; }
    // A datagram from a peer, or one on the relay socket that is not STUN:
    // by default the instance receives it as a protocol packet.
    virtual void datagramReceived(P2PTurnClient* client, void* context, const uint8_t* bytes, uint32_t length,
        const sockaddr* source, uint32_t sourceLength, int32_t socketTag);
    virtual void sendToServer(P2PTurnClient* client, void* context, const uint8_t* bytes, uint32_t length,
        const sockaddr* server, uint32_t serverLength)
        = 0;
};

class P2PTurnClient : public P2PObject {
public:
    // The host's address-family codes.
    static constexpr int32_t kFamilyIPv4 = 2;
    static constexpr int32_t kFamilyIPv6 = 30;
    static constexpr uint32_t kMagicCookie = 0x2112A442;
    static constexpr uint32_t kAllocateInterval = 5000;
    static constexpr uint32_t kResponseTimeout = 39000;
    static constexpr uint32_t kMaxLifetime = 3600;
    static constexpr uint32_t kMaxSoftware = 1024;
    static constexpr uint32_t kMaxAttributes = 65532;
    static constexpr uint32_t kHeaderBytes = 20;

    enum MessageType : uint16_t {
        kAllocate = 0x0003,
        kRefresh = 0x0004,
        kSendIndication = 0x0016,
        kDataIndication = 0x0017,
        kAllocateSuccess = 0x0103,
        kRefreshSuccess = 0x0104,
    };
    enum Attribute : uint16_t {
        kErrorCode = 0x0009,
        kLifetime = 0x000D,
        kXorPeerAddress = 0x0012,
        kData = 0x0013,
        kXorRelayedAddress = 0x0016,
        kRequestedAddressFamily = 0x0017,
        kRequestedTransport = 0x0019,
        kSoftware = 0x8022,
    };

    // Both are required: without them the client cannot work at all.
    P2PTurnClient(P2PInstance* instance, P2PTurnListener* listener, void* context);
    ~P2PTurnClient() override;

    // Releases any allocation first; no address only stops. False once
    // closed, for a family other than the two, or an unusable address.
    bool start(const sockaddr* server, int32_t family);
    // Cancels the timers and, when allocated, releases the allocation.
    void stop();
    // For good: later starts are refused and STUN messages ignored.
    void close();
    // None clears; a text over 1024 bytes is refused and none is kept.
    bool setSoftware(const char* text);
    bool sendToPeer(const uint8_t* bytes, uint32_t length, const sockaddr* peer);
    void receive(const uint8_t* bytes, uint32_t length, const sockaddr* source, uint32_t sourceLength,
        int32_t socketTag);
    // The relayed transport address as a socket address; false without one.
    bool relayedAddress(void* out, uint32_t* length) const;

    bool isAllocated() const { return m_allocated; }
    bool isClosed() const { return m_closed; }
    int32_t serverFamily() const { return m_serverFamily; }
    P2PInstance* instance() const { return m_instance; }
    // When the refresh timer fires next (instance time), for the host's
    // and the tests' view of the schedule; 0 without one.
    uint32_t nextRefresh() const;
    bool awaitingResponse() const { return m_responseTimer != nullptr; }

private:
    static void refreshFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void responseFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void cancel(P2PTimer** timer);

    // A header of that type; false for a type with a top bit set.
    bool beginMessage(std::vector<uint8_t>* out, uint16_t type);
    static bool appendAttribute(
        std::vector<uint8_t>* out, uint16_t type, const uint8_t* value, uint32_t length);
    static bool appendXorAddress(std::vector<uint8_t>* out, uint16_t type, const P2PAddress& address);
    bool finishAndSend(std::vector<uint8_t>* message);
    void sendRequest();
    void handleStun(const uint8_t* bytes, uint32_t length, int32_t socketTag);

    P2PInstance* m_instance;
    P2PTurnListener* m_listener;
    void* m_context;
    int32_t m_serverFamily = kFamilyIPv4;
    P2PAddress* m_server = nullptr;
    P2PAddress* m_relayed = nullptr;
    P2PTimer* m_refreshTimer = nullptr;
    P2PTimer* m_responseTimer = nullptr;
    uint64_t m_transaction = 0;
    std::vector<uint8_t> m_software;
    bool m_hasSoftware = false;
    bool m_closed = false;
    bool m_allocated = false;
};

} // namespace p2p
