// net/p2p/group/tests/P2PTurnClientTest.cpp: the relay client against a
// TURN server of Debian's (a real process on 127.0.0.1 with a temporary
// configuration), and its schedule, limits and parsing against answers
// written here, on the virtual clock of the test net.
#include "net/p2p/group/P2PTurnClient.h"
#include "net/p2p/group/tests/TurnServerProcess.h"
#include "net/p2p/tests/P2PCoreFixture.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

extern char** environ;

namespace p2p {
namespace {

// What the client asked the host to do.
class RecordingTurnListener : public P2PTurnListener {
public:
    void allocated(P2PTurnClient*, void*) override { ++allocations; }
    void failed(P2PTurnClient*, void*) override { ++failures; }
    void datagramReceived(P2PTurnClient*, void*, const uint8_t* bytes, uint32_t length,
        const sockaddr* source, uint32_t sourceLength, int32_t) override
    {
        received.emplace_back(bytes, bytes + length);
        std::memcpy(&from, source, std::min<size_t>(sourceLength, sizeof from));
    }
    void sendToServer(P2PTurnClient*, void*, const uint8_t* bytes, uint32_t length, const sockaddr* server,
        uint32_t serverLength) override
    {
        sent.emplace_back(bytes, bytes + length);
        if (fd >= 0)
            ::sendto(fd, bytes, length, 0, server, serverLength);
    }
    int fd = -1;
    int allocations = 0;
    int failures = 0;
    std::vector<Bytes> sent;
    std::vector<Bytes> received;
    sockaddr_storage from = {};
};

uint16_t typeOf(const Bytes& message)
{
    return message.size() >= 2 ? uint16_t(message[0] << 8 | message[1]) : 0;
}

// The attribute types of a message the client wrote, in order.
std::vector<uint16_t> attributesOf(const Bytes& message)
{
    std::vector<uint16_t> types;
    for (size_t at = 20; at + 4 <= message.size();) {
        types.push_back(uint16_t(message[at] << 8 | message[at + 1]));
        const size_t length = size_t(message[at + 2] << 8 | message[at + 3]);
        at += 4 + ((length + 3) & ~size_t(3));
    }
    return types;
}

// An answer of that type to a request, with the attributes given (type,
// value), padded as the server pads them.
Bytes answer(uint16_t type, const std::vector<std::pair<uint16_t, Bytes>>& attributes)
{
    Bytes out { uint8_t(type >> 8), uint8_t(type), 0, 0, 0x21, 0x12, 0xA4, 0x42 };
    for (int i = 0; i < 12; ++i)
        out.push_back(uint8_t(0x30 + i));
    for (const auto& [attribute, value] : attributes) {
        out.push_back(uint8_t(attribute >> 8));
        out.push_back(uint8_t(attribute));
        out.push_back(uint8_t(value.size() >> 8));
        out.push_back(uint8_t(value.size()));
        out.insert(out.end(), value.begin(), value.end());
        while (out.size() % 4)
            out.push_back(0);
    }
    out[2] = uint8_t((out.size() - 20) >> 8);
    out[3] = uint8_t(out.size() - 20);
    return out;
}

Bytes be32(uint32_t value)
{
    return { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
}

// XOR-RELAYED-ADDRESS of 192.0.2.7:50000.
Bytes xorRelayed()
{
    const uint16_t port = 50000 ^ 0x2112;
    return { 0, 1, uint8_t(port >> 8), uint8_t(port), 192 ^ 0x21, 0 ^ 0x12, 2 ^ 0xA4, 7 ^ 0x42 };
}

class P2PTurnClientTest : public P2PCoreFixture {
protected:
    void SetUp() override
    {
        P2PCoreFixture::SetUp();
        host = std::make_unique<P2PTestHost>(net, 46001);
        client = new P2PTurnClient(&host->instance(), &listener, nullptr);
    }
    void TearDown() override
    {
        client->release();
        host.reset();
        P2PCoreFixture::TearDown();
    }

    std::unique_ptr<P2PTestHost> host;
    RecordingTurnListener listener;
    P2PTurnClient* client = nullptr;
    sockaddr_in server = p2pLoopback(3478);

    uint32_t now() { return host->instance().now(); }
    void runTimers() { host->instance().runTimers(); }
    void feed(const Bytes& message)
    {
        client->receive(message.data(), uint32_t(message.size()), raw(server), sizeof server, 1);
    }
    // Started and granted an allocation with that answer.
    void allocate(const Bytes& success)
    {
        ASSERT_TRUE(client->start(raw(server), P2PTurnClient::kFamilyIPv4));
        runTimers();
        ASSERT_EQ(listener.sent.size(), 1u);
        feed(success);
    }
};

TEST_F(P2PTurnClientTest, RefreshesAreScheduledByTheGrantedLifetimeAndErrorsAreIgnored)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, Bytes>> attributes;
        bool allocated;
        uint32_t refreshAfter;
    };
    const Case cases[] = {
        { "600 s", { { 0x000D, be32(600) } }, true, 526000 },
        { "7200 s is capped at an hour", { { 0x000D, be32(7200) } }, true, 3151000 },
        { "no lifetime", {}, true, 1000 },
        { "error code 0", { { 0x0009, { 0, 0, 0, 0 } }, { 0x000D, be32(600) } }, true, 526000 },
        { "error code 437", { { 0x0009, { 0, 0, 4, 37 } }, { 0x000D, be32(600) } }, false, 0 },
        { "a short lifetime", { { 0x000D, { 0, 0 } } }, false, 0 },
        { "a value past the end", { { 0x000D, be32(600) } }, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener = RecordingTurnListener();
        Bytes success = answer(P2PTurnClient::kAllocateSuccess, c.attributes);
        if (std::string(c.name) == "a value past the end")
            success[23] = 200;
        allocate(success);
        EXPECT_EQ(client->isAllocated(), c.allocated);
        EXPECT_EQ(listener.allocations, c.allocated ? 1 : 0);
        if (c.allocated) {
            EXPECT_EQ(client->nextRefresh() - now(), c.refreshAfter);
            EXPECT_FALSE(client->awaitingResponse());
            // The next request is a Refresh, with no attributes.
            net.time += c.refreshAfter;
            runTimers();
            ASSERT_EQ(listener.sent.size(), 2u);
            EXPECT_EQ(typeOf(listener.sent[1]), P2PTurnClient::kRefresh);
            EXPECT_EQ(listener.sent[1].size(), 20u);
            EXPECT_TRUE(client->awaitingResponse());
        } else {
            EXPECT_EQ(client->nextRefresh() - now(), P2PTurnClient::kAllocateInterval);
        }
        client->stop();
    }
    // Without XOR-RELAYED-ADDRESS the allocation holds but has no address.
    uint8_t address[sizeof(sockaddr_in6)];
    uint32_t length = sizeof address;
    EXPECT_FALSE(client->relayedAddress(address, &length));
    listener = RecordingTurnListener();
    allocate(answer(P2PTurnClient::kAllocateSuccess, { { 0x0016, xorRelayed() } }));
    ASSERT_TRUE(client->relayedAddress(address, &length));
    const auto* relayed = reinterpret_cast<const sockaddr_in*>(address);
    EXPECT_EQ(ntohs(relayed->sin_port), 50000);
    EXPECT_EQ(ntohl(relayed->sin_addr.s_addr), 0xC0000207u);
}

TEST_F(P2PTurnClientTest, RequestsFollowTheStartsAndTheLimits)
{
    // The Allocate: UDP, then the software text; 1025 bytes are refused and
    // leave none.
    EXPECT_FALSE(client->setSoftware(std::string(1025, 'x').c_str()));
    ASSERT_TRUE(client->start(raw(server), P2PTurnClient::kFamilyIPv4));
    runTimers();
    EXPECT_EQ(attributesOf(listener.sent.at(0)), (std::vector<uint16_t> { 0x0019 }));
    EXPECT_TRUE(client->setSoftware("parlour"));
    net.time += 5000;
    runTimers();
    EXPECT_EQ(attributesOf(listener.sent.at(1)), (std::vector<uint16_t> { 0x0019, 0x8022 }));
    // Each request has a transaction of its own.
    EXPECT_FALSE(std::equal(
        listener.sent[0].begin() + 8, listener.sent[0].begin() + 20, listener.sent[1].begin() + 8));
    EXPECT_FALSE(client->start(raw(server), 7));

    // Nothing to peers before the allocation.
    const sockaddr_in peer = p2pLoopback(46100);
    const Bytes small(10, 1);
    EXPECT_FALSE(client->sendToPeer(small.data(), uint32_t(small.size()), raw(peer)));
    feed(answer(P2PTurnClient::kAllocateSuccess, { { 0x000D, be32(600) } }));
    ASSERT_TRUE(client->isAllocated());
    struct Size {
        uint32_t length;
        bool sent;
    };
    for (const Size& s :
        { Size { 65533, false }, Size { 65516, true }, Size { 65517, false }, Size { 0, true } }) {
        SCOPED_TRACE(s.length);
        const size_t before = listener.sent.size();
        const Bytes data(s.length, 0x5A);
        EXPECT_EQ(client->sendToPeer(data.data(), s.length, raw(peer)), s.sent);
        EXPECT_EQ(listener.sent.size(), before + (s.sent ? 1 : 0));
        if (s.sent) {
            const Bytes& message = listener.sent.back();
            EXPECT_EQ(typeOf(message), P2PTurnClient::kSendIndication);
            EXPECT_EQ(message.size() % 4, 0u);
            EXPECT_EQ(attributesOf(message), (std::vector<uint16_t> { 0x0012, 0x0013 }));
        }
    }
    EXPECT_EQ(listener.sent.back().size(), 20u + 12 + 4);

    // A second start gives the allocation back (LIFETIME 0) before its
    // new Allocate.
    ASSERT_TRUE(client->start(raw(server), P2PTurnClient::kFamilyIPv6));
    const Bytes& release = listener.sent.back();
    EXPECT_EQ(typeOf(release), P2PTurnClient::kRefresh);
    EXPECT_EQ(Bytes(release.begin() + 20, release.end()), (Bytes { 0, 0x0D, 0, 4, 0, 0, 0, 0 }));
    EXPECT_FALSE(client->isAllocated());
    runTimers();
    EXPECT_EQ(typeOf(listener.sent.back()), P2PTurnClient::kAllocate);
    EXPECT_EQ(attributesOf(listener.sent.back()), (std::vector<uint16_t> { 0x0019, 0x0017, 0x8022 }));

    // No success for 39 s: failed, and the client stops asking.
    listener.sent.clear();
    net.time += 38999;
    runTimers();
    EXPECT_EQ(listener.failures, 0);
    net.time += 1;
    runTimers();
    EXPECT_EQ(listener.failures, 1);
    EXPECT_EQ(client->nextRefresh(), 0u);
    const size_t asked = listener.sent.size();
    net.time += 60000;
    runTimers();
    EXPECT_EQ(listener.sent.size(), asked);
    // Stopped, a success is no longer heard; closed, no start either.
    feed(answer(P2PTurnClient::kAllocateSuccess, {}));
    EXPECT_FALSE(client->isAllocated());
    client->close();
    EXPECT_FALSE(client->start(raw(server), P2PTurnClient::kFamilyIPv4));
}

TEST_F(P2PTurnClientTest, DatagramsThatAreNotStunGoToTheHost)
{
    allocate(answer(P2PTurnClient::kAllocateSuccess, {}));
    // Too short, a top bit set, an odd length or a wrong cookie: a
    // protocol packet, passed on as it is.
    Bytes stun = answer(0x0115, {});
    std::vector<Bytes> others { Bytes(19, 0), stun, stun, stun };
    others[1][0] |= 0x40;
    others[2][3] = 2;
    others[3][7] ^= 1;
    for (const Bytes& datagram : others)
        feed(datagram);
    ASSERT_EQ(listener.received.size(), others.size());
    EXPECT_EQ(listener.received[0], Bytes(19, 0));
    // A Data indication gives its data, from the peer it names.
    const uint16_t port = 46100 ^ 0x2112;
    const Bytes peer { 0, 1, uint8_t(port >> 8), uint8_t(port), 127 ^ 0x21, 0 ^ 0x12, 0 ^ 0xA4, 1 ^ 0x42 };
    feed(answer(P2PTurnClient::kDataIndication, { { 0x0012, peer }, { 0x0013, { 'h', 'i' } } }));
    ASSERT_EQ(listener.received.size(), others.size() + 1);
    EXPECT_EQ(listener.received.back(), (Bytes { 'h', 'i' }));
    const auto* from = reinterpret_cast<const sockaddr_in*>(&listener.from);
    EXPECT_EQ(ntohs(from->sin_port), 46100);
    EXPECT_EQ(ntohl(from->sin_addr.s_addr), INADDR_LOOPBACK);
    // Without data, or with an address family of neither kind: nothing.
    feed(answer(P2PTurnClient::kDataIndication, { { 0x0012, peer } }));
    Bytes badFamily = peer;
    badFamily[1] = 3;
    feed(answer(P2PTurnClient::kDataIndication, { { 0x0012, badFamily }, { 0x0013, { 1 } } }));
    EXPECT_EQ(listener.received.size(), others.size() + 1);
}

int boundUdpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = p2pLoopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

// One datagram within a second, or none.
bool readDatagram(int fd, Bytes* out, sockaddr_in* from)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, 1000) <= 0)
        return false;
    out->assign(65536, 0);
    socklen_t length = sizeof *from;
    const ssize_t n = ::recvfrom(fd, out->data(), out->size(), 0, reinterpret_cast<sockaddr*>(from), &length);
    if (n < 0)
        return false;
    out->resize(size_t(n));
    return true;
}

TEST_F(P2PTurnClientTest, ARelayServerAllocatesAndCarriesDatagramsBothWays)
{
    TurnServerProcess turn;
    ASSERT_TRUE(turn.running());
    listener.fd = boundUdpSocket();
    const int peerFd = boundUdpSocket();
    server = p2pLoopback(turn.port);
    ASSERT_TRUE(client->setSoftware("parlour relay test"));
    ASSERT_TRUE(client->start(raw(server), P2PTurnClient::kFamilyIPv4));

    // Allocate until the server, still starting, answers: each second
    // without an answer the virtual clock moves to the next Allocate.
    Bytes datagram;
    sockaddr_in from {};
    for (int i = 0; i < 7 && !client->isAllocated(); ++i) {
        runTimers();
        while (!client->isAllocated() && readDatagram(listener.fd, &datagram, &from))
            client->receive(datagram.data(), uint32_t(datagram.size()), raw(from), sizeof from, 1);
        net.time += 5000;
    }
    ASSERT_TRUE(client->isAllocated());
    EXPECT_EQ(listener.allocations, 1);
    sockaddr_in relayed {};
    uint32_t length = sizeof relayed;
    ASSERT_TRUE(client->relayedAddress(&relayed, &length));
    EXPECT_EQ(ntohl(relayed.sin_addr.s_addr), INADDR_LOOPBACK);

    // A Send indication reaches the peer from the relayed address; the
    // peer's answer comes back as a Data indication.
    sockaddr_in peer {};
    socklen_t peerLength = sizeof peer;
    ::getsockname(peerFd, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    const Bytes hello { 'h', 'e', 'l', 'l', 'o' };
    ASSERT_TRUE(client->sendToPeer(hello.data(), uint32_t(hello.size()), raw(peer)));
    ASSERT_TRUE(readDatagram(peerFd, &datagram, &from));
    EXPECT_EQ(datagram, hello);
    EXPECT_EQ(from.sin_port, relayed.sin_port);
    const Bytes reply { 'o', 'l', 'l', 'e', 'h' };
    ::sendto(peerFd, reply.data(), reply.size(), 0, raw(from), sizeof from);
    while (listener.received.empty() && readDatagram(listener.fd, &datagram, &from))
        client->receive(datagram.data(), uint32_t(datagram.size()), raw(from), sizeof from, 1);
    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0], reply);
    const auto* source = reinterpret_cast<const sockaddr_in*>(&listener.from);
    EXPECT_EQ(source->sin_port, peer.sin_port);

    // A Refresh is answered with success and puts the next one off.
    const uint32_t due = client->nextRefresh();
    net.time = due;
    runTimers();
    while (client->awaitingResponse() && readDatagram(listener.fd, &datagram, &from))
        client->receive(datagram.data(), uint32_t(datagram.size()), raw(from), sizeof from, 1);
    EXPECT_FALSE(client->awaitingResponse());
    EXPECT_GT(client->nextRefresh() - now(), 5000u);
    client->close();
    ::close(peerFd);
    ::close(listener.fd);
}

} // namespace
} // namespace p2p
