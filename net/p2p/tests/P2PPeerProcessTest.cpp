// net/p2p/tests/P2PPeerProcessTest.cpp: real processes on 127.0.0.1: the
// p2p-peer server as the rendezvous, met by a p2p-peer client (also over a
// lossy link) and by an instance in this process; the logs show the four
// handshake chunks in order, then the session open. Then 10 MB of messages
// from this process to the server over lossy links both ways, which the
// server's log shows delivered whole and in order.
#include "net/p2p/tests/P2PPeerProcess.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/tests/P2PCoreFixture.h"
#include "tools/p2p-peer/P2PPeerHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs handshakes and a bulk transfer against a p2p-peer server in a process of its own and judges
// them mainly by the server's log. A test starts a PeerProcess, takes its port, meets it from a
// second process or from a P2PPeerHost that the test turns itself, then stops the server and reads
// its log. The order matters: the port is known once the constructor has read the port file, and a
// log is complete once stop() has reaped its process.
extern char** environ;

namespace p2p {
namespace {

class P2PPeerProcessTest : public P2PFixture { };

TEST_F(P2PPeerProcessTest, ClientsMeetTheServerOverCleanAndLossyLinks)
{
    struct Case {
        const char* name;
        std::vector<std::string> server;
        std::vector<std::string> client;
    };
    const Case cases[] = {
        { "clean", {}, {} },
        { "lossy client", {}, { "--lossy", "7" } },
        { "lossy both", { "--lossy", "3" }, { "--lossy", "11" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerProcess server(c.server);
        // The constructor polls for the port file up to 2000 times, 5 ms apart, so about 10 s. The
        // port is still 0 here if the spawn failed or no port was written.
        ASSERT_GT(server.port(), 0);
        std::vector<std::string> args = { "--connect", std::to_string(server.port()), "--seconds", "30" };
        args.insert(args.end(), c.client.begin(), c.client.end());
        PeerProcess client(args);
        // Sends no signal: waitpid blocks until the client exits by itself. A client killed by a
        // signal gives -1, so expecting 0 also rules out a crash.
        EXPECT_EQ(client.stop(false), 0);
        // The server may still have the client's last datagrams to read and log; a SIGTERM sent at
        // once could cut those lines off.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.stop();
        const std::vector<std::string> clientLog = client.log();
        const std::vector<std::string> serverLog = server.log();
        // Entries match as prefixes with other lines allowed between, so a chunk logged twice
        // after a loss does no harm.
        EXPECT_TRUE(inOrder(clientLog,
            { "send initiator hello", "recv responder hello", "send initiator keying",
                "recv responder keying", "session open initiator" }))
            << joined(clientLog);
        EXPECT_TRUE(inOrder(serverLog,
            { "recv initiator hello", "send responder hello", "recv initiator keying",
                "send responder keying", "session open responder 127.0.0.1:" }))
            << joined(serverLog);
    }
}

TEST_F(P2PPeerProcessTest, AnInstanceInThisProcessMeetsTheServer)
{
    PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    {
        P2PPeerHost host(0, nullptr);
        ASSERT_TRUE(host.bind(0));
        P2PInstance& instance = host.instance();
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(server.port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&to) };
        const std::vector<uint8_t> discriminator = P2PPeerHost::serverDiscriminator();
        P2PSendFlow* flow = instance.openFlowToEpd(
            list, 1, 0, discriminator.data(), uint32_t(discriminator.size()), nullptr, 0, 1, nullptr);
        ASSERT_NE(flow, nullptr);
        // The flow may have no session yet, so the pointer is tested before isOpen(). The cap of
        // 20 keeps a distant timer from stretching a turn, and 1000 turns bound the wait.
        for (int i = 0; i < 1000 && !(flow->session() && flow->session()->isOpen()); ++i)
            host.turn(int(std::min(instance.setTimerNotifications(false), 20u)));
        ASSERT_TRUE(flow->session() && flow->session()->isOpen());
        EXPECT_EQ(host.openSessions(), 1u);
        // Closing aborts the session; the server hears the acknowledgement.
        flow->close();
        instance.close();
        // The instance needs further turns after close() to finish; the test keeps its reference
        // to the flow until that is over.
        for (int i = 0; i < 100 && !host.closed(); ++i)
            host.turn(10);
        EXPECT_TRUE(host.closed());
        flow->release();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.stop();
    const std::vector<std::string> serverLog = server.log();
    EXPECT_TRUE(inOrder(serverLog,
        { "recv initiator hello", "send responder hello", "recv initiator keying", "send responder keying",
            "session open responder", "recv close acknowledgement", "sessions open 0" }))
        << joined(serverLog);
}

TEST_F(P2PPeerProcessTest, TenMegabytesCrossLossyLinksWholeAndInOrder)
{
    PeerProcess server({ "--lossy", "5", "--loss", "5" });
    ASSERT_GT(server.port(), 0);
    std::vector<std::string> expected;
    {
        P2PPeerHost host(0, nullptr);
        ASSERT_TRUE(host.bind(0));
        host.setLossy(9, 5);
        P2PInstance& instance = host.instance();
        instance.setGiveUpTime(45000);
        sockaddr_in to = p2pLoopback(uint16_t(server.port()));
        const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&to) };
        const std::vector<uint8_t> discriminator = P2PPeerHost::serverDiscriminator();
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, 3);
        P2PSendFlow* flow = instance.openFlowToEpd(
            list, 1, 0, discriminator.data(), uint32_t(discriminator.size()), metadata, 1 << 18, 1, nullptr);
        metadata->release();
        ASSERT_NE(flow, nullptr);
        P2PMinStdRandom random;
        random.setSeed(21);
        std::vector<uint8_t> bytes;
        uint64_t written = 0;
        const auto start = std::chrono::steady_clock::now();
        // A limit on real time, so that a stalled transfer ends the loop and fails below instead
        // of hanging.
        const auto late
            = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(300); };
        // Goes on after the last write until the queue is empty, since lost fragments may still
        // have to be sent again.
        while (!late() && (written < 10000000 || flow->queuedFragments())) {
            // Fills the queue until the flow refuses more. The last write starts at 9999999 bytes
            // or less and adds at most 4000, so the total ends between 10000000 and 10003999.
            while (written < 10000000 && flow->canSend()) {
                bytes.resize(1 + random.next() % 4000);
                for (uint8_t& b : bytes)
                    b = uint8_t(random.next());
                ASSERT_EQ(flow->write(bytes.data(), uint32_t(bytes.size())), 1);
                written += bytes.size();
                char line[64];
                // Same form as the tail of the server's message lines: the size, then the hash as
                // eight hex digits, as in "2500 0012ab34".
                snprintf(line, sizeof line, "%zu %08x", bytes.size(),
                    P2PPeerDelegate::hash(bytes.data(), uint32_t(bytes.size())));
                expected.push_back(line);
            }
            host.turn(int(std::min(instance.setTimerNotifications(false), 2u)));
        }
        EXPECT_FALSE(late());
        EXPECT_TRUE(flow->session() && flow->session()->isOpen());
        flow->close();
        // Lets the flow finish its own close before the instance closes, because the test expects
        // the server to log the flow's end.
        for (int i = 0; i < 200 && !(flow->flags() & P2PSendFlow::kClosedWaiting); ++i)
            host.turn(5);
        instance.close();
        for (int i = 0; i < 100 && !host.closed(); ++i)
            host.turn(10);
        flow->release();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.stop();
    std::vector<std::string> delivered;
    bool ended = false;
    for (const std::string& line : server.log()) {
        // Drops the word and the field after it: in "message 4 2500 0012ab34" the search from
        // index 8 finds the space at 9, which leaves "2500 0012ab34". A line without that space is
        // kept whole, as npos + 1 is 0, and fails the comparison.
        if (line.rfind("message ", 0) == 0)
            delivered.push_back(line.substr(line.find(' ', 8) + 1));
        ended = ended || line == "flow ended";
    }
    EXPECT_EQ(delivered.size(), expected.size());
    // Compares order as well as content, but a failure prints no lines; the size check above tells
    // a missing message from a changed one.
    EXPECT_TRUE(delivered == expected);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace p2p
