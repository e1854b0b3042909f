// net/p2p/group/P2PGroupManager.h
//
// P2PGroupManager: the groups of one connection. The NetConnection glue
// makes it on connect and closes it with the connection; every NetGroup and
// group NetStream joins through it with a group specifier and gets a
// P2PGroupHandle. The manager keeps the joined groups by identifier (a
// second join of the same group reuses it unchanged: keys, version and
// overlay stay the first join's), routes every overlay event to its group
// through one P2PGroupEventRouter, and holds the IP multicast addresses
// whose sockets the host opens for it.
//
// What the glue calls: join (specifier, context, listener) for each
// NetGroup or group NetStream; P2PGroupHandle::post, sendToNearest,
// sendToNeighbor, play, publish, sendToStream on the handle; handle close
// (and release) to leave; receiveMulticast with each datagram a multicast
// socket receives; setServerFlow when the server's control flow is up;
// close when the connection closes.
#pragma once

#include "net/p2p/base/P2PObject.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <cstdint>
#include <map>
#include <string>

struct sockaddr;

namespace p2p {

class P2PAddress;
class P2PFlow;
class P2PGroup;
class P2PGroupHandle;
class P2PGroupListener;
class P2PGroupManager;
class P2PInstance;
class P2PMulticastAddress;
class P2PRecvFlow;

// The host's IP multicast sockets.
class P2PMulticastSocketHost {
public:
    virtual ~P2PMulticastSocketHost() = default;
    // A datagram socket of the group address's family bound to the group
    // port and joined to the group (source-specific with a source), whose
    // datagrams come back through receiveMulticast with the handle; its
    // identifier >= 0, or -1.
    virtual int32_t openMulticastSocket(P2PGroupManager* manager, void* owner, const P2PAddress& group,
        const P2PAddress* source, int32_t handle)
        = 0;
    virtual void closeMulticastSocket(P2PGroupManager* manager, void* owner, int32_t socket) = 0;
    // A datagram to the group address. It should leave from the socket the
    // protocol instance receives on: the sender address a member learns
    // from an announcement is where it connects.
    virtual void sendMulticast(P2PGroupManager* manager, void* owner, int32_t socket, const P2PAddress& to,
        const uint8_t* bytes, uint32_t length)
        = 0;
};

// Receives the overlay events of every group of a manager and hands each to
// the group that owns the overlay.
class P2PGroupEventRouter : public P2PObject, public P2POverlayListener {
public:
    void onNeighborConnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId) override;
    void onNeighborDisconnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId) override;
    void onCoverageChanged(P2POverlay* overlay) override;
    void onRoutedMessage(P2POverlay* overlay, const P2PRingPosition& from, bool fromLocal,
        const uint8_t* bytes, uint32_t length) override;
    bool onFetchSending(P2POverlay* overlay, uint64_t index) override;
    void onFetchFailed(P2POverlay* overlay, uint64_t index) override;
    void onUpstreamFetch(P2POverlay* overlay, P2PGroupStream* stream, uint64_t number) override;
    void onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request) override;
    bool onObjectReceived(
        P2POverlay* overlay, uint64_t index, const uint8_t* bytes, uint32_t length) override;
    void onStreamAnnounced(P2POverlay* overlay, P2PGroupStream* stream) override;
    void onStreamData(P2POverlay* overlay, P2PGroupStream* stream, const uint8_t* bytes, uint32_t length,
        uint64_t firstNumber, uint32_t fragments) override;
    void onStreamRemoved(P2POverlay* overlay, P2PGroupStream* stream) override;
    void onStreamNotice(P2POverlay* overlay, P2PGroupStream* stream, bool timedOut) override;
    bool onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length) override;

private:
    static P2PGroup* groupOf(P2POverlay* overlay);
};

class P2PGroupManager : public P2PObject {
public:
    // Bootstrap peers are connected to while the overlay knows fewer peers
    // than this, afterwards only known.
    static constexpr int32_t kBootstrapConnects = 10;

    // Ends the process without an instance: a manager cannot work without
    // one.
    P2PGroupManager(P2PInstance* instance, P2PMulticastSocketHost* sockets, void* owner);
    ~P2PGroupManager() override;

    // A new handle (the caller's reference), or null: no listener, an
    // invalid specifier, an overlay that cannot be made.
    P2PGroupHandle* join(const char* specifier, void* userContext, P2PGroupListener* listener);
    void setServerFlow(P2PFlow* flow);
    // A flow the server opened in answer to a group's server channel goes
    // to that group's flow listener; false (left to be refused) otherwise.
    bool offerServerFlow(P2PRecvFlow* flow);
    P2PFlow* serverFlow() const { return m_serverFlow; }
    P2PInstance* instance() const { return m_instance; }
    void* owner() const { return m_owner; }
    P2PMulticastSocketHost* socketHost() const { return m_sockets; }
    P2PGroupEventRouter* eventRouter() const { return m_router; }
    const uint8_t* ownPeerId() const { return m_ownPeerId; }

    // A datagram a multicast socket received, with the handle it was opened
    // under; handles without a registered address are ignored.
    void receiveMulticast(const uint8_t* bytes, uint32_t length, const sockaddr* sender, int32_t handle);
    void close();
    void removeGroup(const std::string& groupId, P2PGroup* group);
    P2PGroup* group(const std::string& groupId) const;
    uint32_t groupCount() const { return uint32_t(m_groups.size()); }

    void openMulticastSocket(P2PMulticastAddress* address);
    void closeMulticastSocket(P2PMulticastAddress* address);
    uint32_t multicastAddressCount() const { return uint32_t(m_addresses.size()); }

private:
    P2PInstance* m_instance;
    P2PMulticastSocketHost* m_sockets;
    void* m_owner;
    P2PGroupEventRouter* m_router;
    P2PFlow* m_serverFlow = nullptr;
    std::map<std::string, P2PGroup*> m_groups;
    std::map<int32_t, P2PMulticastAddress*> m_addresses;
    int32_t m_nextHandle = 1;
    uint8_t m_ownPeerId[32] = {};
};

} // namespace p2p
