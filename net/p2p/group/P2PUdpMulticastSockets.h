// net/p2p/group/P2PUdpMulticastSockets.h
//
// P2PUdpMulticastSockets: a group manager's IP multicast sockets as real
// UDP sockets, for a host that drives the library from a poll loop. Each
// socket is bound to its group's port, joined to the group on one
// interface (source-specific when the address names a source), and read
// with receive, which hands every waiting datagram to the manager.
//
// Announcements leave from the socket the host names at construction, the
// one its protocol instance receives on, so the address members learn from
// them is the one they connect to; without one they leave from a socket of
// this object's own.
#pragma once

#include "net/p2p/group/P2PGroupManager.h"

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <vector>

namespace p2p {

class P2PUdpMulticastSockets : public P2PMulticastSocketHost {
public:
    // interface: the IPv4 interface address to join and send on (network
    // order; INADDR_ANY lets the system choose).
    explicit P2PUdpMulticastSockets(int sendSocket = -1, in_addr_t interface = htonl(INADDR_ANY));
    ~P2PUdpMulticastSockets() override;
    P2PUdpMulticastSockets(const P2PUdpMulticastSockets&) = delete;
    P2PUdpMulticastSockets& operator=(const P2PUdpMulticastSockets&) = delete;

    int32_t openMulticastSocket(P2PGroupManager* manager, void* owner, const P2PAddress& group,
        const P2PAddress* source, int32_t handle) override;
    void closeMulticastSocket(P2PGroupManager* manager, void* owner, int32_t socket) override;
    void sendMulticast(P2PGroupManager* manager, void* owner, int32_t socket, const P2PAddress& to,
        const uint8_t* bytes, uint32_t length) override;

    // The open sockets' descriptors, for the host's poll.
    std::vector<int> descriptors() const;
    // Every datagram waiting on any socket, to the manager; the count.
    uint32_t receive(P2PGroupManager* manager);
    uint32_t openCount() const { return uint32_t(m_sockets.size()); }

private:
    struct Socket {
        int fd;
        int32_t handle;
    };
    int sender(int family);

    int m_sendSocket;
    int m_ownSender4 = -1;
    int m_ownSender6 = -1;
    in_addr_t m_interface;
    std::map<int32_t, Socket> m_sockets;
    int32_t m_nextId = 0;
};

} // namespace p2p
