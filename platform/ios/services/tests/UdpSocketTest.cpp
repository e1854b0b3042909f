// platform/ios/services/tests/UdpSocketTest.cpp: datagrams between two
// sockets on 127.0.0.1 with their source addresses, one too large for the
// socket, and a receive that times out.
#include "platform/ios/services/IOSUdpSocket.h"
#include "platform/ios/services/SocketDescriptors.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <string>
#include <vector>

namespace {

// Its value is not used. Its address gives the sockets a non-null first argument.
char g_udpPlayer;

addrinfo* datagramAddress(const char* host, uint16_t port)
{
    addrinfo* found = nullptr;
    // EXPECT and not ASSERT, because an ASSERT leaves with a plain return and this function
    // returns a value. After a failure the caller sees it in the list it gets.
    EXPECT_EQ(resolveAddress(host, port, AI_NUMERICHOST, &found, false), 0);
    return found;
}

struct Received {
    bool ok;
    std::string bytes;
    std::string source;
    int sourcePort;
    std::string local;
    int localPort;
};

// size goes in as the room in the buffer and comes out as the number of bytes received, and bytes
// is cut to that. With a failed receive it has to come out as 0, or bytes would hold the buffer's
// 2048 zeros.
Received receive(IOSUdpSocket& socket, int timeoutMs, size_t capacity = 2048)
{
    std::vector<uint8_t> buffer(capacity);
    size_t size = buffer.size();
    Received got {};
    got.ok = socket.udpReceive(
        buffer.data(), size, got.source, got.sourcePort, got.local, got.localPort, timeoutMs);
    got.bytes.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return got;
}

TEST(UdpSocket, DatagramsArriveWithTheirSource)
{
    IOSUdpSocket a(&g_udpPlayer, nullptr);
    IOSUdpSocket b(&g_udpPlayer, nullptr);
    addrinfo* any = datagramAddress("127.0.0.1", 0);
    ASSERT_TRUE(a.udpBind(any));
    // The same list serves both sockets: its port is 0, so the kernel gives each bind a port of
    // its own.
    ASSERT_TRUE(b.udpBind(any));
    EXPECT_FALSE(a.udpBind(any)) << "bound already";
    freeAddressList(any);
    const uint16_t portA = uint16_t(a.udpLocalPort());
    const uint16_t portB = uint16_t(b.udpLocalPort());
    EXPECT_NE(portA, 0);
    EXPECT_EQ(a.udpLocalAddress(), "127.0.0.1");

    addrinfo* toB = datagramAddress("127.0.0.1", portB);
    const std::string hello = "a datagram";
    EXPECT_EQ(
        a.udpSend(reinterpret_cast<const uint8_t*>(hello.data()), hello.size(), toB), IOSUdpSocket::kSent);
    // A wait longer than a second is still a wait (not a refused time-out).
    const Received got = receive(b, 1500);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.bytes, hello);
    EXPECT_EQ(got.source, "127.0.0.1");
    // a was never told its port by the test, so the source port seen by b must match what a
    // reports about itself.
    EXPECT_EQ(got.sourcePort, portA);
    EXPECT_EQ(got.local, "127.0.0.1");
    EXPECT_EQ(got.localPort, portB);

    // Connected: sent without an address; the peer is reported.
    ASSERT_TRUE(a.udpConnect(toB));
    EXPECT_EQ(a.udpRemoteAddress(), "127.0.0.1");
    EXPECT_EQ(a.udpRemotePort(), portB);
    // The null address is allowed here because udpConnect has fixed the peer.
    EXPECT_EQ(a.udpSend(reinterpret_cast<const uint8_t*>("x"), 1, nullptr), IOSUdpSocket::kSent);
    EXPECT_EQ(receive(b, 1000).bytes, "x");

    // An IPv4 datagram carries at most 65507 bytes (65535 less 20 for the IP header and 8 for
    // UDP), so 70000 cannot fit, whatever the buffer sizes are.
    const std::vector<uint8_t> huge(70000, 0x55);
    EXPECT_EQ(a.udpSend(huge.data(), huge.size(), toB), IOSUdpSocket::kTooLarge);
    freeAddressList(toB);

    EXPECT_TRUE(a.udpClose());
    // One byte would fit, so this failure comes from the closed socket and not from the size.
    EXPECT_EQ(a.udpSend(huge.data(), 1, nullptr), IOSUdpSocket::kFailed) << "closed";
    EXPECT_FALSE(a.udpConnect(nullptr));
    EXPECT_EQ(a.udpLocalPort(), 0);
}

TEST(UdpSocket, NothingWithinTheTimeOut)
{
    IOSUdpSocket socket(&g_udpPlayer, nullptr);
    // Uses the IPv6 loopback, so binding and the address text are covered for the second family
    // too.
    addrinfo* any = datagramAddress("::1", 0);
    ASSERT_TRUE(socket.udpBind(any));
    freeAddressList(any);
    EXPECT_EQ(socket.udpLocalAddress(), "::1");
    // Nobody sends to this port, so the 30 ms run out. The outputs must then be empty or 0.
    const Received got = receive(socket, 30);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.bytes.size(), 0u);
    EXPECT_EQ(got.source, "");
    EXPECT_EQ(got.sourcePort, 0);
    EXPECT_EQ(got.localPort, 0);
    IOSUdpSocket unbound(&g_udpPlayer, nullptr);
    // Without a bind there is no socket to wait on, and the receive has to report failure.
    EXPECT_FALSE(receive(unbound, 0).ok);
}

} // namespace
