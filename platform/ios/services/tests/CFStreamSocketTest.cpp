// platform/ios/services/tests/CFStreamSocketTest.cpp: the stream socket
// against a TLS server of the test on 127.0.0.1 whose certificates the
// openssl command made: data goes both ways; an untrusted chain, a wrong
// host and a TLS 1.1 peer fail; reads wait for the connection to open and
// answer 0 when nothing came; a plain connection works the same; a peer
// that never answers the handshake fails at the opening time limit, or as
// soon as the socket is closed.
#include "platform/ios/services/CFStreamSocket.h"
#include "platform/ios/services/SocketStreamPair.h"
#include "platform/ios/services/tests/TestCertificates.h"
#include "platform/ios/services/tests/TlsTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// A TCP socket bound to a free port of 127.0.0.1, listening or not; -1
// when the system refused.
int loopbackSocket(bool listening, uint16_t& port)
{
    const int made = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (listening && ::listen(made, 1) != 0)
        || ::getsockname(made, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(made);
        return -1;
    }
    port = ntohs(address.sin_port);
    return made;
}

class CFStreamSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certificates = new TestCertificates("IP:127.0.0.1"); }
    static void TearDownTestSuite()
    {
        CFStreamSocket::setTrustedCertificates(std::string());
        delete s_certificates;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_certificates->made());
        CFStreamSocket::setTrustedCertificates(s_certificates->authority());
    }

    // Reads until count bytes came or the socket answers -1.
    static std::string readSome(CFStreamSocket& socket, size_t count)
    {
        std::string got;
        uint8_t buffer[4096];
        for (int looks = 0; got.size() < count && looks < 500; ++looks) {
            const long read = socket.read(buffer, sizeof buffer);
            if (read < 0)
                break;
            got.append(reinterpret_cast<const char*>(buffer), size_t(read));
        }
        return got;
    }
    static bool writeAll(CFStreamSocket& socket, const std::string& text)
    {
        size_t sent = 0;
        for (int looks = 0; sent < text.size() && looks < 500; ++looks) {
            const long wrote
                = socket.write(reinterpret_cast<const uint8_t*>(text.data()) + sent, text.size() - sent);
            if (wrote < 0)
                return false;
            sent += size_t(wrote);
            if (wrote == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return sent == text.size();
    }

    static TestCertificates* s_certificates;
};

TestCertificates* CFStreamSocketTest::s_certificates = nullptr;

TEST_F(CFStreamSocketTest, DataGoesBothWaysOverTls)
{
    TlsTestServer server(s_certificates->certificate(), s_certificates->key());
    ASSERT_TRUE(server.ready());
    CFStreamSocket socket;
    EXPECT_EQ(socket.connectSecure("127.0.0.1", server.port()), CFStreamSocket::kSecureConnecting);
    // The first read comes while the handshake is under way: it waits for
    // the connection instead of failing, and nothing has been sent yet.
    uint8_t buffer[64];
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0);
    ASSERT_TRUE(writeAll(socket, "ping across\n"));
    EXPECT_EQ(readSome(socket, 12), "ping across\n");
    EXPECT_EQ(server.handshakes(), 1);
    std::string large(300000, 'x');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    // Writing and reading in turn: neither side's buffers fill.
    std::string echoed;
    size_t sent = 0;
    uint8_t chunk[16384];
    for (int looks = 0; echoed.size() < large.size() && looks < 20000; ++looks) {
        if (sent < large.size()) {
            const long wrote = socket.write(reinterpret_cast<const uint8_t*>(large.data()) + sent,
                std::min<size_t>(large.size() - sent, 16384));
            ASSERT_GE(wrote, 0);
            sent += size_t(wrote);
        }
        const long read = socket.read(chunk, sizeof chunk);
        ASSERT_GE(read, 0);
        echoed.append(reinterpret_cast<const char*>(chunk), size_t(read));
    }
    EXPECT_TRUE(echoed == large) << "echoed " << echoed.size() << " of " << large.size();
    EXPECT_TRUE(socket.close());
    EXPECT_TRUE(socket.close()) << "a second close is quiet";
    EXPECT_EQ(socket.read(buffer, sizeof buffer), -1) << "no streams after close";
    EXPECT_EQ(socket.write(buffer, 1), -1);
}

TEST_F(CFStreamSocketTest, ChecksFailTheConnection)
{
    struct Case {
        const char* what;
        const char* host;
        bool trusted;
        int maxVersion;
    };
    const Case cases[] = {
        { "a chain of an authority nobody trusts", "127.0.0.1", false, 0 },
        { "a certificate for another host", "localhost", true, 0 },
        { "a peer of TLS 1.1", "127.0.0.1", true, TLS1_1_VERSION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFStreamSocket::setTrustedCertificates(
            c.trusted ? s_certificates->authority() : "/nonexistent/ca.pem");
        TlsTestServer server(s_certificates->certificate(), s_certificates->key(), c.maxVersion);
        ASSERT_TRUE(server.ready());
        CFStreamSocket socket;
        EXPECT_EQ(socket.connectSecure(c.host, server.port()), CFStreamSocket::kSecureConnecting)
            << "the streams open; the handshake fails later";
        uint8_t buffer[16];
        EXPECT_EQ(socket.read(buffer, sizeof buffer), -1);
        EXPECT_EQ(socket.write(buffer, 1), -1);
        EXPECT_EQ(server.handshakes(), 0);
    }
}

TEST_F(CFStreamSocketTest, TellsItsOpeningStateAndWhyItFailed)
{
    CFStreamSocket socket;
    EXPECT_EQ(socket.status(), SocketStreamPair::kNotOpen);
    EXPECT_EQ(socket.waitWhileOpening(1000), SocketStreamPair::kNotOpen) << "no streams: no wait";
    EXPECT_EQ(socket.error(), "");
    TlsTestServer server(s_certificates->certificate(), s_certificates->key());
    ASSERT_TRUE(server.ready());
    uint16_t refusing = 0;
    const int spare = loopbackSocket(false, refusing);
    ASSERT_GE(spare, 0);
    TestCertificates stranger("DNS:other.example");
    ASSERT_TRUE(stranger.made());
    struct Case {
        const char* what;
        uint16_t port;
        bool trusted; // else only the stranger's authority is
        int status;
        const char* why; // a part of the error text; none when open
    };
    const Case cases[] = {
        { "a trusted peer", server.port(), true, SocketStreamPair::kOpen, nullptr },
        { "an authority nobody trusts", server.port(), false, SocketStreamPair::kError, "issuer" },
        { "nothing listening", refusing, true, SocketStreamPair::kError, "connection refused" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFStreamSocket::setTrustedCertificates(
            c.trusted ? s_certificates->authority() : stranger.authority());
        ASSERT_EQ(socket.connectSecure("127.0.0.1", c.port), CFStreamSocket::kSecureConnecting);
        EXPECT_EQ(socket.waitWhileOpening(SocketStreamPair::kDefaultOpeningTimeLimitMs), c.status);
        EXPECT_EQ(socket.status(), c.status);
        if (c.why) {
            EXPECT_NE(socket.error().find(c.why), std::string::npos) << socket.error();
        } else {
            EXPECT_EQ(socket.error(), "");
            // What the peer sent after its handshake is read before the
            // close, which would otherwise reset the connection under it.
            ASSERT_TRUE(writeAll(socket, "hi"));
            EXPECT_EQ(readSome(socket, 2), "hi");
        }
        socket.close();
        EXPECT_EQ(socket.status(), SocketStreamPair::kNotOpen);
        EXPECT_EQ(socket.error(), "") << "the reason goes with the streams";
    }
    ::close(spare);

    // A close from another thread ends a wait on a handshake that never
    // comes, well before the opening time limit.
    uint16_t silentPort = 0;
    const int silent = loopbackSocket(true, silentPort);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(socket.connectSecure("127.0.0.1", silentPort), CFStreamSocket::kSecureConnecting);
    std::thread closer([&socket] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        socket.close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(socket.waitWhileOpening(SocketStreamPair::kDefaultOpeningTimeLimitMs), SocketStreamPair::kOpen);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    closer.join();
    ::close(silent);
}

TEST_F(CFStreamSocketTest, StreamsThatCannotOpen)
{
    CFStreamSocket socket;
    uint8_t buffer[16];
    EXPECT_EQ(socket.read(buffer, sizeof buffer), -1) << "no streams yet";
    EXPECT_EQ(socket.write(buffer, 1), -1);
    EXPECT_TRUE(socket.close()) << "closing what never opened is quiet";
    for (const char* host : { "", "[::1" }) {
        SCOPED_TRACE(host);
        EXPECT_EQ(socket.connectSecure(host, 443), 0);
        EXPECT_FALSE(socket.connect(host, 443));
    }
    // Nothing listens on the port: the streams open, then fail, and the
    // read that waited for them says so.
    uint16_t port = 0;
    const int spare = loopbackSocket(false, port);
    ASSERT_GE(spare, 0);
    ASSERT_TRUE(socket.connect("127.0.0.1", port));
    EXPECT_EQ(socket.read(buffer, sizeof buffer), -1);
    ::close(spare);
}

TEST_F(CFStreamSocketTest, PlainConnectionReadsZeroUntilDataAndMinusOneAtTheEnd)
{
    uint16_t port = 0;
    const int listener = loopbackSocket(true, port);
    ASSERT_GE(listener, 0);
    CFStreamSocket socket;
    ASSERT_TRUE(socket.connect("127.0.0.1", port));
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    uint8_t buffer[16];
    EXPECT_EQ(socket.read(buffer, sizeof buffer), 0) << "nothing sent: 0, not a failure";
    ASSERT_EQ(::send(peer, "hi", 2, 0), 2);
    EXPECT_EQ(readSome(socket, 2), "hi");
    ::close(peer);
    // The peer went: once what it sent is read, the stream is at its end.
    long last = 0;
    for (int looks = 0; looks < 100 && last == 0; ++looks)
        last = socket.read(buffer, sizeof buffer);
    EXPECT_EQ(last, -1);
    ::close(listener);
}

TEST_F(CFStreamSocketTest, APeerThatNeverAnswersTheHandshake)
{
    // The kernel completes the connection; nobody accepts or speaks TLS.
    uint16_t port = 0;
    const int silent = loopbackSocket(true, port);
    ASSERT_GE(silent, 0);
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::steady_clock::now() - start;
    };
    {
        SocketStreamPair::setOpeningTimeLimit(300);
        CFStreamSocket socket;
        ASSERT_EQ(socket.connectSecure("127.0.0.1", port), CFStreamSocket::kSecureConnecting);
        const auto start = std::chrono::steady_clock::now();
        uint8_t buffer[16];
        EXPECT_EQ(socket.read(buffer, sizeof buffer), -1) << "the read that waited for the opening fails";
        EXPECT_LT(since(start), std::chrono::seconds(10));
        SocketStreamPair::setOpeningTimeLimit(SocketStreamPair::kDefaultOpeningTimeLimitMs);
    }
    {
        // Closed while the handshake waits, well before the limit.
        CFStreamSocket socket;
        ASSERT_EQ(socket.connectSecure("127.0.0.1", port), CFStreamSocket::kSecureConnecting);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(socket.close());
        EXPECT_LT(since(start), std::chrono::seconds(10));
    }
    ::close(silent);
}

TEST_F(CFStreamSocketTest, WritesAfterThePeerWentFailQuietly)
{
    // The server sends its payload and closes; writes after that meet a
    // connection the peer reset, which must be a failure, not a signal.
    TlsTestServer server(s_certificates->certificate(), s_certificates->key(), 0, "bye");
    ASSERT_TRUE(server.ready());
    CFStreamSocket socket;
    ASSERT_EQ(socket.connectSecure("127.0.0.1", server.port()), CFStreamSocket::kSecureConnecting);
    EXPECT_EQ(readSome(socket, 3), "bye");
    const uint8_t byte = 'x';
    long wrote = 0;
    for (int tries = 0; tries < 200 && wrote >= 0; ++tries) {
        wrote = socket.write(&byte, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(wrote, -1);
}

} // namespace
