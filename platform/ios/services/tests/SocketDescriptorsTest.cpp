// platform/ios/services/tests/SocketDescriptorsTest.cpp: binding,
// listening and closing descriptors, name resolution with bracketed IPv6
// literals, and the texts of addresses.
#include "platform/ios/services/SocketDescriptors.h"
#include "platform/ios/services/LocalAddresses.h"
#include "platform/ios/services/SocketAddress.h"
#include "platform/ios/services/TcpSocketBase.h"
#include "platform/ios/services/tests/ListenBacklog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// Asks for a numeric host, so no name server is needed. The list starts as null and the result of
// resolvePassive is not looked at, so a failure reaches the caller as null. The caller owns the
// list and gives it to freeAddressList.
addrinfo* passive(const char* host, uint16_t port)
{
    addrinfo* found = nullptr;
    resolvePassive(found, host, port, AI_NUMERICHOST, AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP);
    return found;
}

TEST(SocketDescriptors, BindListenAcceptClose)
{
    addrinfo* found = passive("127.0.0.1", 0);
    ASSERT_NE(found, nullptr);
    int handle = -1;
    ASSERT_TRUE(socketBindFirst(handle, found));
    // A copy goes into the refused bind, so whatever that call does to its argument, the listening
    // descriptor stays in handle for the rest of the test.
    int again = handle;
    EXPECT_FALSE(socketBindFirst(again, found)) << "only while there is no socket";
    // The assignment puts again back to -1 before the call, so this refusal comes from the null
    // list and not from a socket that is already open.
    EXPECT_FALSE(socketBindFirst(again = -1, nullptr));
    freeAddressList(found);

    std::string text;
    int port = 0;
    int family = 0;
    EXPECT_TRUE(socketLocalAddress(handle, text, port, &family));
    EXPECT_EQ(text, "127.0.0.1");
    // The bind asked for port 0, which lets the kernel pick a free one. The number is not known
    // beforehand, so it is checked for not being 0 and against socketLocalPort.
    EXPECT_NE(port, 0);
    EXPECT_EQ(family, AF_INET);
    EXPECT_EQ(socketLocalPort(handle), port);
    // text and port still hold the local address from above. Finding them empty and 0 afterwards
    // shows that a failed call clears its outputs.
    EXPECT_FALSE(socketPeerAddress(handle, text, port)) << "a listener has no peer";
    EXPECT_EQ(text, "");
    EXPECT_EQ(port, 0);

    ASSERT_TRUE(socketListen(handle, 0));
    EXPECT_EQ(listenBacklog(socketLocalPort(handle)), kDefaultListenBacklog) << "backlog 0 listens with 128";
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(socketLocalPort(handle)));
    // The kernel completes a loopback connection from the listen queue, so connect returns before
    // anyone accepts and one thread can play both sides.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const int accepted = socketAccept(handle);
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(socketPeerAddress(accepted, text, port));
    EXPECT_EQ(text, "127.0.0.1");
    ::close(accepted);
    ::close(client);

    // socketClose takes the variable by reference and sets it to -1. The calls after it run on
    // that -1 and must fail without touching a descriptor.
    EXPECT_TRUE(socketClose(handle));
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(socketClose(handle));
    EXPECT_FALSE(socketListen(handle, 5));
    EXPECT_EQ(socketAccept(handle), -1);
    EXPECT_FALSE(socketLocalAddress(handle, text, port));
    EXPECT_EQ(socketLocalPort(handle), 0);
}

TEST(SocketDescriptors, IPv6SocketsAreIPv6Only)
{
    addrinfo* found = passive("::", 0);
    ASSERT_NE(found, nullptr);
    int handle = -1;
    ASSERT_TRUE(socketBindFirst(handle, found));
    freeAddressList(found);
    int only = 0;
    socklen_t length = sizeof only;
    // Reads the option back from the kernel, as the bind gives no sign of it. With it on, an IPv4
    // socket can hold the same port beside this one.
    ASSERT_EQ(::getsockopt(handle, IPPROTO_IPV6, IPV6_V6ONLY, &only, &length), 0);
    EXPECT_EQ(only, 1);
    std::string text;
    int port = 0;
    int family = 0;
    EXPECT_TRUE(socketLocalAddress(handle, text, port, &family));
    EXPECT_EQ(text, "::");
    EXPECT_EQ(family, AF_INET6);
    socketClose(handle);
}

TEST(SocketDescriptors, Resolution)
{
    addrinfo* found = nullptr;
    // The fourth argument is where the list goes. Without such a place the call must answer
    // EAI_FAIL, although the address itself is a good one.
    EXPECT_EQ(resolveAddress("::1", 80, AI_NUMERICHOST, nullptr, true), EAI_FAIL);
    EXPECT_EQ(resolveAddress("[::1", 80, AI_NUMERICHOST, &found, true), EAI_FAIL) << "an unclosed bracket";
    EXPECT_EQ(found, nullptr);
    struct Case {
        const char* host;
        bool stream;
        int family;
        const char* text;
    };
    // Brackets and bare literals must give the same text: "[::1]" and "::1" both come back as
    // "::1". The stream flag picks TCP or UDP, and the port 4321 must survive the way into the
    // list and back out.
    for (const Case& c : { Case { "[::1]", true, AF_INET6, "::1" }, Case { "::1", false, AF_INET6, "::1" },
             Case { "127.0.0.1", false, AF_INET, "127.0.0.1" } }) {
        SCOPED_TRACE(c.host);
        // The round before freed its list. Starting from null makes the check below speak for this
        // round's result.
        found = nullptr;
        ASSERT_EQ(resolveAddress(c.host, 4321, AI_NUMERICHOST, &found, c.stream), 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->ai_socktype, c.stream ? SOCK_STREAM : SOCK_DGRAM);
        EXPECT_EQ(found->ai_protocol, c.stream ? IPPROTO_TCP : IPPROTO_UDP);
        std::string text;
        int port = 0;
        int family = 0;
        EXPECT_TRUE(socketAddressText(found->ai_addr, text, port, &family));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(port, 4321);
        EXPECT_EQ(family, c.family);
        freeAddressList(found);
    }
    // AI_NUMERICHOST forbids a lookup, so a text that is no address fails at once, with or without
    // a network.
    EXPECT_NE(resolveAddress("not-an-address", 1, AI_NUMERICHOST, &found, true), 0);
    // Filled on purpose, so that the next call has an older list to release before it fails.
    addrinfo* previous = passive("127.0.0.1", 1);
    resolvePassive(previous, "not-an-address", 1, AI_NUMERICHOST, AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(previous, nullptr) << "the old result is freed, a failure gives none";

    sockaddr local {};
    // A family that is neither IPv4 nor IPv6 counts as success but has no text and no port. The
    // outputs start as "left over" and 7 to show that they are overwritten.
    local.sa_family = AF_UNIX;
    std::string text = "left over";
    int port = 7;
    EXPECT_TRUE(socketAddressText(&local, text, port));
    EXPECT_EQ(text, "");
    EXPECT_EQ(port, 0);
}

TEST(SocketDescriptors, AddressesAndInterfaces)
{
    SocketAddress empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.port(), 0);

    std::vector<SocketAddress> addresses;
    ASSERT_TRUE(listLocalAddresses(AF_INET, 5555, addresses));
    bool loopback = false;
    for (const SocketAddress& address : addresses) {
        EXPECT_EQ(address.family(), AF_INET);
        EXPECT_EQ(address.port(), 5555);
        std::string text;
        int port = 0;
        socketAddressText(address.address(), text, port);
        // Gathers over the whole list, because the order in which the interfaces come is not
        // fixed.
        loopback = loopback || text == "127.0.0.1";
    }
    EXPECT_TRUE(loopback);
    std::vector<SocketAddress> both;
    // Family 0 is AF_UNSPEC and asks for IPv4 and IPv6 together.
    ASSERT_TRUE(listLocalAddresses(0, 0, both));
    EXPECT_GE(both.size(), addresses.size());
    std::vector<SocketAddress> six;
    // The result is not asserted, since a machine may have no IPv6 address. The sum below compares
    // three separate listings, so it needs the interfaces to stay the same between them.
    listLocalAddresses(AF_INET6, 0, six);
    for (const SocketAddress& address : six)
        EXPECT_EQ(address.family(), AF_INET6);
    EXPECT_EQ(both.size(), addresses.size() + six.size());
}

// A TCP socket as the network classes make one: a descriptor it connected.
struct ConnectedSocket final : TcpSocketBase {
    // Puts the descriptor straight into the inherited m_handle. From then on the base class closes
    // it, so the test must not close that end itself.
    explicit ConnectedSocket(int descriptor) { m_handle = descriptor; }
};

// The peer's end reads the end of the stream once the socket closed.
bool peerSeesTheEnd(int peer)
{
    char byte = 0;
    // recv gives 0 at the end of the stream. While the other end is open and silent, MSG_DONTWAIT
    // makes it give -1 at once, so an open socket answers false instead of blocking.
    return ::recv(peer, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(SocketDescriptors, TcpSocketBaseClosesOnceAndWhenDestroyed)
{
    TcpSocketBase fresh;
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_FALSE(fresh.remoteAddress().isValid());
    EXPECT_FALSE(fresh.localAddress().isValid());
    EXPECT_TRUE(fresh.close()) << "nothing to close is no failure";

    for (const bool destroy : { false, true }) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        int ends[2];
        // A socket pair is connected from the start, so the test needs no listener, and the second
        // end can watch what happens to the first.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        auto socket = std::make_unique<ConnectedSocket>(ends[0]);
        EXPECT_TRUE(socket->isOpen());
        // Checked before the close as well, so that the end seen later is known to come from
        // closing or destroying the socket.
        EXPECT_FALSE(peerSeesTheEnd(ends[1]));
        if (destroy) {
            socket.reset();
        } else {
            EXPECT_TRUE(socket->close());
            EXPECT_EQ(socket->handle(), -1);
            EXPECT_TRUE(socket->close()) << "a second close is quiet";
        }
        EXPECT_TRUE(peerSeesTheEnd(ends[1]));
        ::close(ends[1]);
    }
}

} // namespace
