// The media-server client end to end: the main program plays the
// media-server movie (HostNetConnection, tests/script/HostScript.decl),
// whose script reads the port of the in-tree media-server peer from a file
// beside it, connects a NetConnection, answers the server's call of its
// client method "total" and calls "echo" with a Responder. The peer, a
// process of its own on 127.0.0.1, logs the connect command's object and
// the client's "_result". Over the peer-to-peer transport the far end is
// p2p-peer's server mode, answering on the flows of its session. The
// remoting movie (HostRemoting) calls the
// in-tree HTTP gateway: both calls go in one POST, whose log the test reads.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "net/mediaserver/tests/WireText.h"
#include "net/mediaserver/transport/tests/TinyproxyProcess.h"
#include "net/p2p/tests/P2PPeerProcess.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/platform/ThreadList.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace linuxhost::mediaserverprogram {
namespace {

using mediaserver_wire::hexOf;

// The server's call "total" with transaction 5, in the legacy format.
std::string serverCall()
{
    std::string bytes = std::string("\x02\x00\x05", 3) + "total" + std::string(1, '\0');
    const double id = 5;
    uint64_t bits = 0;
    std::memcpy(&bits, &id, 8);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((bits >> shift) & 0xFF);
    return bytes + "\x05";
}

TEST(MediaServerProgramTest, AMovieConnectsCallsEchoAndAnswersTheServersCall)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-mediaserver-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    mediaserver_peer::PeerProcess peer(
        "expect-command connect\nanswer\nsend 20 0 " + hexOf(serverCall()) + "\n");
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_MEDIASERVER_MOVIE, dir + "/mediaserver.qmv");
    std::ofstream(dir + "/mediaserver-port.txt") << peer.port();
    // The movie ends the run once the echo is back.
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/mediaserver.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string peerLog;
    for (const std::string& line : peer.logLines())
        peerLog += line + "\n";
    for (const char* line : { "HostNetConnection status NetConnection.Connect.Success\n",
             "HostNetConnection total\n", "HostNetConnection echo cone\n" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output << peerLog;
    ASSERT_TRUE(peer.waitForLine("command _result 5"));
    const std::vector<std::string> lines = peer.logLines();
    const int connect = peer.find("command connect 1");
    ASSERT_GE(connect, 0);
    // The connect object names the application and the client.
    for (const char* member : { "app", "parlour", "tcUrl", "vexaVer", "IOS 32,0,0,100" })
        EXPECT_NE(lines[size_t(connect + 1)].find(hexOf(member)), std::string::npos) << member;
    // "_result", 5, null and the method's 7.
    const int answered = peer.find("command _result 5");
    EXPECT_EQ(lines[size_t(answered + 1)],
        "values 05" + hexOf(std::string("\x00\x40\x1c", 3) + std::string(6, '\0')));
    std::filesystem::remove_all(dir);
}

// The connection's receive thread is one of the player's threads to
// suspend: it joins the player's thread list once connected, the list's
// suspension holds it and its resumption lets it go on, so the server's call sent meanwhile is
// answered; it stays there while the connection is open (the session's
// end takes it out before the list goes).
TEST(MediaServerProgramTest, TheReceiveThreadIsOneOfThePlayersThreadsToSuspend)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-mediaserver-held-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    mediaserver_peer::PeerProcess peer(
        "expect-command connect\nanswer\nsend 20 0 " + hexOf(serverCall()) + "\n");
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_MEDIASERVER_MOVIE, dir + "/mediaserver.qmv");
    std::ofstream(dir + "/mediaserver-port.txt") << peer.port();
    tvmplus::installCompiledBlockTable(programBlocks());
    testing::internal::CaptureStderr();
    {
        HostSession session;
        ASSERT_TRUE(session.open((dir + "/mediaserver.qmv").c_str(), nullptr)) << session.error();
        ThreadList& threads = session.player()->safeThreads();
        const int32_t before = threads.count();
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (threads.count() == before && std::chrono::steady_clock::now() < give) {
            session.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(threads.count(), before + 1) << "the receive thread joined the list";
        // The player's pause and resume do this to the list (besides
        // stopping its timer, which the session's frames would not restart).
        threads.suspendAll();
        for (int frame = 0; frame < 20; ++frame) {
            session.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        threads.resumeAll();
        while (peer.find("command _result 5") < 0 && std::chrono::steady_clock::now() < give) {
            session.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(threads.count(), before + 1) << "the thread stays in the list while connected";
    }
    const std::string trace = testing::internal::GetCapturedStderr();
    tvmplus::installCompiledBlockTable(nullptr);
    EXPECT_NE(trace.find("HostNetConnection total\n"), std::string::npos) << trace;
    EXPECT_GE(peer.find("command _result 5"), 0) << "the server's call was answered";
    std::filesystem::remove_all(dir);
}

// Plays the media-server movie against peer at the URL (and proxy type)
// of the port file, with the environment words before the program; the
// run's output.
std::string playEcho(const mediaserver_peer::PeerProcess& peer, const std::string& portText,
    const std::string& environment, const char* name)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-" + name + "-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_MEDIASERVER_MOVIE, dir + "/mediaserver.qmv");
    std::ofstream(dir + "/mediaserver-port.txt") << portText;
    const std::string program = environment + VH_PARLOUR;
    const ProgramRun run
        = runProgramAt(program.c_str(), "--frames 100000 --png-every 0 " + dir + "/mediaserver.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    std::string peerLog;
    for (const std::string& line : peer.logLines())
        peerLog += line + "\n";
    for (const char* line :
        { "HostNetConnection status NetConnection.Connect.Success\n", "HostNetConnection echo cone\n" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output << peerLog;
    return run.output;
}

TEST(MediaServerProgramTest, AMovieReachesThePeerThroughAnHttpTunnel)
{
    // The peer answers only as HTTP on its port.
    mediaserver_peer::PeerProcess peer("expect-command connect\nanswer\n", { "--http" });
    ASSERT_NE(peer.port(), 0);
    const std::string output
        = playEcho(peer, "rtmpt://127.0.0.1:" + std::to_string(peer.port()) + "/parlour", "", "tunnel");
    EXPECT_NE(output.find("HostNetConnection proxy HTTP\n"), std::string::npos) << output;
    // Identification, open, then the session's numbered requests, each
    // number once from 0. The client posts them one after another, each on
    // a connection of its own while earlier replies are unread, so the peer
    // may take two of them in the other order: the numbers say the order.
    std::vector<std::string> requests;
    for (const std::string& line : peer.logLines())
        if (line.rfind("http ", 0) == 0)
            requests.push_back(line);
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], "http /vcs/ident2");
    EXPECT_EQ(requests[1], "http /open/1");
    std::vector<std::string> numbers, expected;
    for (size_t i = 2; i < requests.size(); ++i) {
        numbers.push_back(requests[i].substr(requests[i].rfind('/') + 1));
        expected.push_back(std::to_string(i - 2));
    }
    std::sort(numbers.begin(), numbers.end(),
        [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    EXPECT_EQ(numbers, expected) << ::testing::PrintToString(requests);
    EXPECT_GE(peer.find("command echo"), 0);
}

TEST(MediaServerProgramTest, AMovieReachesThePeerThroughTinyproxy)
{
    if (!std::filesystem::exists(mediaserver_peer::kTinyproxyPath))
        GTEST_SKIP() << "tinyproxy is not installed (scripts/setup.sh)";
    mediaserver_peer::Tinyproxy proxy;
    ASSERT_TRUE(proxy.ready());
    mediaserver_peer::PeerProcess peer("expect-command connect\nanswer\n");
    ASSERT_NE(peer.port(), 0);
    // The device's proxy setting names tinyproxy; CONNECTOnly goes nowhere
    // else.
    const std::string output
        = playEcho(peer, "rtmp://127.0.0.1:" + std::to_string(peer.port()) + "/parlour CONNECTOnly",
            "http_proxy=http://127.0.0.1:" + std::to_string(proxy.port()) + " ", "tinyproxy");
    EXPECT_NE(output.find("HostNetConnection proxy CONNECT\n"), std::string::npos) << output;
    EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(peer.port())), std::string::npos)
        << proxy.log();
}

// The movie's trace lines that start with "HostNetConnection ".
std::vector<std::string> movieLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const std::string& line : linesStarting(output, "HostNetConnection "))
        lines.push_back(line.substr(18));
    return lines;
}

TEST(MediaServerProgramTest, AMovieConnectsToAPeerToPeerServerAndAnApplicationRefuses)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-rtmfp-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_MEDIASERVER_MOVIE, dir + "/mediaserver.qmv");
    const auto play = [&](const std::string& app) {
        std::ofstream(dir + "/mediaserver-port.txt")
            << "rtmfp://127.0.0.1:" << server.port() << "/" << app << "\n";
        const ProgramRun run
            = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/mediaserver.qmv");
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    };
    // Accepted: the connect, the server's echo of "cone" (answered once
    // the session told the server its addresses) and the close.
    const std::string accepted = play("parlour");
    const std::vector<std::string> lines = movieLines(accepted);
    const std::vector<std::string> wanted
        = { "status NetConnection.Connect.Success", "echo cone", "status NetConnection.Connect.Closed" };
    std::vector<std::string> got;
    std::string ids;
    for (const std::string& line : lines) {
        if (line.rfind("status ", 0) == 0 || line.rfind("echo ", 0) == 0)
            got.push_back(line);
        if (line.rfind("ids ", 0) == 0)
            ids = line.substr(4);
    }
    EXPECT_EQ(got, wanted) << accepted;
    // The near id is this player's, the far id the server's own.
    const size_t blank = ids.find(' ');
    ASSERT_NE(blank, std::string::npos) << accepted;
    const std::string nearId = ids.substr(0, blank), farId = ids.substr(blank + 1);
    EXPECT_EQ(nearId.size(), 64u);
    EXPECT_NE(nearId, farId);
    // Refused by name: the server's rejection, then the failure when its
    // flow goes.
    const std::string refused = play("refused");
    got.clear();
    for (const std::string& line : movieLines(refused))
        if (line.rfind("status ", 0) == 0)
            got.push_back(line);
    EXPECT_EQ(got,
        (std::vector<std::string> {
            "status NetConnection.Connect.Rejected", "status NetConnection.Connect.Failed" }))
        << refused;
    server.stop();
    const std::vector<std::string> log = server.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "id " + farId);
    EXPECT_TRUE(p2p::inOrder(log, { "connect parlour", "peer info", "connect refused" }));
    EXPECT_TRUE(p2p::inOrder(log, { "call echo" }));
    // Only addresses another machine could reach.
    for (const std::string& line : log) {
        if (line.rfind("peer info", 0) == 0) {
            EXPECT_EQ(line.find("127.0.0.1"), std::string::npos) << line;
        }
    }
    std::filesystem::remove_all(dir);
}

// A stream published over the peer-to-peer transport: its commands and
// data go on flows of its own to p2p-peer's server, which logs each message
// once and calls the stream client's "pong" back on a flow of the stream.
TEST(MediaServerProgramTest, AMoviePublishesAStreamOverThePeerToPeerTransport)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-p2p-stream-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_P2P_STREAM_MOVIE, dir + "/p2p-stream.qmv");
    std::ofstream(dir + "/p2p-stream-url.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-stream.qmv");
    EXPECT_EQ(run.status, 0) << run.output;
    server.stop();
    std::vector<std::string> pongs, statuses;
    for (std::string line : linesStarting(run.output, "HostP2PStream ")) {
        line = line.substr(std::string("HostP2PStream ").size());
        if (line.rfind("pong ", 0) == 0)
            pongs.push_back(line);
        else
            statuses.push_back(line);
    }
    std::vector<std::string> wanted, logged;
    for (int n = 1; n <= 100; ++n) {
        wanted.push_back("pong " + std::to_string(n));
        logged.push_back("stream 1 data ping " + std::to_string(n));
    }
    EXPECT_EQ(pongs, wanted) << run.output;
    EXPECT_EQ(statuses,
        (std::vector<std::string> { "connection NetConnection.Connect.Success",
            "stream NetStream.Publish.Start", "connection NetConnection.Connect.Closed" }))
        << run.output;
    // Every message of the stream once, in order, after its publish.
    std::vector<std::string> streamLines;
    for (const std::string& line : server.log())
        if (line.rfind("stream 1 ", 0) == 0)
            streamLines.push_back(line);
    ASSERT_FALSE(streamLines.empty()) << p2p::joined(server.log());
    EXPECT_EQ(streamLines.front().rfind("stream 1 command publish pings", 0), 0u) << streamLines.front();
    EXPECT_EQ(std::vector<std::string>(streamLines.begin() + 1, streamLines.end()), logged)
        << p2p::joined(server.log());
    EXPECT_TRUE(p2p::inOrder(server.log(), { "connect parlour", "call createStream", "call echo" }));
    std::filesystem::remove_all(dir);
}

// A stream played directly from a peer: a p2p-peer that keeps a session
// with the server publishes; the movie's stream, made with that peer's id,
// opens its flow toward the peer at the server's address, the server passes
// the hello on, and the peer answers the play on a flow back with the
// stream's start and a hundred data messages, traced in order.
TEST(MediaServerProgramTest, AMoviePlaysAStreamDirectlyFromAPeerMetThroughTheServer)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-p2p-play-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    p2p::PeerProcess publisher({ "--server", std::to_string(server.port()), "--id-file", dir + "/peer.id" });
    ASSERT_GT(publisher.port(), 0);
    std::string peerId;
    for (int i = 0; i < 1000 && (peerId.empty() || !p2p::inOrder(publisher.log(), { "session open" })); ++i) {
        std::ifstream(dir + "/peer.id") >> peerId;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(peerId.size(), 64u) << peerId;
    std::filesystem::copy_file(VH_P2P_PLAY_MOVIE, dir + "/p2p-play.qmv");
    std::ofstream(dir + "/p2p-play.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n"
                                         << peerId << "\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-play.qmv");
    EXPECT_EQ(run.status, 0) << run.output;
    publisher.stop();
    server.stop();
    std::filesystem::remove_all(dir);
    std::vector<std::string> pings, statuses, wanted;
    for (std::string line : linesStarting(run.output, "HostP2PPlay ")) {
        line = line.substr(std::string("HostP2PPlay ").size());
        (line.rfind("ping ", 0) == 0 ? pings : statuses).push_back(line);
    }
    for (int n = 1; n <= 100; ++n)
        wanted.push_back("ping " + std::to_string(n));
    EXPECT_EQ(pings, wanted) << run.output;
    EXPECT_TRUE(p2p::inOrder(statuses,
        { "connection NetConnection.Connect.Success", "stream NetStream.Play.Start",
            "connection NetConnection.Connect.Closed" }))
        << run.output;
    // The play went to the peer, once, and not to the server.
    std::vector<std::string> plays;
    for (const std::string& line : publisher.log())
        if (line.rfind("stream ", 0) == 0 && line.find(" command play ") != std::string::npos)
            plays.push_back(line.substr(line.find(" command ")));
    EXPECT_EQ(plays, std::vector<std::string> { " command play pings" }) << p2p::joined(publisher.log());
    const std::vector<std::string> serverLog = server.log();
    EXPECT_TRUE(p2p::inOrder(serverLog, { "connect parlour", "introduced hello" })) << p2p::joined(serverLog);
    for (const std::string& line : serverLog)
        EXPECT_EQ(line.find(" command play"), std::string::npos) << line;
}

// A direct publisher: the movie publishes "pings" for direct connections;
// a p2p-peer subscribes by the player's id (which the server logs at its
// connect), met through the server's introduction. The player makes a
// peer stream for the peer's flow, the peer's play attaches it to the
// publisher, and the hundred data messages reach the peer in order; the
// peer's leaving closes the peer stream.
TEST(MediaServerProgramTest, APeerSubscribesDirectlyToAMoviesPublisherByItsPeerId)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-p2p-publish-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_P2P_PUBLISH_MOVIE, dir + "/p2p-publish.qmv");
    std::ofstream(dir + "/p2p-publish.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n";
    ProgramRun run;
    std::thread player(
        [&] { run = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-publish.qmv"); });
    std::string playerId;
    for (int i = 0; i < 2000 && playerId.empty(); ++i) {
        for (const std::string& line : server.log())
            if (line.rfind("client ", 0) == 0)
                playerId = line.substr(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(playerId.size(), 64u) << p2p::joined(server.log());
    std::vector<std::string> wanted, pings;
    for (int n = 1; n <= 100; ++n)
        wanted.push_back("stream 1 data ping " + std::to_string(n));
    std::vector<std::string> subscriberLog;
    if (!playerId.empty()) {
        p2p::PeerProcess subscriber(
            { "--server", std::to_string(server.port()), "--play", playerId, "pings" });
        for (int i = 0; i < 3000 && pings.size() < wanted.size(); ++i) {
            pings.clear();
            for (const std::string& line : subscriber.log())
                if (line.rfind("stream 1 data ping ", 0) == 0)
                    pings.push_back(line);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        subscriber.stop();
        subscriberLog = subscriber.log();
    }
    player.join();
    server.stop();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pings, wanted) << p2p::joined(subscriberLog);
    // The player answered the play on the stream before the first message:
    // the sample access, the stream's begin, its two statuses (reset and
    // start, traced by the publisher too).
    EXPECT_TRUE(p2p::inOrder(subscriberLog,
        { "stream 1 data |RtmpSampleAccess", "stream 1 type 4 6 bytes", "stream 1 command onStatus",
            "stream 1 command onStatus", "stream 1 data ping 1" }))
        << p2p::joined(subscriberLog);
    std::vector<std::string> traced;
    for (std::string line : linesStarting(run.output, "HostP2PPublish "))
        traced.push_back(line.substr(std::string("HostP2PPublish ").size()));
    EXPECT_TRUE(p2p::inOrder(traced,
        { "connection NetConnection.Connect.Success", "stream NetStream.Publish.Start",
            "connection NetStream.Connect.Success unconnected 1 peers 0", "stream NetStream.Play.Reset",
            "stream NetStream.Play.Start", "peers 1",
            "connection NetStream.Connect.Closed unconnected 0 peers 0" }))
        << run.output;
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output;
}

TEST(MediaServerProgramTest, AMovieCallsTheRemotingGatewayOverHttp)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-remoting-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    mediaserver_peer::PeerProcess gateway("", {}, REMOTING_GATEWAY_PATH);
    ASSERT_NE(gateway.port(), 0);
    std::filesystem::copy_file(VH_REMOTING_MOVIE, dir + "/remoting.qmv");
    std::ofstream(dir + "/remoting-port.txt") << gateway.port();
    const ProgramRun run = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/remoting.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string log;
    for (const std::string& line : gateway.logLines())
        log += line + "\n";
    for (const char* line : { "HostRemoting echo cone\n", "HostRemoting add 5\n" })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output << log;
    EXPECT_EQ(run.output.find("HostRemoting status"), std::string::npos) << run.output;
    // One packet of both calls, posted as ZMF; each argument array as encoded.
    EXPECT_EQ(log,
        "request /gateway application/x-zmf 68\n"
        "message echo /1 0a00000001"
            + hexOf(std::string("\x02\x00\x04", 3) + "cone")
            + "\n"
              "message add /2 0a00000002"
              "004000000000000000"
              "004008000000000000\n"
              "answered 2\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::mediaserverprogram
