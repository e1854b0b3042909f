// net/mediaserver/transport/tests/HttpTunnelTest.cpp
//
// The HTTP tunnel against the in-tree media-server peer's HTTP face, a
// process of its own on 127.0.0.1 that echoes the protocol bytes it is
// given (--http --raw-echo), and its reply texts on their own.
#include "net/mediaserver/transport/HttpTunnel.h"

#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using mediaserver_peer::PeerProcess;
using mediaserver_peer::waitFor;

// Milliseconds of a monotonic clock, handed to the tunnel as its time source, so a change of the
// wall clock during a test does not disturb its timing.
int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Stands in for the connection that owns the tunnel. It only counts requests for idle polls and
// sends none itself, so a test decides when an idle request goes out. The fields are atomic
// because the reader thread can call in while the test thread polls them.
class TestOwner final : public HttpTunnelOwner {
public:
    bool isTunnelOwnerClosing() const override { return closing.load(); }
    void requestIdlePoll() override { pollsAsked.fetch_add(1); }
    void signalSend() override { }
    std::atomic<bool> closing { false };
    std::atomic<int> pollsAsked { 0 };
};

// A tunnel with a reader thread collecting what comes back, as the
// connection's receive thread would.
class TunnelFixture : public ::testing::Test {
protected:
    // The result that ended the loop is stored before readerDone, so a test that sees readerDone
    // set can read the final lastRead.
    void startReader()
    {
        reader = std::thread([this] {
            uint8_t buffer[4096];
            for (;;) {
                const int64_t got = tunnel.read(buffer, sizeof buffer);
                if (got <= 0) {
                    lastRead.store(got);
                    break;
                }
                // Taken only after the read returned: a read that blocks while holding the lock
                // would stall receivedText().
                std::lock_guard<std::mutex> hold(lock);
                received.append(reinterpret_cast<const char*>(buffer), size_t(got));
            }
            readerDone.store(true);
        });
    }
    // The abort has to come before the join, or a reader blocked in a read might never end. A
    // second call does no harm: joinable() is false by then, which lets TearDown() repeat what a
    // test already did.
    void stopReader()
    {
        tunnel.setAbort();
        if (reader.joinable())
            reader.join();
    }
    std::string receivedText()
    {
        std::lock_guard<std::mutex> hold(lock);
        return received;
    }
    void TearDown() override
    {
        stopReader();
        tunnel.close();
    }

    TestOwner owner;
    // Declared after owner, which it refers to, so it is also destroyed before it.
    HttpTunnel tunnel { owner, steadyMs };
    std::thread reader;
    std::mutex lock;
    std::string received;
    // Starts at 1, a value the reader never stores: it records only the 0 or negative result that
    // ended its loop.
    std::atomic<int64_t> lastRead { 1 };
    std::atomic<bool> readerDone { false };
};

const uint8_t kBytes[3] = { 'a', 'b', 'c' };

TEST_F(TunnelFixture, SessionRequestsCarrySequenceNumbersFromZero)
{
    PeerProcess peer("", { "--http", "--raw-echo" });
    ASSERT_NE(peer.port(), 0);
    ASSERT_TRUE(tunnel.open("127.0.0.1", peer.port(), false));
    EXPECT_EQ(tunnel.sessionId(), "peer1");
    EXPECT_EQ(tunnel.pipelineLimit(), 1);
    startReader();
    ASSERT_EQ(tunnel.send("/send", kBytes, 3), 3);
    ASSERT_TRUE(waitFor([&] { return receivedText() == "abc"; }));
    // The reply read to its end, the reader asks for idle polls; an idle
    // poll goes out once no reply is current or waiting (on a loaded
    // machine the reader may still hold the last one when it asks).
    ASSERT_TRUE(waitFor([&] { return owner.pollsAsked.load() > 0; }));
    // Polling stops at the first success, so exactly one idle request reaches the peer's log.
    EXPECT_TRUE(waitFor([&] { return tunnel.sendIdle() == 1; }));
    stopReader();
    tunnel.close();
    EXPECT_FALSE(tunnel.isOpen());
    // The peer logs from its own process; the lines are compared only once the last expected one
    // has arrived.
    ASSERT_TRUE(peer.waitForLine("http /close/"));
    std::vector<std::string> requests;
    for (const std::string& line : peer.logLines())
        if (line.rfind("http ", 0) == 0)
            requests.push_back(line);
    // One counter runs across the kinds of request: the send takes 0, the idle poll 1 and the
    // close 2.
    EXPECT_EQ(requests,
        (std::vector<std::string> { "http /vcs/ident2", "http /open/1", "http /send/peer1/0",
            "http /idle/peer1/1", "http /close/peer1/2" }));
}

// The framing values are hexadecimal. 0x11 has bit 0 set and 8 in the seven bits above it, giving
// 8 * 32 = 256 ms; 0x01 leaves 0 there, so the interval is 0.
TEST_F(TunnelFixture, FramingByteSetsThePollIntervalOrFailsTheRead)
{
    struct Case {
        const char* framing;
        bool reads;
        int64_t pollMs;
    };
    for (const Case& c : { Case { "11", true, 256 }, Case { "01", true, 0 }, Case { "10", false, 0 } }) {
        SCOPED_TRACE(c.framing);
        PeerProcess peer("", { "--http", "--raw-echo", "--framing", c.framing });
        ASSERT_TRUE(tunnel.open("127.0.0.1", peer.port(), false));
        // The previous round left its end state here; without the reset, the wait for readerDone
        // would succeed at once. No reader runs at this point, so received needs no lock.
        lastRead.store(1);
        readerDone.store(false);
        received.clear();
        startReader();
        ASSERT_EQ(tunnel.send("/send", kBytes, 3), 3);
        if (c.reads) {
            ASSERT_TRUE(waitFor([&] { return receivedText() == "abc"; }));
            EXPECT_EQ(tunnel.pollIntervalMs(), c.pollMs);
        } else {
            // Bit 0 clear: the connection fails.
            ASSERT_TRUE(waitFor([&] { return readerDone.load(); }));
            EXPECT_EQ(lastRead.load(), -1);
            EXPECT_EQ(receivedText(), "");
        }
        stopReader();
        tunnel.close();
    }
}

TEST_F(TunnelFixture, OpenTakesAnIdentifierOfAtMost31Characters)
{
    struct Case {
        size_t length;
        bool opens;
    };
    for (const Case& c : { Case { 31, true }, Case { 32, false } }) {
        SCOPED_TRACE(c.length);
        PeerProcess peer("", { "--http", "--raw-echo", "--session-id", std::string(c.length, 's') });
        EXPECT_EQ(tunnel.open("127.0.0.1", peer.port(), false), c.opens);
        EXPECT_EQ(tunnel.isOpen(), c.opens);
        tunnel.close();
    }
}

// A server that announces 0 and one that announces nothing both leave the limit at 1. With a limit
// of 4, five sends return at once and the sixth blocks.
TEST_F(TunnelFixture, PipelinedRequestsWaitPastTheServersLimit)
{
    struct Case {
        std::vector<std::string> options;
        int32_t limit;
    };
    const std::vector<Case> cases { { { "--pipeline", "4" }, 4 }, { { "--pipeline", "0" }, 1 }, { {}, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::vector<std::string> options { "--http", "--raw-echo" };
        options.insert(options.end(), c.options.begin(), c.options.end());
        PeerProcess peer("", options);
        ASSERT_TRUE(tunnel.open("127.0.0.1", peer.port(), false));
        EXPECT_EQ(tunnel.pipelineLimit(), c.limit);
        // limit + 1 replies may wait unread; the next send waits for a read.
        for (int32_t i = 0; i <= c.limit; ++i)
            ASSERT_EQ(tunnel.send("/send", kBytes, 1), 1);
        std::atomic<bool> sent { false };
        // Runs on its own thread because this send is expected to block until the reader started
        // below takes a reply.
        std::thread next([&] { sent.store(tunnel.send("/send", kBytes, 1) == 1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Not an ASSERT: returning here would destroy a thread that is still joinable, which
        // terminates the process.
        EXPECT_FALSE(sent.load());
        received.clear();
        startReader();
        next.join();
        EXPECT_TRUE(sent.load());
        stopReader();
        tunnel.close();
    }
}

TEST_F(TunnelFixture, SecureTunnelSendsNoIdentificationRequest)
{
    PeerProcess peer("", { "--http", "--raw-echo" });
    // The peer speaks plain HTTP: the secure open fails at its handshake.
    EXPECT_FALSE(tunnel.open("127.0.0.1", peer.port(), true));
    ASSERT_TRUE(peer.waitForLine("http tls-hello"));
    // Absence means something only after the hello line was seen: on a plain tunnel the
    // identification request precedes the open.
    EXPECT_EQ(peer.find("http /vcs/ident2"), -1);
    EXPECT_EQ(peer.find("http /open/1"), -1);
}

TEST(HttpTunnelReplies, IdentificationAddressesAndPipelineHeaders)
{
    struct Address {
        const char* reply;
        const char* address;
    };
    // A null address marks a reply that must be refused, with the output string left untouched.
    // The last entry has nine groups, one more than an IPv6 address holds.
    for (const Address& c : { Address { "10.1.2.3\n", "10.1.2.3" }, Address { "::1", "::1" },
             Address { "peer.example\n", nullptr }, Address { "", nullptr },
             Address { "1111:2222:3333:4444:5555:6666:7777:8888:9", nullptr } }) {
        std::string address = "unchanged";
        EXPECT_EQ(HttpTunnel::identificationAddress(c.reply, address), c.address != nullptr) << c.reply;
        EXPECT_EQ(address, c.address ? c.address : "unchanged") << c.reply;
    }
    struct Header {
        const char* headers;
        int32_t limit;
    };
    // The name matches in any case, the space after the colon is optional and a bare newline ends
    // the line. A line without an end gives 0, as does 99999999999, which does not fit in 32 bits.
    for (const Header& c : { Header { "Content-Length: 5\r\nX-RTMPT-Max-Pipelined-Requests: 4\r\n", 4 },
             Header { "x-rtmpt-max-pipelined-requests:12\n", 12 },
             Header { "X-RTMPT-Max-Pipelined-Requests: 4", 0 }, Header { "Content-Type: a\r\n", 0 },
             Header { "X-RTMPT-Max-Pipelined-Requests: 99999999999\r\n", 0 } })
        EXPECT_EQ(HttpTunnel::pipelineLimitOf(c.headers), c.limit) << c.headers;
}

} // namespace
