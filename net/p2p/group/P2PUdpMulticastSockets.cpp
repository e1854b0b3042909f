// net/p2p/group/P2PUdpMulticastSockets.cpp
#include "net/p2p/group/P2PUdpMulticastSockets.h"

#include "net/p2p/base/P2PAddress.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace p2p {

namespace {

// Keeps the descriptor's other status flags by reading them first. receive depends on this mode:
// its inner loop ends when recvfrom fails, so a blocking socket would hang there once drained.
bool setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// With a source, the kernel delivers only that sender's datagrams to the group; without one, any
// sender's. The interface is already in network order and is stored unswapped.
bool join4(int fd, const P2PAddress& group, const P2PAddress* source, in_addr_t interface)
{
    if (source) {
        ip_mreq_source request {};
        std::memcpy(&request.imr_multiaddr, group.addressBytes(), 4);
        std::memcpy(&request.imr_sourceaddr, source->addressBytes(), 4);
        request.imr_interface.s_addr = interface;
        return setsockopt(fd, IPPROTO_IP, IP_ADD_SOURCE_MEMBERSHIP, &request, sizeof request) == 0;
    }
    ip_mreq request {};
    std::memcpy(&request.imr_multiaddr, group.addressBytes(), 4);
    request.imr_interface.s_addr = interface;
    return setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

// Takes no interface: the index in either request stays zero, which leaves the choice to the
// system. The source request carries whole socket addresses, the plain one just the 16 address
// bytes.
bool join6(int fd, const P2PAddress& group, const P2PAddress* source)
{
    if (source) {
        group_source_req request {};
        std::memcpy(&request.gsr_group, group.socketAddress(), group.socketAddressLength());
        std::memcpy(&request.gsr_source, source->socketAddress(), source->socketAddressLength());
        return setsockopt(fd, IPPROTO_IPV6, MCAST_JOIN_SOURCE_GROUP, &request, sizeof request) == 0;
    }
    ipv6_mreq request {};
    std::memcpy(&request.ipv6mr_multiaddr, group.addressBytes(), 16);
    return setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0;
}

} // namespace

P2PUdpMulticastSockets::P2PUdpMulticastSockets(int sendSocket, in_addr_t interface)
    : m_sendSocket(sendSocket)
    , m_interface(interface)
{
}

P2PUdpMulticastSockets::~P2PUdpMulticastSockets()
{
    // Closes the sockets opened here; m_sendSocket belongs to the host and stays open.
    for (auto& entry : m_sockets)
        ::close(entry.second.fd);
    for (int fd : { m_ownSender4, m_ownSender6 }) {
        if (fd >= 0)
            ::close(fd);
    }
}

int32_t P2PUdpMulticastSockets::openMulticastSocket(
    P2PGroupManager*, void*, const P2PAddress& group, const P2PAddress* source, int32_t handle)
{
    const int family = group.family();
    // A source of the other family is refused because the join helpers read both addresses in the
    // group's format.
    if ((family != AF_INET && family != AF_INET6) || (source && source->family() != family))
        return -1;
    const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Every member on this host binds the same group port.
    const int on = 1;
    // Address reuse has to be set before bind to have an effect on it. After the first failure ok
    // stays false, the later steps are skipped, and the descriptor is closed below.
    bool ok = setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 && setNonBlocking(fd);
    // Bound to the group address itself, so the socket hears only its
    // group on that port.
    ok = ok && bind(fd, group.socketAddress(), group.socketAddressLength()) == 0;
    ok = ok && (family == AF_INET ? join4(fd, group, source, m_interface) : join6(fd, group, source));
    if (!ok) {
        ::close(fd);
        return -1;
    }
    // Ids come from a counter, not from the descriptor, because the system reuses descriptor
    // numbers. If id 0 on descriptor 5 is closed and the next socket gets 5 again, that one is id
    // 1, so the old id cannot reach it.
    const int32_t id = m_nextId++;
    m_sockets[id] = { fd, handle };
    return id;
}

void P2PUdpMulticastSockets::closeMulticastSocket(P2PGroupManager*, void*, int32_t socket)
{
    auto found = m_sockets.find(socket);
    // An unknown or already closed id is ignored, so no descriptor is closed twice.
    if (found == m_sockets.end())
        return;
    ::close(found->second.fd);
    m_sockets.erase(found);
}

// The host's socket serves whatever family is asked for. Without it, one socket per family is
// created on first use and kept until destruction; a failure returns -1 and the next call tries
// again.
int P2PUdpMulticastSockets::sender(int family)
{
    if (m_sendSocket >= 0)
        return m_sendSocket;
    // A reference, so the new descriptor lands in the member itself.
    int& own = family == AF_INET ? m_ownSender4 : m_ownSender6;
    if (own < 0) {
        own = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (own >= 0 && !setNonBlocking(own)) {
            ::close(own);
            own = -1;
        }
    }
    return own;
}

void P2PUdpMulticastSockets::sendMulticast(
    P2PGroupManager*, void*, int32_t, const P2PAddress& to, const uint8_t* bytes, uint32_t length)
{
    const int fd = sender(to.family());
    if (fd < 0 || !bytes)
        return;
    if (to.family() == AF_INET) {
        in_addr interface {
        };
        interface.s_addr = m_interface;
        const unsigned char loop = 1;
        // Set before each send, with results ignored: if an option fails, the datagram is still
        // sent. Loopback lets members on this same host hear it.
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface);
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    } else {
        const int loop = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loop, sizeof loop);
    }
    // A datagram is best effort: a full buffer loses this announcement and
    // the next one follows on the timer.
    (void)sendto(fd, bytes, length, 0, to.socketAddress(), to.socketAddressLength());
}

std::vector<int> P2PUdpMulticastSockets::descriptors() const
{
    std::vector<int> fds;
    for (const auto& entry : m_sockets)
        fds.push_back(entry.second.fd);
    return fds;
}

uint32_t P2PUdpMulticastSockets::receive(P2PGroupManager* manager)
{
    uint32_t count = 0;
    uint8_t buffer[65536];
    // The manager may close sockets while it handles a datagram: walk a copy.
    std::vector<std::pair<int32_t, Socket>> sockets(m_sockets.begin(), m_sockets.end());
    for (const auto& entry : sockets) {
        for (;;) {
            // Checked before each read, since handling the previous datagram may have closed this
            // socket and its descriptor number may already belong to something else. Sockets
            // opened meanwhile are not in the copy and wait for the next call.
            if (!m_sockets.count(entry.first))
                break;
            sockaddr_storage from {};
            // Reset for each read because recvfrom overwrites it with the actual address length.
            socklen_t fromLength = sizeof from;
            const ssize_t got = recvfrom(
                entry.second.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            // Zero is an empty datagram, which is counted and passed on; a negative result,
            // normally an empty queue, moves on to the next socket.
            if (got < 0)
                break;
            ++count;
            manager->receiveMulticast(
                buffer, uint32_t(got), reinterpret_cast<const sockaddr*>(&from), entry.second.handle);
        }
    }
    return count;
}

} // namespace p2p
