// net/access/sockets/tests/TlsPlatformSocketTest.cpp
//
// The TLS client socket against the TLS echo peer (a process of its own on
// 127.0.0.1) holding certificates the openssl command made for the test:
// which handshakes succeed, the result code of each that does not, the
// bytes of an established session, and a peer that never answers.
#include "net/access/sockets/TlsPlatformSocket.h"

#include "net/access/sockets/tests/SocketPeer.h"
#include "net/access/sockets/tests/TlsPeer.h"
#include "platform/ios/services/tests/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tlssocket {

// Runs a TLS client socket on the test's own thread against a peer process and checks what the
// socket reports. TestTlsSocket records the callbacks, and pollUntil keeps calling poll() until a
// condition on those records holds or ten seconds pass. The fixture makes the certificates once
// for the suite; a test passes one set to the peer and an authority to the socket class. That
// trust setting is static and carries over from socket to socket, so it has to be set before the
// connection that relies on it.
class TestTlsSocket final : public TlsPlatformSocket {
public:
    using TlsPlatformSocket::TlsPlatformSocket;
    // Results are collected, not overwritten, so comparing with a one-element vector also proves
    // that the callback ran exactly once.
    void onConnectResult(int failed) override { results.push_back(failed); }
    void onPeerClosed() override { ++peerCloses; }
    void onData(bool failed, const uint8_t* bytes, int32_t count) override
    {
        if (failed) {
            ++readFailures;
            return;
        }
        // Data arrives in pieces of whatever size a read gives, so the tests wait on the
        // accumulated length and not on a number of calls.
        received.append(reinterpret_cast<const char*>(bytes), size_t(count));
    }
    std::vector<int> results;
    int peerCloses = 0;
    int readFailures = 0;
    std::string received;
};

// Running out of time is not reported here: the function simply returns, and the caller's
// expectations have to notice. The condition is tested before each poll, so one that already holds
// causes no poll at all.
void pollUntil(PlatformSocket& socket, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        socket.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

class TlsPlatformSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_address = new TestCertificates("IP:127.0.0.1");
        s_otherName = new TestCertificates("DNS:other.example");
        s_expired = new TestCertificates("IP:127.0.0.1", -1);
    }
    static void TearDownTestSuite()
    {
        TlsPlatformSocket::setTrustedCertificates(std::string());
        delete s_address;
        delete s_otherName;
        delete s_expired;
    }
    static TestCertificates* s_address;
    static TestCertificates* s_otherName;
    static TestCertificates* s_expired;
};
TestCertificates* TlsPlatformSocketTest::s_address = nullptr;
TestCertificates* TlsPlatformSocketTest::s_otherName = nullptr;
TestCertificates* TlsPlatformSocketTest::s_expired = nullptr;

TEST_F(TlsPlatformSocketTest, EachHandshakeOutcomeBecomesItsResultAndOnlySuccessConnects)
{
    ASSERT_TRUE(s_address->made() && s_otherName->made() && s_expired->made());
    struct Case {
        const char* name;
        // The peer presents the served set, while the client accepts only the authority of the
        // trusted one. Each failing row spoils one thing: the second trusts the authority but has
        // the wrong name, the third has the right name but a foreign authority, and the fourth
        // fails on its dates alone.
        TestCertificates* served;
        TestCertificates* trusted;
        int32_t result;
    };
    const Case cases[] = {
        { "trusted", s_address, s_address, TlsPlatformSocket::kOk },
        { "another name's certificate", s_otherName, s_otherName, TlsPlatformSocket::kCertPrincipalMismatch },
        { "an unknown authority", s_address, s_otherName, TlsPlatformSocket::kCertUntrustedSigners },
        { "expired", s_expired, s_expired, TlsPlatformSocket::kCertExpired },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor returns only after reading the peer's port line, so the peer is already
        // listening when connect is called. The peer ends with the row, and the next row starts
        // its own.
        TlsPeer peer(TLS_ECHO_PEER_PATH, c.served->certificate(), c.served->key());
        ASSERT_NE(peer.port(), 0);
        TlsPlatformSocket::setTrustedCertificates(c.trusted->authority());
        TestTlsSocket socket;
        EXPECT_EQ(socket.connectionResult(), TlsPlatformSocket::kNoConnection);
        ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
        socket.sendString("sundae");
        pollUntil(socket, [&] { return !socket.results.empty(); });
        EXPECT_EQ(socket.connectionResult(), c.result);
        const bool connects = c.result == TlsPlatformSocket::kOk;
        // The callback says only whether the connection failed; the reason has to be read from
        // connectionResult().
        EXPECT_EQ(socket.results, std::vector<int>({ connects ? 0 : 1 }));
        if (!connects) {
            EXPECT_TRUE(socket.isClosed());
            continue;
        }
        EXPECT_EQ(socket.tlsState(), TlsPlatformSocket::kEstablished);
        // Written while connecting, sent encrypted once established.
        pollUntil(socket, [&] { return socket.received.size() >= 6; });
        EXPECT_EQ(socket.received, "sundae");
    }

    // Nobody listening: the TCP connect fails and no handshake ran.
    uint16_t port = 0;
    ::close(socket_peer::listenOn(1, &port));
    // The listener was closed at once, which leaves a port number with nobody behind it. connect()
    // still answers true, and the refusal arrives later through polling.
    TestTlsSocket refused;
    ASSERT_TRUE(refused.connect("127.0.0.1", port));
    pollUntil(refused, [&] { return !refused.results.empty(); });
    EXPECT_EQ(refused.results, std::vector<int>({ 1 }));
    EXPECT_EQ(refused.connectionResult(), TlsPlatformSocket::kNoConnection);
}

TEST_F(TlsPlatformSocketTest, AnEstablishedSessionCarriesAMegabyteBothWaysWhole)
{
    TlsPeer peer(TLS_ECHO_PEER_PATH, s_address->certificate(), s_address->key());
    ASSERT_NE(peer.port(), 0);
    TlsPlatformSocket::setTrustedCertificates(s_address->authority());
    TestTlsSocket socket;
    ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
    std::string sent(1 << 20, '\0');
    uint32_t noise = 7;
    for (char& c : sent) {
        // A fixed seed gives the same bytes on every run, and unsigned overflow wraps by
        // definition. From 7 the first value is 3429651764, whose top byte is 204. The top byte is
        // used because the low bits of such a generator repeat after a short cycle.
        noise = noise * 1103515245u + 12345u;
        c = char(noise >> 24);
    }
    socket.sendString(sent);
    // The second condition ends the wait early when the session breaks, instead of spending the
    // full ten seconds.
    pollUntil(socket, [&] { return socket.received.size() >= sent.size() || socket.isClosed(); });
    EXPECT_EQ(socket.received.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two megabyte strings.
    EXPECT_TRUE(socket.received == sent);
    EXPECT_EQ(socket.readFailures, 0);
    // The total counts the bytes the caller handed over, without what encryption adds to them.
    EXPECT_EQ(socket.sentTotal(), sent.size());
}

TEST_F(TlsPlatformSocketTest, APeerThatNeverAnswersTheHandshakeIsGivenUpAtTheConnectLimit)
{
    // A mute peer accepts the TCP connection but never reads from it, so only the time limit can
    // end this attempt.
    TlsPeer peer(TLS_ECHO_PEER_PATH, s_address->certificate(), s_address->key(), { "--mute" });
    ASSERT_NE(peer.port(), 0);
    TlsPlatformSocket::setTrustedCertificates(s_address->authority());
    TestTlsSocket socket;
    // The default of 15000 ms is longer than the ten seconds pollUntil waits, so without a shorter
    // limit the test would find no result.
    socket.setConnectTimeLimit(300);
    ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
    const auto start = std::chrono::steady_clock::now();
    pollUntil(socket, [&] { return !socket.results.empty(); });
    EXPECT_EQ(socket.results, std::vector<int>({ 1 }));
    EXPECT_TRUE(socket.isClosed());
    EXPECT_EQ(socket.connectionResult(), TlsPlatformSocket::kNoConnection);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(PlatformSocket::kConnectTimeLimitMs, 15000);

    // Without TLS for the player, the handshake never starts.
    TlsPeer answering(TLS_ECHO_PEER_PATH, s_address->certificate(), s_address->key());
    TestTlsSocket unsupported;
    unsupported.setTlsSupported(false);
    // This peer would answer a handshake, so the failure can come only from the setting above. It
    // too arrives through the callback, not from connect().
    ASSERT_TRUE(unsupported.connect("127.0.0.1", answering.port()));
    pollUntil(unsupported, [&] { return !unsupported.results.empty(); });
    EXPECT_EQ(unsupported.results, std::vector<int>({ 1 }));
    EXPECT_EQ(unsupported.connectionResult(), TlsPlatformSocket::kNotAvailable);
}

} // namespace tlssocket
