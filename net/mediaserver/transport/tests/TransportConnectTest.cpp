// net/mediaserver/transport/tests/TransportConnectTest.cpp
//
// How a connection reaches its server: the attempt order, the HTTP tunnel
// to the in-tree media-server peer's HTTP face, CONNECT through the peer's
// proxy face and through Debian's tinyproxy, and proxy discovery with the
// in-tree responder; every peer a process of its own on 127.0.0.1.
#include "net/access/sockets/tests/TlsPeer.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "net/mediaserver/transport/tests/TinyproxyProcess.h"
#include "platform/ios/services/SocketStreamPair.h"
#include "platform/ios/services/tests/TestCertificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using mediaserver_peer::freePort;
using mediaserver_peer::PeerProcess;
using mediaserver_peer::waitFor;

// The cast to 32 bits makes the value wrap after about 49.7 days of the steady clock, so readings
// are good for differences and not as dates. The unused pointer fits the clock signature
// NetConnection takes; the tests pass nullptr for it.
uint32_t steadyMilliseconds(void*)
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A connect command: name, transaction id and an empty object.
MediaMessageBuffer* commandMessage(const std::string& name, double transaction)
{
    // A string value opens with marker 2 and a two-byte length, high byte first. The high byte is
    // fixed at 0, so a name may be at most 255 bytes long; "connect" gives 2, 0, 7.
    std::vector<uint8_t> bytes { 2, 0, uint8_t(name.size()) };
    bytes.insert(bytes.end(), name.begin(), name.end());
    // Marker 0 announces a number, which follows as the eight bytes of a double.
    bytes.push_back(0);
    uint64_t bits;
    // Copying the bits avoids converting the value. The loop then writes them highest byte first
    // on whatever machine this runs: 7.0 becomes 40 1C and six zero bytes.
    std::memcpy(&bits, &transaction, 8);
    for (int i = 7; i >= 0; --i)
        bytes.push_back(uint8_t(bits >> (8 * i)));
    // Marker 3 opens the object; an empty key (0, 0) followed by 9 closes it at once.
    bytes.insert(bytes.end(), { 3, 0, 0, 9 });
    auto* message = new MediaMessageBuffer(0);
    message->append(bytes.data(), uint32_t(bytes.size()));
    message->setType(20);
    return message;
}

// The system proxy as the tests set it.
std::atomic<int> g_proxyPort { 0 };
// The host and scheme arguments are ignored, so every lookup gets the same answer. Port 0 means
// that no proxy is set, and then the output arguments keep what the caller put there.
bool testProxy(const char*, bool, std::string& host, int& port)
{
    if (g_proxyPort.load() == 0)
        return false;
    host = "127.0.0.1";
    port = g_proxyPort.load();
    return true;
}

// Holds one session together with a record of the ways it tried. Tests that loop over cases build
// a NetConnection of their own for each, because a connection is used for one connect here; the
// attempts of those connections are not recorded in this fixture.
class ConnectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Zarn_PlayerURLAdapter::setProxyLookup(&testProxy);
        g_proxyPort.store(0);
        // The recorder appends under the same mutex that attemptList() takes, so a test can read
        // the list while a connection is still making attempts.
        session.io().setAttemptObserver([this](const TransportAttempt& attempt) {
            std::lock_guard<std::mutex> hold(lock);
            attempts.push_back(attempt);
        });
        // The two commands differ in their transaction id, 7 for the flagged one and 1 for the
        // plain one, so the peer's log line "command connect 7" or "command connect 1" tells which
        // was sent.
        session.io().setPreparedConnectCommands(commandMessage("connect", 7), commandMessage("connect", 1));
    }
    // The proxy port and the discovery destination are shared by the whole process and outlive the
    // fixture, so they are put back here and not left for the next test.
    void TearDown() override
    {
        g_proxyPort.store(0);
        VxpadDiscovery::setDestinationOverride("");
    }
    // Fills in the target and leaves all other fields at ConnectRequest's defaults; tests then set
    // the proxy type, zone or version they are about. A port of -1 stands for a URL that names
    // none.
    ConnectRequest request(const std::string& host, int32_t port, int32_t kind = NetConnectionIO::kRtmp)
    {
        ConnectRequest r;
        r.host = host;
        r.port = port;
        r.kind = kind;
        return r;
    }
    // Polls the incoming queue until a message arrives, and stops early when the connection starts
    // closing, so a failed connect does not use up the whole waiting time. The message itself is
    // dropped on return; its arrival is all that counts.
    bool awaitAnswer()
    {
        std::unique_ptr<MediaMessageBuffer> answer;
        waitFor([&] {
            answer.reset(session.queue().takeIncoming(20));
            return answer != nullptr || session.io().isClosing();
        });
        return answer != nullptr;
    }
    // Asks for idle as well as closing, so that the list of attempts and the status codes are
    // compared after the connection has finished its work.
    bool awaitFailure()
    {
        return waitFor([&] { return session.io().isClosing() && session.io().isIdle(); });
    }
    // Returns a copy made under the lock, which the caller can compare without holding it.
    std::vector<TransportAttempt> attemptList()
    {
        std::lock_guard<std::mutex> hold(lock);
        return attempts;
    }

    NetConnection session { steadyMilliseconds, nullptr };
    std::mutex lock;
    std::vector<TransportAttempt> attempts;
};

// Calls the order function directly, with a callback in place of real connections, so no peer or
// port is involved. Refusing each attempt makes it walk through the complete order.
TEST(AttemptOrder, WaysTriedForEachKindAndProxyType)
{
    using IO = NetConnectionIO;
    struct Case {
        const char* name;
        int32_t kind;
        int32_t proxyType;
        bool namedPort;
        std::vector<TransportAttempt> order; // with every attempt failing
    };
    // The four values of an attempt are its kind, port, native TLS and whether it goes through the
    // proxy. For "rtmps, best" that reads: native TLS direct, native TLS through the proxy, and
    // last port 443 without native TLS.
    const std::vector<Case> cases {
        { "rtmp with a port", IO::kRtmp, IO::kNoProxy, true, { { 1, 1935, false, false } } },
        { "rtmp with a port, HTTP", IO::kRtmp, IO::kHttpProxy, true, { { 1, 1935, false, false } } },
        { "rtmp with a port, CONNECT", IO::kRtmp, IO::kConnectProxyType, true,
            { { 1, 1935, false, false }, { 1, 1935, false, true } } },
        { "rtmp with a port, best", IO::kRtmp, IO::kBestProxy, true,
            { { 1, 1935, false, false }, { 1, 1935, false, true } } },
        { "rtmp without a port", IO::kRtmp, IO::kNoProxy, false,
            { { 1, 1935, false, false }, { 1, 443, false, false }, { 1, 80, false, false } } },
        { "rtmp with a port, CONNECTOnly", IO::kRtmp, IO::kConnectOnly, true, { { 1, 1935, false, true } } },
        { "rtmps", IO::kRtmps, IO::kNoProxy, false, { { 4, 443, false, false } } },
        { "rtmps, HTTP", IO::kRtmps, IO::kHttpProxy, false, { { 4, 443, false, false } } },
        { "rtmps, CONNECT", IO::kRtmps, IO::kConnectProxyType, false,
            { { 4, 443, true, false }, { 4, 443, true, true } } },
        { "rtmps, best", IO::kRtmps, IO::kBestProxy, false,
            { { 4, 443, true, false }, { 4, 443, true, true }, { 4, 443, false, false } } },
        { "rtmpt, best", IO::kRtmpt, IO::kBestProxy, false,
            { { 1, 80, false, true }, { 3, 80, false, false } } },
        { "rtmpt, CONNECTOnly", IO::kRtmpt, IO::kConnectOnly, false, { { 3, 80, false, true } } },
    };
    for (const Case& c : cases) {
        std::vector<TransportAttempt> tried;
        // Cases without a named port start from the kind's own default, which the expected lists
        // show as 1935 for rtmp, 443 for rtmps and 80 for rtmpt.
        const int32_t port = c.namedPort ? 1935 : IO::defaultPort(c.kind);
        // With every attempt refused the function itself has to answer false.
        EXPECT_FALSE(IO::runAttemptOrder(c.kind, c.proxyType, port, c.namedPort,
            [&](const TransportAttempt& a) {
                tried.push_back(a);
                return false;
            }))
            << c.name;
        EXPECT_EQ(tried, c.order) << c.name;
    }
    // A success ends the order.
    std::vector<TransportAttempt> tried;
    // Port 1935 is refused and 443 accepted, so port 80, third in this order, must not be reached:
    // two attempts are recorded and not three.
    EXPECT_TRUE(IO::runAttemptOrder(IO::kRtmp, IO::kNoProxy, 1935, false, [&](const TransportAttempt& a) {
        tried.push_back(a);
        return a.port == 443;
    }));
    EXPECT_EQ(tried.size(), 2u);
}

TEST(AttemptOrder, ProxyTypeTextsInAnyCase)
{
    struct Case {
        const char* text;
        int32_t type;
    };
    // Letter case does not matter but the whole text has to match: "connect " with its trailing
    // space is not CONNECT and gives 0, as does any other unknown text in this list.
    for (const Case& c : { Case { "HTTP", 1 }, Case { "http", 1 }, Case { "CONNECT", 2 }, Case { "Best", 3 },
             Case { "CONNECTOnly", 4 }, Case { "connectonly", 4 }, Case { "CONNECTONLY", 4 },
             Case { "none", 0 }, Case { "connect ", 0 }, Case { "", 0 } })
        EXPECT_EQ(NetConnectionIO::parseProxyType(c.text), c.type) << c.text;
    // A missing text is a legal input and means the same as "none".
    EXPECT_EQ(NetConnectionIO::parseProxyType(nullptr), 0);
}

TEST_F(ConnectFixture, RtmpWithoutAPortEndsWithTheTunnelOnPort80)
{
    // Nothing of this machine answers there (the ports are the order's
    // own): every way is tried once, the tunnel last.
    ASSERT_TRUE(session.io().connect(request("127.0.0.1", -1)));
    ASSERT_TRUE(awaitFailure());
    // The first three entries are the order listed for rtmp without a port in the table above. The
    // fourth, kind 3 on port 80, is not in that list and comes after all of it has failed.
    EXPECT_EQ(attemptList(),
        (std::vector<TransportAttempt> { { 1, 1935, false, false }, { 1, 443, false, false },
            { 1, 80, false, false }, { 3, 80, false, false } }));
}

TEST_F(ConnectFixture, TunnelCarriesTheSessionToThePeersHttpFace)
{
    PeerProcess peer("", { "--http" });
    // Port 0 means that the peer did not start, and going on would only test the wrong failure.
    ASSERT_NE(peer.port(), 0);
    ASSERT_TRUE(session.io().connect(request("127.0.0.1", peer.port(), NetConnectionIO::kRtmpt)));
    ASSERT_TRUE(awaitAnswer());
    EXPECT_EQ(session.io().transportMode(), NetConnectionIO::kTunnel);
    EXPECT_TRUE(peer.waitForLine("command connect 1"));
    // The close has to be sent and seen in the peer's log before the log is read below. Its
    // request is the last of the session, so waiting for it makes the list complete.
    session.io().close(1);
    ASSERT_TRUE(peer.waitForLine("http /close/peer1/"));
    // Identification, open, then the session's requests (sends and idle
    // polls as they came) numbered from 0, the close last.
    std::vector<std::string> requests;
    // Searching backwards from position 0 can match only at the start, so this keeps the lines
    // that begin with "http " and skips the command lines.
    for (const std::string& line : peer.logLines())
        if (line.rfind("http ", 0) == 0)
            requests.push_back(line);
    // Four is the least a session can have: identification, open, at least one send or idle poll,
    // and the close.
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0], "http /vcs/ident2");
    EXPECT_EQ(requests[1], "http /open/1");
    // The numbering starts at the third request, hence i - 2. With four requests, the one at index
    // 2 ends in /0 and the one at index 3, the close, in /1.
    for (size_t i = 2; i < requests.size(); ++i) {
        const std::string& line = requests[i];
        EXPECT_EQ(line.substr(line.rfind('/') + 1), std::to_string(i - 2)) << line;
        // Compares two truths, so it fails both when a close comes too early and when the last
        // request is not a close.
        EXPECT_EQ(line.rfind("http /close/", 0) == 0, i + 1 == requests.size()) << line;
    }
}

TEST_F(ConnectFixture, RtmpsWithoutProxyOpensOnlyTheHttpsTunnel)
{
    // Nothing listens on a freshly found free port, so the single attempt fails and a second one,
    // if the order had it, would show in the list.
    ASSERT_TRUE(session.io().connect(request("127.0.0.1", freePort(), NetConnectionIO::kRtmps)));
    ASSERT_TRUE(awaitFailure());
    const std::vector<TransportAttempt> tried = attemptList();
    // Stops the test on a wrong count, because the lines below read the first element.
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_EQ(tried[0].kind, NetConnectionIO::kRtmps);
    EXPECT_FALSE(tried[0].tls);
    EXPECT_FALSE(session.io().tlsInUse());
}

TEST_F(ConnectFixture, NativeTlsFailuresRaiseTheirCertificateStatus)
{
    TestCertificates address("IP:127.0.0.1");
    TestCertificates otherName("DNS:other.example");
    TestCertificates expired("IP:127.0.0.1", -1);
    ASSERT_TRUE(address.made() && otherName.made() && expired.made());
    struct Case {
        const char* name;
        TestCertificates* served;
        TestCertificates* trusted;
        const char* status; // none: the stream opened
    };
    // Each failing row breaks one check and satisfies the others. The wrong name is signed by a
    // trusted authority, the unknown authority has signed the right address, and the expired
    // certificate has both the right address and a trusted authority.
    const Case cases[] = {
        { "trusted", &address, &address, nullptr },
        { "another name's certificate", &otherName, &otherName,
            "NetConnection.Connect.CertificatePrincipalMismatch" },
        { "an unknown authority", &address, &otherName, "NetConnection.Connect.CertificateUntrustedSigner" },
        { "expired", &expired, &expired, "NetConnection.Connect.CertificateExpired" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TlsPeer peer(TLS_ECHO_PEER_PATH, c.served->certificate(), c.served->key());
        // The trusted authority is a setting of the process and not of a connection, so it has to
        // be in place before connect() and is replaced in each round.
        SocketStreamPair::setTrustedCertificates(c.trusted->authority());
        NetConnection connection(steadyMilliseconds, nullptr);
        ConnectRequest r = request("127.0.0.1", peer.port(), NetConnectionIO::kRtmps);
        // CONNECT asks for native TLS first (there is no proxy here).
        r.proxyType = NetConnectionIO::kConnectProxyType;
        ASSERT_TRUE(connection.io().connect(r));
        if (!c.status) {
            ASSERT_TRUE(waitFor([&] { return connection.io().tlsInUse(); }));
        } else {
            // With this proxy type the order goes on to native TLS through a proxy after the
            // direct attempt. Waiting for idle lets that second attempt end too, so the comparison
            // below also shows that it adds no status of its own.
            ASSERT_TRUE(waitFor([&] { return connection.io().isClosing() && connection.io().isIdle(); }));
            EXPECT_FALSE(connection.io().tlsInUse());
            EXPECT_EQ(connection.takeStatusCodes(), std::vector<std::string> { c.status });
        }
        connection.io().close(1);
    }
    SocketStreamPair::setTrustedCertificates(std::string());
}

TEST_F(ConnectFixture, NativeTlsThatNeverOpensRaisesTheHandshakeFailureOrNothing)
{
    TestCertificates address("IP:127.0.0.1");
    ASSERT_TRUE(address.made());
    SocketStreamPair::setTrustedCertificates(address.authority());
    // A peer that takes the connection and never answers the handshake
    // meets the opening time limit; no peer at all is a refusal, which is
    // no TLS failure.
    SocketStreamPair::setOpeningTimeLimit(500);
    // The peer gets a valid certificate and its authority is trusted, so the missing handshake is
    // the only thing that can go wrong.
    TlsPeer mute(TLS_ECHO_PEER_PATH, address.certificate(), address.key(), { "--mute" });
    ASSERT_NE(mute.port(), 0);
    struct Case {
        const char* name;
        uint16_t port;
        std::vector<std::string> statuses;
    };
    // The second row expects an empty list: a refused connection must close without any status, in
    // contrast to the handshake that runs into the time limit.
    const Case cases[] = {
        { "a peer that never answers", mute.port(), { "NetConnection.Connect.SSLHandshakeFailed" } },
        { "nothing listening", freePort(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection(steadyMilliseconds, nullptr);
        ConnectRequest r = request("127.0.0.1", c.port, NetConnectionIO::kRtmps);
        r.proxyType = NetConnectionIO::kConnectProxyType;
        ASSERT_TRUE(connection.io().connect(r));
        ASSERT_TRUE(waitFor([&] { return connection.io().isClosing() && connection.io().isIdle(); }));
        EXPECT_FALSE(connection.io().tlsInUse());
        EXPECT_EQ(connection.takeStatusCodes(), c.statuses);
        connection.io().close(1);
    }
    // The limit is shared by the process, so the short value must not stay behind for later tests,
    // whose handshakes may need longer.
    SocketStreamPair::setOpeningTimeLimit(SocketStreamPair::kDefaultOpeningTimeLimitMs);
    SocketStreamPair::setTrustedCertificates(std::string());
}

TEST_F(ConnectFixture, ATlsStreamWhosePeerPausesTakesEveryByteOnceItReads)
{
    TestCertificates address("IP:127.0.0.1");
    ASSERT_TRUE(address.made());
    SocketStreamPair::setTrustedCertificates(address.authority());
    TlsPeer peer(TLS_ECHO_PEER_PATH, address.certificate(), address.key(), { "--sink-after", "1000" });
    ASSERT_NE(peer.port(), 0);
    NetConnection connection(steadyMilliseconds, nullptr);
    ConnectRequest r = request("127.0.0.1", peer.port(), NetConnectionIO::kRtmps);
    r.proxyType = NetConnectionIO::kConnectProxyType;
    ASSERT_TRUE(connection.io().connect(r));
    ASSERT_TRUE(waitFor([&] { return connection.io().tlsInUse(); }));
    // Far more than the socket buffers of both ends hold: the peer's pause
    // fills them, and a full buffer is no failure.
    const std::vector<uint8_t> block(1 << 20, 0x5a);
    // 32 MiB, or 33554432 bytes, which is 32 blocks of 1 MiB.
    const uint64_t total = uint64_t(32) << 20;
    uint64_t sent = 0;
    // Starts at 1 just to let the loop begin. An answer of zero or less ends it and is kept for
    // the message below.
    int64_t last = 1;
    while (sent < total && last > 0) {
        last = connection.io().writeTransport(block.data(), uint32_t(block.size()));
        // Only positive answers are added; a negative one cast to unsigned would turn the sum into
        // a huge number and hide the failure.
        if (last > 0)
            sent += uint64_t(last);
    }
    EXPECT_EQ(sent, total) << "the last write answered " << last;
    // A writer that took the full buffer for an error would have closed the connection by now.
    EXPECT_FALSE(connection.io().isClosing());
    connection.io().close(1);
    SocketStreamPair::setTrustedCertificates(std::string());
}

TEST_F(ConnectFixture, ConnectOnlyWithoutASystemProxyMakesNoDirectAttempt)
{
    PeerProcess peer("");
    ConnectRequest r = request("127.0.0.1", peer.port());
    r.proxyType = NetConnectionIO::kConnectOnly;
    ASSERT_TRUE(session.io().connect(r));
    ASSERT_TRUE(awaitFailure());
    // The attempt is still reported, marked as going through the proxy, although testProxy has
    // none to offer. The peer's log is checked as well, since the list alone would not show a
    // connection made directly to the host.
    EXPECT_EQ(attemptList(), (std::vector<TransportAttempt> { { 1, peer.port(), false, true } }));
    EXPECT_EQ(peer.find("handshake"), -1);
}

TEST_F(ConnectFixture, ConnectLineAndRepliesOfTheProxy)
{
    struct Case {
        const char* name;
        int32_t version;
        const char* reply;
        bool connects;
        std::vector<std::string> statuses;
    };
    // The doubled backslashes leave the two characters \r and \n as text in the argument, and the
    // peer's log writes line ends in the same form. The rows tell 401, which raises a status, from
    // 407 and from a reply cut off inside its status code, which raise none.
    const std::vector<Case> cases {
        { "version 17", 17, "HTTP/1.1 200 Connection established\\r\\n\\r\\n", true, {} },
        { "version 16", 16, "HTTP/1.1 200 Connection established\\r\\n\\r\\n", true, {} },
        { "401", 17, "HTTP/1.1 401 Unauthorized\\r\\n\\r\\n", false,
            { "NetConnection.Connect.ProxyAuthFailed" } },
        { "407", 17, "HTTP/1.1 407 Proxy Authentication Required\\r\\n\\r\\n", false, {} },
        { "short", 17, "HTTP/1.1 20", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetConnection connection(steadyMilliseconds, nullptr);
        // No discovery takes place here, so there is no flagged command to prepare; the plain one,
        // transaction 1, is what the peer has to see after a 200.
        connection.io().setPreparedConnectCommands(nullptr, commandMessage("connect", 1));
        PeerProcess proxy("", { "--proxy-reply", c.reply });
        g_proxyPort.store(proxy.port());
        ConnectRequest r = request("media.example", 1935);
        // CONNECTOnly leaves a single attempt, so the status codes below come from this one reply
        // and not from a later fallback.
        r.proxyType = NetConnectionIO::kConnectOnly;
        r.movieVersion = c.version;
        ASSERT_TRUE(connection.io().connect(r));
        ASSERT_TRUE(proxy.waitForLine("proxy "));
        // find() answers -1 when no line matches. The wait above has already made sure that one
        // does, which is what makes the cast to an index valid.
        const std::string line = proxy.logLines()[size_t(proxy.find("proxy "))];
        // Movies below version 17 get a space between the protocol version and the line end, newer
        // ones do not. Versions 16 and 17 sit on both sides of that limit.
        EXPECT_EQ(line,
            c.version >= 17 ? "proxy CONNECT media.example:1935 HTTP/1.1\\r\\n\\r\\n"
                            : "proxy CONNECT media.example:1935 HTTP/1.1 \\r\\n\\r\\n");
        if (c.connects) {
            // The process that answered the CONNECT goes on to speak as the media server on the
            // same connection, so its own log shows the command that came through the tunnel.
            ASSERT_TRUE(proxy.waitForLine("command connect 1"));
            EXPECT_EQ(connection.io().transportMode(), NetConnectionIO::kConnectProxy);
        } else {
            ASSERT_TRUE(waitFor([&] { return connection.io().isClosing(); }));
            EXPECT_EQ(connection.takeStatusCodes(), c.statuses);
        }
        connection.io().close(1);
    }
}

TEST_F(ConnectFixture, RefusedProxyIsFollowedByTheNextAttempt)
{
    PeerProcess proxy("", { "--proxy-reply", "HTTP/1.1 401 Unauthorized\\r\\n\\r\\n" });
    g_proxyPort.store(proxy.port());
    // Nobody listens on this port, so the direct tunnel that follows the refused proxy fails as
    // well and the whole order becomes visible.
    const uint16_t port = freePort();
    ConnectRequest r = request("127.0.0.1", port, NetConnectionIO::kRtmpt);
    r.proxyType = NetConnectionIO::kConnectProxyType;
    ASSERT_TRUE(session.io().connect(r));
    ASSERT_TRUE(awaitFailure());
    // For rtmpt the way through the proxy carries plain RTMP (kind 1), while the direct way is the
    // HTTP tunnel (kind 3).
    EXPECT_EQ(attemptList(),
        (std::vector<TransportAttempt> { { 1, port, false, true }, { 3, port, false, false } }));
    // The proxy's status is kept although another attempt follows it, and the refused direct
    // attempt adds none.
    EXPECT_EQ(
        session.takeStatusCodes(), std::vector<std::string> { "NetConnection.Connect.ProxyAuthFailed" });
}

TEST_F(ConnectFixture, ConnectThroughTinyproxyReachesThePeer)
{
    if (!std::filesystem::exists(mediaserver_peer::kTinyproxyPath))
        GTEST_SKIP() << "tinyproxy is not installed (scripts/setup.sh)";
    mediaserver_peer::Tinyproxy proxy;
    ASSERT_TRUE(proxy.ready());
    PeerProcess peer("");
    g_proxyPort.store(proxy.port());
    ConnectRequest r = request("127.0.0.1", peer.port());
    // Rules out a direct connection, so an answer from the peer proves that the proxy carried it.
    r.proxyType = NetConnectionIO::kConnectOnly;
    ASSERT_TRUE(session.io().connect(r));
    ASSERT_TRUE(awaitAnswer());
    EXPECT_EQ(session.io().transportMode(), NetConnectionIO::kConnectProxy);
    EXPECT_TRUE(peer.waitForLine("command connect 1"));
    // The proxy's own log names the tunnel it made.
    EXPECT_TRUE(waitFor([&] {
        return proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(peer.port())) != std::string::npos;
    })) << proxy.log();
    session.io().close(1);
}

TEST_F(ConnectFixture, NoDiscoveryForTheLocalMachineOrWithoutAZone)
{
    PeerProcess responder("", { "--reply", "tag=vxpadresp;proxyinfo=127.0.0.1:1" }, VXPAD_RESPONDER_PATH);
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    struct Case {
        const char* host;
        int32_t zone;
    };
    // The first row takes a host that discovery does accept, as the tests below show, and gives it
    // no zone (-1). The other four have a valid zone and name the local machine, so each row has
    // one reason to skip discovery.
    for (const Case& c : { Case { "::ffff:127.0.0.1", -1 }, Case { "localhost", 1 }, Case { "LocalHost", 1 },
             Case { "127.0.0.1", 1 }, Case { "::1", 1 } }) {
        SCOPED_TRACE(c.host);
        NetConnection connection(steadyMilliseconds, nullptr);
        ConnectRequest r = request(c.host, freePort());
        r.vxpadPort = responder.port();
        r.vxpadZone = c.zone;
        ASSERT_TRUE(connection.io().connect(r));
        ASSERT_TRUE(waitFor([&] { return connection.io().isClosing() && connection.io().isIdle(); }));
    }
    // Checked after all connections are idle; -1 means that the responder logged no request from
    // any of them.
    EXPECT_EQ(responder.find("request"), -1);
}

TEST_F(ConnectFixture, DiscoveredProxyCarriesTheFlaggedConnect)
{
    PeerProcess peer("");
    PeerProcess responder("",
        { "--reply", "tag=vxpadresp;proxyinfo=127.0.0.1:" + std::to_string(peer.port()) + ";region=north" },
        VXPAD_RESPONDER_PATH);
    // Sends the discovery request to the responder on this machine, which the tests could not
    // otherwise count on reaching.
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    // Not this machine by its text, though it reaches it.
    ConnectRequest r = request("::ffff:127.0.0.1", freePort());
    r.vxpadPort = responder.port();
    // The zone and the URI below come back in the responder's log line, which shows that both
    // travel from the request into the discovery message.
    r.vxpadZone = 3;
    r.uri = "rtmp://media/app";
    ASSERT_TRUE(session.io().connect(r));
    ASSERT_TRUE(awaitAnswer());
    EXPECT_TRUE(responder.waitForLine("request zone=3 uri=rtmp://media/app op=1 type=8"));
    // Stops here when no proxy was kept, because the next line dereferences it.
    ASSERT_TRUE(session.io().discoveredProxy());
    // The pair "region=north" is no field the record knows, so it ends up as the first of its
    // extra pairs.
    EXPECT_EQ(session.io().discoveredProxy()->extras.at(0).second, "north");
    // The flagged command (transaction 7 here) went.
    EXPECT_TRUE(peer.waitForLine("command connect 7"));
    session.io().close(1);
}

TEST_F(ConnectFixture, DiscoveryOnlyWithoutAProxyMakesNoAttempt)
{
    // Without a --reply the responder takes the request and sends nothing, so discovery ends with
    // no record.
    PeerProcess responder("", {}, VXPAD_RESPONDER_PATH);
    VxpadDiscovery::setDestinationOverride("127.0.0.1");
    ConnectRequest r = request("::ffff:127.0.0.1", freePort());
    r.vxpadPort = responder.port();
    r.vxpadZone = 1;
    // Takes away the fallback to the URL's own host, which the next test shows is otherwise used.
    r.vxpadOnly = true;
    ASSERT_TRUE(session.io().connect(r));
    ASSERT_TRUE(awaitFailure());
    // Shows that the request did arrive. An empty list of attempts alone would look the same if
    // discovery had not run at all.
    EXPECT_TRUE(responder.waitForLine("sent 0"));
    EXPECT_TRUE(attemptList().empty());
}

TEST_F(ConnectFixture, UnusableDiscoveredProxyFallsBackToTheUrlsHost)
{
    // Two ways for a proxy to be useless: an address with a port where nobody listens, and an
    // address that names no port.
    for (const std::string& info : { "127.0.0.1:" + std::to_string(freePort()), std::string("127.0.0.1") }) {
        SCOPED_TRACE(info);
        NetConnection connection(steadyMilliseconds, nullptr);
        connection.io().setPreparedConnectCommands(
            commandMessage("connect", 7), commandMessage("connect", 1));
        // A new peer for each round starts with an empty log, so the command waited for below
        // cannot be left over from the round before.
        PeerProcess peer("");
        PeerProcess responder("", { "--reply", "tag=vxpadresp;proxyinfo=" + info }, VXPAD_RESPONDER_PATH);
        VxpadDiscovery::setDestinationOverride("127.0.0.1");
        ConnectRequest r = request("::ffff:127.0.0.1", peer.port());
        r.vxpadPort = responder.port();
        r.vxpadZone = 1;
        ASSERT_TRUE(connection.io().connect(r));
        EXPECT_TRUE(responder.waitForLine("sent 1"));
        // The direct connection carries the plain command, transaction 1; the flagged one,
        // transaction 7, is meant for a discovered proxy.
        EXPECT_TRUE(peer.waitForLine("command connect 1"));
        // A proxy that could not be used must not stay recorded as the discovered one once the
        // URL's host has taken over.
        EXPECT_FALSE(connection.io().discoveredProxy());
        connection.io().close(1);
    }
}

} // namespace
