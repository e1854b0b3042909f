// net/mediaserver/p2p/tests/RtmfpConnectionTest.cpp: the connection glue:
// the server's candidates, the addresses told to the server, and a real
// connection's loop on its own thread (serverless, and toward a server
// address on 127.0.0.1), its ids, its relay setting and its close, and two
// members of a group meeting through the server's group control flow.
#include "net/mediaserver/p2p/RtmfpConnection.h"
#include "net/mediaserver/p2p/RtmfpAddresses.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/tests/TurnServerProcess.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/tests/P2PPeerProcess.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class RtmfpConnectionGlue : public p2p::P2PFixture { };

sockaddr_storage four(const char* text, uint16_t port)
{
    sockaddr_storage slot {};
    auto* address = reinterpret_cast<sockaddr_in*>(&slot);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    inet_pton(AF_INET, text, &address->sin_addr);
    return slot;
}

sockaddr_storage six(const char* text, uint16_t port)
{
    sockaddr_storage slot {};
    auto* address = reinterpret_cast<sockaddr_in6*>(&slot);
    address->sin6_family = AF_INET6;
    address->sin6_port = htons(port);
    inet_pton(AF_INET6, text, &address->sin6_addr);
    return slot;
}

TEST_F(RtmfpConnectionGlue, ServerCandidatesKeepSixOfEachFamilyInLookupOrder)
{
    std::vector<sockaddr_storage> slots;
    for (int i = 0; i < 8; ++i) {
        slots.push_back(four(("192.0.2." + std::to_string(i + 1)).c_str(), 1935));
        slots.push_back(six(("2001:db8::" + std::to_string(i + 1)).c_str(), 1935));
    }
    std::vector<addrinfo> entries(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        const bool v4 = slots[i].ss_family == AF_INET;
        entries[i].ai_family = slots[i].ss_family;
        entries[i].ai_addr = reinterpret_cast<sockaddr*>(&slots[i]);
        entries[i].ai_addrlen = v4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        entries[i].ai_next = i + 1 < slots.size() ? &entries[i + 1] : nullptr;
    }
    const std::vector<sockaddr_storage> candidates = rtmfpServerCandidates(entries.data());
    ASSERT_EQ(candidates.size(), 12u);
    std::vector<std::string> texts;
    for (const sockaddr_storage& candidate : candidates)
        texts.push_back(rtmfpAddressText(reinterpret_cast<const sockaddr*>(&candidate)));
    EXPECT_EQ(texts.front(), "192.0.2.1:1935");
    EXPECT_EQ(texts[1], "[2001:db8::1]:1935");
    EXPECT_EQ(texts[10], "192.0.2.6:1935");
    EXPECT_EQ(texts[11], "[2001:db8::6]:1935");
}

TEST_F(RtmfpConnectionGlue, PeerInfoLeavesOutLoopbackAndLinkLocal)
{
    std::vector<sockaddr_storage> slots = {
        four("127.0.0.1", 0),
        four("169.254.7.1", 0),
        four("192.0.2.10", 0),
        six("::1", 0),
        six("fe80::1", 0),
        six("2001:db8::a", 0),
        six("::ffff:192.0.2.7", 0),
    };
    std::vector<ifaddrs> entries(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        entries[i].ifa_addr = reinterpret_cast<sockaddr*>(&slots[i]);
        entries[i].ifa_next = i + 1 < slots.size() ? &entries[i + 1] : nullptr;
    }
    EXPECT_EQ(rtmfpPeerInfoAddresses(entries.data(), 5000, 6000, "198.51.100.1:3478"),
        (std::vector<std::string> {
            "192.0.2.10:5000", "[2001:db8::a]:6000", "[::ffff:192.0.2.7]:6000", "198.51.100.1:3478" }));

    // Only loopback interfaces: the command carries its three values alone.
    entries[0].ifa_next = &entries[3];
    entries[3].ifa_next = nullptr;
    const std::vector<std::string> none = rtmfpPeerInfoAddresses(entries.data(), 5000, 6000, "");
    EXPECT_TRUE(none.empty());
    uint8_t type = 0;
    const std::vector<uint8_t> command = rtmfpPeerInfoCommand(none, 0, &type);
    const uint8_t expected[]
        = { 2, 0, 11, 's', 'e', 't', 'P', 'e', 'e', 'r', 'I', 'n', 'f', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 };
    EXPECT_EQ(command, std::vector<uint8_t>(expected, expected + sizeof expected));
    EXPECT_EQ(type, 20);
    const std::vector<uint8_t> encoded = rtmfpPeerInfoCommand({ "192.0.2.10:5000" }, 3, &type);
    EXPECT_EQ(type, 17);
    EXPECT_EQ(encoded[0], 0);
    EXPECT_EQ(encoded.size(), 1 + sizeof expected + 3 + 15);
}

class Owner : public RtmfpConnectionOwner {
public:
    void onRtmfpStatus(const char* code, const char* level) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        statuses.push_back(std::string(code) + " " + level);
    }
    void onRtmfpPeerInfoWanted() override { ++peerInfoWanted; }
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return statuses;
    }
    std::vector<std::string> statuses;
    std::atomic<int> peerInfoWanted { 0 };

private:
    std::mutex m_lock;
};

// The connection's own thread: connect, then the loop.
struct Running {
    Running(RtmfpConnection& connection, const std::string& host, uint16_t port, const std::string& url)
        : thread([&connection, host, port, url, this] {
            connected = connection.connect(host, port, url);
            started = true;
            if (connected)
                connection.run();
        })
    {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Running() { thread.join(); }
    std::atomic<bool> started { false };
    std::atomic<bool> connected { false };
    std::thread thread;
};

TEST_F(RtmfpConnectionGlue, ServerlessConnectsAtOnceWithoutADatagram)
{
    for (const char* url : { "rtmfp:", "RTMFP:", "RtMfP:" }) {
        SCOPED_TRACE(url);
        Owner owner;
        RtmfpConnection connection;
        connection.attach(&owner, {});
        // Not open yet: the ids are empty and nothing runs.
        EXPECT_EQ(connection.getNearId(), "");
        EXPECT_FALSE(connection.callOnIoThread([] { FAIL(); }));
        {
            Running running(connection, "", 0, url);
            ASSERT_TRUE(running.connected);
            EXPECT_TRUE(connection.isServerless());
            EXPECT_EQ(owner.taken(), (std::vector<std::string> { "NetConnection.Connect.Success status" }));
            EXPECT_EQ(owner.peerInfoWanted, 1);
            EXPECT_TRUE(connection.serverConnected());
            const std::string nearId = connection.getNearId();
            EXPECT_EQ(nearId.size(), 64u);
            EXPECT_EQ(nearId.find_first_not_of("0123456789abcdef"), std::string::npos);
            EXPECT_EQ(connection.getFarId(), "");
            EXPECT_EQ(connection.getNearNonce(), "");
            // No relay configured: no third socket.
            EXPECT_TRUE(connection.socketRegistered(RtmfpConnection::kIPv4Socket));
            EXPECT_FALSE(connection.socketRegistered(RtmfpConnection::kTurnSocket));
            EXPECT_NE(connection.localPort(AF_INET), 0);
            uint8_t type = 0;
            connection.peerInfoCommand(0, &type);
            EXPECT_EQ(type, 20);
            connection.close();
        }
        EXPECT_EQ(connection.state(), RtmfpConnection::kClosed);
        EXPECT_EQ(connection.datagramsSent(), 0u);
        // Closing again does nothing, and queries give their preset answers.
        connection.close();
        EXPECT_EQ(connection.getNearId(), "");
    }
    // A connection that never opened closes without waiting.
    RtmfpConnection idle;
    idle.close();
    EXPECT_EQ(idle.state(), RtmfpConnection::kNew);
}

TEST_F(RtmfpConnectionGlue, CommandsPostedPastAFullWakeupPipeAllRun)
{
    // The loop's own thread posts more commands than its wake-up pipe holds
    // bytes: none may block it, and none may be left without a wake-up.
    Owner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    constexpr int kCommands = 100000;
    std::atomic<int> ran { 0 };
    {
        Running running(connection, "", 0, "rtmfp:");
        ASSERT_TRUE(running.connected);
        ASSERT_TRUE(connection.callOnIoThread([&] {
            for (int i = 0; i < kCommands; ++i)
                connection.postCommand([&ran] { ++ran; });
        }));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ran.load() < kCommands && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ran.load(), kCommands);
        connection.close();
    }
    EXPECT_EQ(connection.state(), RtmfpConnection::kClosed);
}

TEST_F(RtmfpConnectionGlue, ServerConnectHandshakesTowardItsCandidates)
{
    // A UDP socket on 127.0.0.1 stands for the server's port: it sees the
    // hello; no answer comes, so the far id stays empty.
    const int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_storage bound = four("127.0.0.1", 0);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&bound), sizeof(sockaddr_in)), 0);
    socklen_t length = sizeof bound;
    getsockname(server, reinterpret_cast<sockaddr*>(&bound), &length);
    const uint16_t port = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    timeval timeout { 5, 0 };
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    Owner owner;
    RtmfpConnection connection;
    // A relay name that does not resolve leaves the connection working.
    connection.attach(&owner, { "relay.invalid" });
    {
        const std::string url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
        Running running(connection, "127.0.0.1", port, url);
        ASSERT_TRUE(running.connected);
        EXPECT_EQ(connection.candidateCount(), 1u);
        uint8_t hello[2048];
        EXPECT_GT(recv(server, hello, sizeof hello, 0), 0);
        EXPECT_GT(connection.datagramsSent(), 0u);
        EXPECT_TRUE(owner.taken().empty());
        EXPECT_FALSE(connection.serverConnected());
        EXPECT_EQ(connection.getNearId().size(), 64u);
        EXPECT_EQ(connection.getFarId(), "");
        EXPECT_FALSE(connection.socketRegistered(RtmfpConnection::kTurnSocket));
        connection.close();
    }
    EXPECT_EQ(connection.state(), RtmfpConnection::kClosed);
    ::close(server);

    // A server name that does not resolve fails the connect.
    RtmfpConnection unresolved;
    unresolved.attach(&owner, {});
    EXPECT_FALSE(unresolved.connect("server.invalid", 1935, "rtmfp://server.invalid/app"));
    EXPECT_EQ(unresolved.state(), RtmfpConnection::kNew);
}

TEST_F(RtmfpConnectionGlue, AServerPeerOpensTheSessionAndGivesTheFarId)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    Owner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    {
        const uint16_t port = uint16_t(server.port());
        Running running(connection, "127.0.0.1", port, "rtmfp://127.0.0.1:" + std::to_string(port) + "/app");
        ASSERT_TRUE(running.connected);
        std::string farId;
        for (int i = 0; i < 1000 && farId.empty(); ++i) {
            farId = connection.getFarId();
            if (farId.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(farId.size(), 64u);
        EXPECT_NE(farId, connection.getNearId());
        EXPECT_FALSE(connection.getNearNonce().empty());
        EXPECT_FALSE(connection.getFarNonce().empty());
        connection.close();
    }
    EXPECT_EQ(connection.state(), RtmfpConnection::kClosed);
    server.stop();
    EXPECT_TRUE(p2p::inOrder(server.log(), { "recv initiator hello", "send responder hello" }));
}

// A server that refuses a group's control flow ends the group's flow, which
// stays the group's: leaving and closing release it once.
TEST_F(RtmfpConnectionGlue, AServerRefusingTheGroupsControlFlowLeavesItToTheGroup)
{
    p2p::PeerProcess server({ "--refuse-group-control", "1" });
    ASSERT_GT(server.port(), 0);
    const uint16_t port = uint16_t(server.port());
    Owner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    {
        Running running(connection, "127.0.0.1", port, "rtmfp://127.0.0.1:" + std::to_string(port) + "/app");
        ASSERT_TRUE(running.connected);
        for (int i = 0; i < 1000 && connection.getFarId().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        connection.serverAccepted();
        for (int i = 0; i < 1000 && owner.peerInfoWanted == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p2p::P2PGroupHandle* handle = connection.joinGroup("G:0100010c", nullptr);
        ASSERT_NE(handle, nullptr);
        // The refusal comes back before the server's log says so.
        for (int i = 0; i < 1000 && !p2p::inOrder(server.log(), { "control flow GC refused" }); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connection.leaveGroup(handle);
        connection.close();
    }
    EXPECT_EQ(connection.state(), RtmfpConnection::kClosed);
    server.stop();
    EXPECT_TRUE(p2p::inOrder(server.log(), { "control flow GC refused" })) << p2p::joined(server.log());
}

// Members of one group meet through the server: each names the group on a
// group control flow, and the server's control flow back introduces the
// other (0x0B and its peer id), whom the group then knows at the server's
// address.
TEST_F(RtmfpConnectionGlue, TheServersGroupControlFlowIntroducesTheOtherMember)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const uint16_t port = uint16_t(server.port());
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
    // Option 0x0c: members name the group to the server.
    const std::string specifier = "G:0100010c";
    Owner owners[2];
    RtmfpConnection connections[2];
    std::unique_ptr<Running> running[2];
    p2p::P2PGroupHandle* handles[2] = {};
    const auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    for (int i = 0; i < 2; ++i) {
        connections[i].attach(&owners[i], {});
        running[i] = std::make_unique<Running>(connections[i], "127.0.0.1", port, url);
        ASSERT_TRUE(running[i]->connected);
        ASSERT_TRUE(until([&] { return !connections[i].getFarId().empty(); }));
        // The server's yes gives the groups the server flow.
        connections[i].serverAccepted();
        ASSERT_TRUE(until([&] { return owners[i].peerInfoWanted > 0; }));
        handles[i] = connections[i].joinGroup(specifier, nullptr);
        ASSERT_NE(handles[i], nullptr);
    }
    const std::string second = connections[1].getNearId();
    std::vector<uint8_t> identity
        = { uint8_t(second.size() / 2 + 1), p2p::P2PEndpointDiscriminator::kPeerId };
    for (size_t i = 0; i + 1 < second.size(); i += 2)
        identity.push_back(uint8_t(std::stoi(second.substr(i, 2), nullptr, 16)));
    EXPECT_TRUE(until([&] {
        bool known = false;
        connections[0].withGroup(
            handles[0], [&](p2p::P2PGroupHandle* handle) { known = handle->overlay()->knownPeer(identity); });
        return known;
    }));
    for (int i = 0; i < 2; ++i) {
        connections[i].leaveGroup(handles[i]);
        connections[i].close();
        running[i].reset();
    }
    server.stop();
    EXPECT_TRUE(p2p::inOrder(server.log(),
        { "control flow GC opened", "group member 1", "control flow GC opened", "group member 2" }))
        << p2p::joined(server.log());
}

// What reached the owner of a glue: each message's type, stream id, the
// stream its flow names (null for the server's) and body.
class MessageOwner : public RtmfpConnectionOwner {
public:
    struct Received {
        uint8_t type;
        uint32_t streamId;
        void* stream;
        std::vector<uint8_t> body;
    };
    void onRtmfpStatus(const char*, const char*) override { }
    void onRtmfpMessage(uint8_t type, uint32_t, uint32_t streamId, const uint8_t* body, uint32_t length,
        void* context) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.push_back({ type, streamId, context, std::vector<uint8_t>(body, body + length) });
    }
    std::vector<Received> received()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_received;
    }

private:
    std::mutex m_lock;
    std::vector<Received> m_received;
};

std::vector<uint8_t> legacyText(const std::string& text)
{
    std::vector<uint8_t> out = { 2, uint8_t(text.size() >> 8), uint8_t(text.size()) };
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::vector<uint8_t> legacyNumber(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<uint8_t> out = { 0 };
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(bits >> shift));
    return out;
}

template <typename... Parts> std::vector<uint8_t> joined(const Parts&... parts)
{
    std::vector<uint8_t> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

// A stream's messages go on flows of their own, opened on the server's
// session with metadata naming the stream: data and audio on two flows,
// which the second flow's opening (and every switch between data and
// media) brings in step with a StreamSync of count 2 on both. The server's
// answers on a flow back reach the owner naming the stream; once the
// stream's flows are closed, nothing received names it.
TEST_F(RtmfpConnectionGlue, AStreamsMessagesTravelOnItsOwnFlowsAndItsAnswersNameIt)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    MessageOwner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    int stream = 0;
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    const auto send = [&](uint8_t type, const std::vector<uint8_t>& body, const void* on) {
        bool sent = false;
        connection.callOnIoThread([&] {
            RtmfpReliability reliability;
            sent = connection.sendMediaMessage(
                type, 0, 0, body.data(), uint32_t(body.size()), &reliability, on, on ? 1 : 0);
        });
        return sent;
    };
    {
        const uint16_t port = uint16_t(server.port());
        Running running(connection, "127.0.0.1", port, "rtmfp://127.0.0.1:" + std::to_string(port) + "/app");
        ASSERT_TRUE(running.connected);
        ASSERT_TRUE(waitFor([&] { return !connection.getFarId().empty(); }));
        // Before the server answered on a flow of its own there is no
        // session to put a stream's flow on.
        EXPECT_FALSE(send(18, joined(legacyText("ping"), legacyNumber(0)), &stream));
        const std::vector<uint8_t> app = { 3, 0, 3, 'a', 'p', 'p' };
        ASSERT_TRUE(send(20,
            joined(legacyText("connect"), legacyNumber(1), app, legacyText("app"),
                std::vector<uint8_t> { 0, 0, 9 }),
            nullptr));
        ASSERT_TRUE(waitFor([&] { return !owner.received().empty(); }));
        EXPECT_EQ(owner.received()[0].stream, nullptr);

        EXPECT_TRUE(send(18, joined(legacyText("ping"), legacyNumber(1)), &stream));
        EXPECT_TRUE(send(8, { 0xAF, 0x01, 0x21 }, &stream));
        EXPECT_TRUE(send(18, joined(legacyText("ping"), legacyNumber(2)), &stream));
        ASSERT_TRUE(waitFor([&] { return owner.received().size() >= 3; }));
        const std::vector<MessageOwner::Received> answers = owner.received();
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(answers[i].type, 20);
            EXPECT_EQ(answers[i].stream, &stream);
            EXPECT_EQ(answers[i].streamId, 1u);
            const std::vector<uint8_t> pong = joined(
                legacyText("pong"), legacyNumber(0), std::vector<uint8_t> { 5 }, legacyNumber(double(i)));
            EXPECT_EQ(answers[i].body, pong);
        }
        bool twoFlows = false;
        connection.callOnIoThread([&] {
            twoFlows = connection.streamClassFlow(&stream, kRtmfpData)
                && connection.streamClassFlow(&stream, kRtmfpAudio)
                && connection.streamClassFlow(&stream, kRtmfpData)
                    != connection.streamClassFlow(&stream, kRtmfpAudio);
        });
        EXPECT_TRUE(twoFlows);

        // Its answered flows take more, as this thread sees them too.
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, kRtmfpData));
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, kRtmfpAudio));

        connection.closeStreamFlows(&stream);
        connection.callOnIoThread([&] { twoFlows = connection.streamClassFlow(&stream, kRtmfpData); });
        EXPECT_FALSE(twoFlows);
        connection.close();
    }
    server.stop();
    std::vector<std::string> streamLines;
    for (const std::string& line : server.log())
        if (line.rfind("stream ", 0) == 0)
            streamLines.push_back(line);
    // The audio flow's opening and the switch back to data: each a
    // StreamSync of count 2 on both flows, with the next sync id.
    const std::vector<std::string> syncs = { "stream 1 sync 0 2", "stream 1 sync 1 2" };
    // Each flow keeps its own order; the audio went on a flow apart.
    EXPECT_TRUE(p2p::inOrder(streamLines, { "stream 1 data ping 1", "stream 1 data ping 2" }))
        << ::testing::PrintToString(streamLines);
    EXPECT_EQ(std::count(streamLines.begin(), streamLines.end(), std::string("stream 1 type 8 3 bytes")), 1);
    EXPECT_EQ(std::count(streamLines.begin(), streamLines.end(), syncs[0]), 2);
    EXPECT_EQ(std::count(streamLines.begin(), streamLines.end(), syncs[1]), 2);
    EXPECT_EQ(std::count(streamLines.begin(), streamLines.end(), std::string("stream 1 data ping 0")), 0);
}

// A stream played from a peer the server does not know: its video flow
// waits for a session that never opens, so another thread is told the
// stream's video cannot be sent while its data (no flow yet) can; once the
// stream's flows are closed its video can be sent again.
TEST_F(RtmfpConnectionGlue, AStreamsFlowThatCannotSendIsSeenSoFromAnotherThread)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    MessageOwner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    int stream = 0;
    const std::string stranger(64, 'a');
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    {
        const uint16_t port = uint16_t(server.port());
        Running running(connection, "127.0.0.1", port, "rtmfp://127.0.0.1:" + std::to_string(port) + "/app");
        ASSERT_TRUE(running.connected);
        ASSERT_TRUE(waitFor([&] { return !connection.getFarId().empty(); }));
        // Unknown streams and classes out of range answer that they can.
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, kRtmfpVideo));
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, -1));
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, 4));
        bool sent = false;
        connection.callOnIoThread([&] {
            const uint8_t key[] = { 0x12, 0x00 };
            RtmfpReliability reliability;
            sent = connection.sendMediaMessage(9, 0, 0, key, 2, &reliability, &stream, 1, stranger.c_str());
        });
        ASSERT_TRUE(sent);
        EXPECT_TRUE(waitFor([&] { return !connection.streamFlowCanSend(&stream, kRtmfpVideo); }));
        EXPECT_TRUE(connection.streamFlowCanSend(&stream, kRtmfpData));
        connection.closeStreamFlows(&stream);
        EXPECT_TRUE(waitFor([&] { return connection.streamFlowCanSend(&stream, kRtmfpVideo); }));
        connection.close();
    }
    server.stop();
}
} // namespace

namespace {

// What a group NetStream's owner got: its media messages and statuses.
class GroupStreamOwner : public MessageOwner {
public:
    void onRtmfpPeerInfoWanted() override { ++peerInfoWanted; }
    void onRtmfpStreamStatus(void* stream, const char* code) override
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_statuses.push_back({ stream, code });
    }
    std::vector<std::pair<void*, std::string>> statuses()
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        return m_statuses;
    }
    std::atomic<int> peerInfoWanted { 0 };

private:
    std::mutex m_statusLock;
    std::vector<std::pair<void*, std::string>> m_statuses;
};

// Two members of a group met through the server, each with a group
// NetStream: what the publisher's stream sends reaches the player's stream
// as its media messages, in order, type, timestamp and body kept, after
// the stream's reset notice; a session control message is never taken
// from the group. Without a group a stream can neither play nor publish
// there, and a stream that left its group no longer sends to it.
TEST_F(RtmfpConnectionGlue, AGroupStreamsMessagesReachTheStreamPlayingItsName)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const uint16_t port = uint16_t(server.port());
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
    // Routing, multicast streams, the members named to the server.
    const std::string specifier = "G:01000101010c";
    GroupStreamOwner owners[2];
    RtmfpConnection connections[2];
    std::unique_ptr<Running> running[2];
    int streams[2] = {};
    const auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    const std::string live = "live";
    for (int i = 0; i < 2; ++i) {
        connections[i].attach(&owners[i], {});
        running[i] = std::make_unique<Running>(connections[i], "127.0.0.1", port, url);
        ASSERT_TRUE(running[i]->connected);
        ASSERT_TRUE(until([&] { return !connections[i].getFarId().empty(); }));
        connections[i].serverAccepted();
        ASSERT_TRUE(until([&] { return owners[i].peerInfoWanted > 0; }));
        EXPECT_FALSE(connections[i].playInGroup(&streams[i], &live));
        EXPECT_FALSE(connections[i].publishInGroup(&streams[i], &live));
        ASSERT_TRUE(connections[i].joinStreamGroup(specifier, &streams[i]));
        // One handle a stream.
        EXPECT_FALSE(connections[i].joinStreamGroup(specifier, &streams[i]));
    }
    ASSERT_TRUE(connections[0].publishInGroup(&streams[0], &live));
    ASSERT_TRUE(connections[1].playInGroup(&streams[1], &live));
    const auto send = [&](uint8_t type, uint32_t timestamp, const std::vector<uint8_t>& body) {
        connections[0].callOnIoThread([&] {
            RtmfpReliability reliability;
            connections[0].sendMediaMessage(
                type, timestamp, 0, body.data(), uint32_t(body.size()), &reliability, &streams[0], 1);
        });
    };
    // The members link a while after joining: the publisher sends until
    // the player hears it, then a control message and ten more.
    int sent = 0;
    const auto tick = [&](int n) { return joined(legacyText("tick"), legacyNumber(double(n))); };
    ASSERT_TRUE(until([&] {
        send(18, uint32_t(1000 + sent), tick(sent));
        ++sent;
        return !owners[1].received().empty();
    }));
    send(4, 0, { 0, 3, 0, 0, 0, 1, 0, 0, 0, 0 });
    for (int n = 0; n < 10; ++n, ++sent)
        send(18, uint32_t(1000 + sent), tick(sent));
    ASSERT_TRUE(until([&] {
        const auto received = owners[1].received();
        return !received.empty() && received.back().body == tick(sent - 1);
    }));
    const std::vector<MessageOwner::Received> received = owners[1].received();
    const int first = int(sent - received.size());
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].type, 18);
        EXPECT_EQ(received[i].stream, &streams[1]);
        EXPECT_EQ(received[i].body, tick(first + int(i)));
    }
    const auto statuses = owners[1].statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses[0],
        std::make_pair(static_cast<void*>(&streams[1]), std::string("NetStream.MulticastStream.Reset")));

    // Out of its group, the stream's messages go on flows again (none on
    // a session whose server took no connect), and nothing more arrives.
    connections[0].closeStreamFlows(&streams[0]);
    EXPECT_TRUE(until([&] { return !connections[0].publishInGroup(&streams[0], &live); }));
    const size_t before = owners[1].received().size();
    send(18, 5000, tick(9999));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(owners[1].received().size(), before);
    for (int i = 0; i < 2; ++i) {
        connections[i].close();
        running[i].reset();
    }
    server.stop();
}

// A group NetStream's multicast parameters and its multicastInfo come from
// its group handle: a setting holds for the stream it publishes, the
// record exists once it publishes, and a stream outside any group answers
// none of them.
TEST_F(RtmfpConnectionGlue, AGroupStreamsMulticastParametersAndInfoComeFromItsGroupHandle)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const uint16_t port = uint16_t(server.port());
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
    GroupStreamOwner owner;
    RtmfpConnection connection;
    connection.attach(&owner, {});
    Running running(connection, "127.0.0.1", port, url);
    ASSERT_TRUE(running.connected);
    for (int i = 0; i < 2000 && connection.getFarId().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    connection.serverAccepted();
    int stream = 0;
    int outside = 0;
    double value = -1;
    double info[19] = {};
    EXPECT_FALSE(connection.groupStreamParameter(&outside, 1, &value));
    EXPECT_FALSE(connection.setGroupStreamParameter(&outside, 1, 500));
    EXPECT_FALSE(connection.groupStreamInfo(&outside, info));
    ASSERT_TRUE(connection.joinStreamGroup("G:01000101010c", &stream));
    // Before it publishes: the handle's settings, and no record.
    ASSERT_TRUE(connection.setGroupStreamParameter(&stream, 1, 2500));
    ASSERT_TRUE(connection.groupStreamParameter(&stream, 1, &value));
    EXPECT_EQ(value, 2500);
    EXPECT_FALSE(connection.groupStreamInfo(&stream, info));
    const std::string live = "live";
    ASSERT_TRUE(connection.publishInGroup(&stream, &live));
    EXPECT_TRUE(connection.groupStreamInfo(&stream, info));
    // Each parameter by its index; a negative number is held at 0.
    struct Case {
        int index;
        double set;
        double expected;
    };
    const Case cases[] = { { 0, 3, 3 }, { 1, 4000, 4000 }, { 2, 1500, 1500 }, { 3, 250, 250 },
        { 4, 3000, 3000 }, { 5, 1, 1 }, { 3, -20, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(connection.setGroupStreamParameter(&stream, c.index, c.set));
        ASSERT_TRUE(connection.groupStreamParameter(&stream, c.index, &value));
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_FALSE(connection.groupStreamParameter(&stream, 6, &value));
    connection.close();
    server.stop();
}

// With the relay setting naming Debian's TURN server on 127.0.0.1, the
// connection keeps an allocation there over its socket 3, which the
// library then knows.
TEST_F(RtmfpConnectionGlue, ARelayThatResolvesGivesSocketThreeAnAllocation)
{
    if (access("/usr/bin/turnserver", X_OK) != 0)
        GTEST_SKIP() << "no TURN server (Debian package coturn) on this machine";
    p2p::TurnServerProcess turn;
    ASSERT_TRUE(turn.running());
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const uint16_t port = uint16_t(server.port());
    Owner owner;
    RtmfpConnection connection;
    RtmfpConnection::Settings settings;
    settings.turnProxy = "127.0.0.1";
    settings.turnPort = turn.port;
    connection.attach(&owner, settings);
    {
        Running running(connection, "127.0.0.1", port, "rtmfp://127.0.0.1:" + std::to_string(port) + "/app");
        ASSERT_TRUE(running.connected);
        EXPECT_TRUE(connection.socketRegistered(RtmfpConnection::kTurnSocket));
        // The server may still be starting: the client asks again every
        // five seconds.
        for (int i = 0; i < 1200 && !connection.relayReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(connection.relayReady());
        // The relayed address (on the relay's loopback address) is among
        // those the server is told.
        uint8_t type = 0;
        const std::vector<uint8_t> command = connection.peerInfoCommand(0, &type);
        const std::string text(command.begin(), command.end());
        EXPECT_NE(text.find("127.0.0.1:"), std::string::npos);
        connection.close();
    }
    EXPECT_FALSE(connection.relayReady());
    server.stop();
}

} // namespace
