// net/p2p/group/tests/P2PUdpMulticastTest.cpp: two members' announcements
// over real UDP multicast sockets on the loopback interface; each learns of
// the other from them and the two become neighbours.
#include "net/p2p/group/P2PUdpMulticastSockets.h"
#include "net/p2p/group/tests/P2PGroupTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace p2p {
namespace {

// A UDP socket on 127.0.0.1 at a port the system picks.
int boundSocket(uint16_t* port)
{
    // Port 0 asks the system for a free port, and getsockname then overwrites address with the one
    // it chose. When any call fails, the descriptor is closed, -1 comes back and *port is left as
    // it was.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = p2pLoopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// One member: its multicast sockets and the group node that uses them. The node keeps to the order
// of the fields: sockets is built first because node is given its address, and is destroyed after
// node.
struct UdpMember {
    UdpMember(P2PTestNet& net, int sendSocket, uint16_t port)
        : sockets(sendSocket, htonl(INADDR_LOOPBACK))
        , node(net, port, &sockets)
    {
    }
    P2PUdpMulticastSockets sockets;
    P2PGroupNode node;
};

class P2PUdpMulticastTest : public P2PCoreFixture { };

// Both members run on the virtual clock while their datagrams cross real sockets, so each round
// moves the clock and then waits briefly in real time.
TEST_F(P2PUdpMulticastTest, MembersLearnOfEachOtherFromAnnouncementsAndLink)
{
    uint16_t portA = 0, portB = 0, groupPort = 0;
    const int sendA = boundSocket(&portA);
    const int sendB = boundSocket(&portB);
    const int spare = boundSocket(&groupPort);
    ASSERT_TRUE(sendA >= 0 && sendB >= 0 && spare >= 0);
    // Only the port number was wanted, so the socket is closed before the members join on that
    // port.
    close(spare);
    // A port in the privileged range is lifted out of it: 80 would become 1104.
    if (groupPort < 1024)
        groupPort = uint16_t(groupPort + 1024);
    {
        // The inner block destroys both members before the sending sockets, which the test owns,
        // are closed below.
        UdpMember a(net, sendA, portA);
        UdpMember b(net, sendB, portB);
        // Four address bytes, then the port with its high byte first: 50000 gives 0xC3, 0x50.
        const Bytes address = { 239, 255, 61, 7, uint8_t(groupPort >> 8), uint8_t(groupPort) };
        const std::string spec = "G:0100" + p2pSpecOption(0x1b) + "00" + p2pSpecOption(0x0a, address);
        ASSERT_NE(a.node.join(spec), nullptr);
        ASSERT_NE(b.node.join(spec), nullptr);
        ASSERT_EQ(a.sockets.openCount(), 1u) << "the group socket could not join on the loopback interface";
        ASSERT_EQ(b.sockets.openCount(), 1u);

        const std::string aId = a.node.host->crypto().peerIdHex();
        const std::string bId = b.node.host->crypto().peerIdHex();
        uint32_t received = 0;
        for (int round = 0; round < 300; ++round) {
            net.advance(20, 20);
            std::vector<pollfd> fds;
            for (UdpMember* member : { &a, &b }) {
                for (int fd : member->sockets.descriptors())
                    fds.push_back({ fd, POLLIN, 0 });
            }
            poll(fds.data(), nfds_t(fds.size()), 5);
            received += a.sockets.receive(a.node.manager);
            received += b.sockets.receive(b.node.manager);
            // Both sides must report the link; one side alone keeps the rounds going.
            if (a.node.listener.count("connect " + bId) && b.node.listener.count("connect " + aId))
                break;
        }
        EXPECT_EQ(a.node.listener.count("connect " + bId), 1);
        EXPECT_EQ(b.node.listener.count("connect " + aId), 1);
        // Each socket hears its own member's announcements too and ignores
        // them; the link came from what one heard of the other.
        EXPECT_GE(received, 2u);
        const uint32_t learnt
            = a.node.handles[0]->group()->lanMemberCount() + b.node.handles[0]->group()->lanMemberCount();
        EXPECT_GE(learnt, 1u);
        EXPECT_LE(learnt, 2u);
        // Closing the manager must close the group socket too.
        a.node.manager->close();
        EXPECT_EQ(a.sockets.openCount(), 0u);
    }
    close(sendA);
    close(sendB);
}

} // namespace
} // namespace p2p
