// net/access/sockets/tests/PlatformSocketTest.cpp
//
// The client socket against peers that are processes of their own on
// 127.0.0.1 (SocketPeer.h).
#include "net/access/sockets/PlatformSocket.h"

#include "net/access/ASyncManager.h"
#include "net/access/sockets/SocketPump.h"
#include "net/access/sockets/tests/SocketPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace socket_peer;

// Records each notification so that a test can check how often it came as well as what it carried.
// Connect results are kept as a list because a second, unwanted result would otherwise go unseen;
// 0 stands for success and 1 for failure.
class TestSocket final : public PlatformSocket {
public:
    using PlatformSocket::PlatformSocket;
    void onConnectResult(int failed) override { results.push_back(failed); }
    void onPeerClosed() override { ++peerCloses; }
    void onData(bool failed, const uint8_t* bytes, int32_t count) override
    {
        if (failed) {
            ++readFailures;
            return;
        }
        // Keeps the largest single delivery, since the joined text no longer shows how the bytes
        // were split into blocks.
        largestRead = std::max(largestRead, count);
        received.append(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    std::vector<int> results;
    int peerCloses = 0;
    int readFailures = 0;
    int32_t largestRead = 0;
    std::string received;
};

// Polls as the network step does until done answers true (or 10 s pass,
// which fails the caller's next check instead of hanging).
void pollUntil(PlatformSocket& socket, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the first poll, so one that already holds causes no poll at
    // all.
    while (!done() && std::chrono::steady_clock::now() < end) {
        socket.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}

TEST(PlatformSocket, BytesSentWhileConnectingLeaveWithTheFirstFlushAndComeBack)
{
    PeerProcess peer(Peer::Echo);
    TestSocket socket;
    // These bytes must not be kept for the later connection: the echo and the sent total below
    // count only what follows connect.
    socket.sendString("dropped while closed");
    ASSERT_TRUE(socket.connect("localhost", peer.port()));
    // connect returns before the name is resolved, so success here only means that the attempt has
    // started. The outcome arrives through onConnectResult during the polling.
    EXPECT_EQ(socket.state(), SocketBase::kResolving);
    EXPECT_FALSE(socket.connect("localhost", peer.port())) << "a socket that is not closed";
    socket.sendString("hello");
    socket.sendByte(0);
    // Six bytes are the five letters and the explicit zero. sendString adds no terminator of its
    // own, or the sent total would be 7.
    pollUntil(socket, [&] { return socket.received.size() >= 6; });
    EXPECT_EQ(socket.results, std::vector<int>({ 0 }));
    EXPECT_EQ(socket.state(), SocketBase::kConnected);
    // The explicit length keeps the trailing zero, which a plain C string would lose.
    EXPECT_EQ(socket.received, std::string("hello\0", 6));
    EXPECT_EQ(socket.sentTotal(), 6u);
    EXPECT_EQ(socket.remoteAddressText(), "127.0.0.1");
    EXPECT_EQ(socket.remotePort(), peer.port());
    EXPECT_NE(socket.localPort(), 0);
    EXPECT_FALSE(socket.connect("localhost", peer.port())) << "nor a connected one";
}

TEST(PlatformSocket, OldMoviesReadSmallBlocksAndAPeerCloseEndsTheConnection)
{
    struct Case {
        int version;
        int32_t largest;
    } cases[] = { { 8, 1024 }, { 9, 65536 } };
    for (const Case& c : cases) {
        PeerProcess peer(Peer::SendThenClose, 100000);
        TestSocket socket;
        socket.setContentVersion(c.version);
        ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
        // Waiting for the close and not for the byte count also proves the order: everything the
        // peer sent must be delivered before the socket counts as closed.
        pollUntil(socket, [&] { return socket.isClosed(); });
        EXPECT_EQ(socket.received.size(), 100000u) << "version " << c.version;
        EXPECT_LE(socket.largestRead, c.largest);
        // 100000 bytes cannot fit in one 1024-byte block, so version 8 must fill at least one
        // completely. For version 9 the block size depends on how much has arrived at each read,
        // so only the upper bound can be checked.
        if (c.version == 8) {
            EXPECT_EQ(socket.largestRead, 1024);
        }
        EXPECT_EQ(socket.peerCloses, 1);
        EXPECT_EQ(socket.state(), SocketBase::kClosed);
    }
}

TEST(PlatformSocket, ARefusedAddressGivesWayToTheNextOne)
{
    PeerProcess peer(Peer::Echo);
    // A port nothing listens on: bound, then closed.
    uint16_t refusing = 0;
    ::close(listenOn(1, &refusing));
    sockaddr_in first {}, second {};
    first.sin_family = second.sin_family = AF_INET;
    first.sin_addr.s_addr = second.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    first.sin_port = htons(refusing);
    second.sin_port = htons(peer.port());
    // The list is built by hand so that the refusing address surely comes first; a real lookup
    // would not promise an order. The entries live on the stack and must not go to freeaddrinfo.
    addrinfo tail {}, head {};
    tail.ai_family = head.ai_family = AF_INET;
    tail.ai_addr = reinterpret_cast<sockaddr*>(&second);
    head.ai_addr = reinterpret_cast<sockaddr*>(&first);
    tail.ai_addrlen = head.ai_addrlen = sizeof first;
    head.ai_next = &tail;

    TcpSocket tcp;
    ASSERT_TRUE(tcp.connectFirst(&head, 0));
    // The remote port tells which address won, as both entries share the loopback address and
    // differ only in port.
    EXPECT_EQ(tcp.remotePort(), peer.port());
    EXPECT_FALSE(tcp.connectFirst(&head, 0)) << "already open";

    TestSocket refused;
    // With a single address there is nothing to fall back on. connect still returns true, and the
    // refusal is reported later as one failed result.
    ASSERT_TRUE(refused.connect("127.0.0.1", refusing));
    pollUntil(refused, [&] { return refused.isClosed(); });
    EXPECT_EQ(refused.results, std::vector<int>({ 1 }));
}

TEST(PlatformSocket, AConnectThatRunsPastTheLimitFails)
{
    // A backlog of 0 that one connection fills: the next connect's
    // handshake gets no answer until the peer accepts, which it never does.
    uint16_t port = 0;
    const int listener = listenOn(0, &port);
    TcpSocket filler;
    ASSERT_TRUE(filler.connect("127.0.0.1", port, 0));

    TestSocket socket;
    // The limit has to run out well within the ten seconds of pollUntil. Without it the system
    // would go on retrying the handshake for longer than that.
    socket.setConnectTimeLimit(300);
    ASSERT_TRUE(socket.connect("127.0.0.1", port));
    pollUntil(socket, [&] { return socket.isClosed(); });
    EXPECT_EQ(socket.results, std::vector<int>({ 1 }));
    EXPECT_EQ(socket.state(), SocketBase::kClosed);
    ::close(listener);
}

TEST(PlatformSocket, TheNetworkStepPollsTheOpenSocketsOfOnePlayer)
{
    // Only the addresses of the two elements matter: they identify the players, while both values
    // are zero.
    static const int players[2] = {};
    ASyncManager manager;
    TestSocket first(&players[0]), second(&players[0]), other(&players[1]);
    // This one is on the heap because the reap deletes it. The other three are locals and must
    // never be finished when a reap of their player runs.
    auto* closed = new TestSocket(&players[0]);
    for (TestSocket* socket : { &first, &second, closed, &other }) {
        manager.add(socket);
        // Queued bytes stand in for network traffic, so delivery can be tested without connecting
        // any of the sockets.
        socket->queueReceived(reinterpret_cast<const uint8_t*>("x"), 1);
    }
    closed->close();
    // The id is saved now because the pointer dangles once the reap has run.
    const uint32_t closedId = closed->id();
    pollPlayerSockets(manager, &players[0]);
    EXPECT_EQ(first.received, "x");
    EXPECT_EQ(second.received, "x");
    EXPECT_TRUE(closed->received.empty()) << "closed sockets are skipped";
    EXPECT_TRUE(closed->isFinished()) << "and left for the reap";
    EXPECT_FALSE(first.isFinished());
    manager.reapFinished(&players[0]);
    EXPECT_EQ(manager.findClosedById(closedId), nullptr) << "deleted";
    EXPECT_EQ(other.received, "") << "another player's socket waits for its own step";

    // A reset closes one player's sockets, without a notification.
    PeerProcess peer(Peer::Echo);
    ASSERT_TRUE(first.connect("127.0.0.1", peer.port()));
    pollUntil(first, [&] { return first.state() == SocketBase::kConnected; });
    manager.closeSocketsOf(&players[0]);
    EXPECT_TRUE(first.isClosed());
    EXPECT_TRUE(second.isClosed());
    // Neither this socket nor the second ever connected, yet only the second reports closed.
    // isClosed therefore tells that a socket was shut, not merely that it has no connection.
    EXPECT_FALSE(other.isClosed());
    EXPECT_EQ(first.peerCloses, 0);
    // The single 0 comes from the successful connect; the reset adds no further result.
    EXPECT_EQ(first.results, std::vector<int>({ 0 }));
    // The manager is declared first and so outlives these locals. Taking them out keeps it from
    // holding pointers to destroyed sockets.
    for (TestSocket* socket : { &first, &second, &other })
        manager.remove(socket);
}
