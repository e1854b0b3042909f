// Groups through a server end to end: four p2p-peer processes and the main
// program, playing the group movie (HostP2PGroup,
// tests/script/HostScript.decl), join one group by its specifier through
// p2p-peer's server mode, which tells each member of the others and passes
// their hellos on. They link in a ring; the player posts "hello" once it
// has a neighbour in each member, and every member posts a text of its own.
// Every member's log shows the player's posting once, and the player traces
// every member's, its neighbours and the estimated member count.
#include "net/p2p/tests/P2PPeerProcess.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace linuxhost::p2pgroupprogram {
namespace {

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line.substr(prefix.size()));
    return found;
}

TEST(P2PGroupProgramTest, APlayerAndFourPeersMeetThroughTheServerAndShareTheirPostings)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    // Routing and posting, the members named to the server.
    const std::string specifier = "G:01000103010c";
    constexpr int kMembers = 4;
    std::vector<std::unique_ptr<p2p::PeerProcess>> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(std::make_unique<p2p::PeerProcess>(std::vector<std::string> { "--specifier",
            specifier, "--server", std::to_string(server.port()), "--post", "member-" + std::to_string(i) }));
        ASSERT_GT(members.back()->port(), 0);
    }
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-p2p-group-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(
        VH_P2P_GROUP_MOVIE, dir + "/p2p-group.qmv", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/p2p-group.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n"
                                          << specifier << "\n"
                                          << kMembers << "\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-group.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;

    // The player's posting (a script text: marker 2 and its length first)
    // reaches each member, which the test gives a few seconds.
    const std::string hello = "8 ...hello";
    for (int i = 0; i < 500; ++i) {
        bool all = true;
        for (const auto& member : members)
            all = all && !linesWith(member->log(), "group posting " + hello).empty();
        if (all)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& member : members)
        EXPECT_EQ(member->stop(), 0);
    server.stop();

    std::vector<std::string> trace;
    for (const std::string& line : linesStarting(run.output, "HostP2PGroup "))
        trace.push_back(line.substr(13));
    EXPECT_TRUE(p2p::inOrder(trace,
        { "connection NetConnection.Connect.Success", "connection NetGroup.Connect.Success", "neighbour 1 ",
            "neighbour 4 ", "posted ", "members " }))
        << run.output;
    EXPECT_TRUE(linesWith(trace, "timed out").empty()) << run.output;
    std::vector<std::string> postings = linesWith(trace, "posting ");
    std::sort(postings.begin(), postings.end());
    EXPECT_EQ(postings, (std::vector<std::string> { "member-0", "member-1", "member-2", "member-3" }))
        << run.output;
    // Itself and its four neighbours, as the ring's spacing estimates them.
    const std::vector<std::string> estimate = linesWith(trace, "members ");
    ASSERT_EQ(estimate.size(), 1u) << run.output;
    EXPECT_GE(std::stod(estimate[0]), 3.0) << run.output;

    for (int i = 0; i < kMembers; ++i) {
        const std::vector<std::string> log = members[size_t(i)]->log();
        EXPECT_EQ(linesWith(log, "group posting " + hello).size(), 1u) << i << "\n" << p2p::joined(log);
        // The player and the three other members.
        EXPECT_EQ(linesWith(log, "group neighbour-connected").size(), size_t(kMembers)) << i;
        EXPECT_FALSE(linesWith(log, "group members ").empty()) << i;
    }
    const std::vector<std::string> serverLog = server.log();
    EXPECT_TRUE(p2p::inOrder(serverLog, { "group member 1", "group member 5" })) << p2p::joined(serverLog);
    EXPECT_FALSE(linesWith(serverLog, "connect parlour").empty());
    EXPECT_FALSE(linesWith(serverLog, "introduced hello").empty());
}

// Two players in one group through the server: the publisher publishes a
// NetStream "live" in the group, posts "hello" once it has its neighbour
// and sends "tick" with 1, 2, 3 ... on it; the player plays "live" and
// traces the posting and the ticks, which come in order from the first
// it heard. The server logs each player's group control flow.
TEST(P2PGroupProgramTest, APlayerPlaysAStreamAnotherPublishesInTheirGroup)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    // Routing, multicast streams and posting, the members named to the
    // server.
    const std::string specifier = "G:010001010103010c";
    const std::string base = std::filesystem::temp_directory_path().string() + "/vh-p2p-group-stream-"
        + std::to_string(getpid());
    for (const char* role : { "publish", "play" }) {
        const std::string dir = base + "/" + role;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(VH_P2P_GROUP_STREAM_MOVIE, dir + "/p2p-group-stream.qmv",
            std::filesystem::copy_options::overwrite_existing);
        std::ofstream(dir + "/p2p-group-stream.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n"
                                                     << specifier << "\n"
                                                     << role << "\n";
    }
    auto runRole = [&](const std::string& role) {
        return runProgramAt(
            VH_PARLOUR, "--frames 100000 --png-every 0 " + base + "/" + role + "/p2p-group-stream.qmv");
    };
    std::future<ProgramRun> publisher = std::async(std::launch::async, runRole, std::string("publish"));
    const ProgramRun player = runRole("play");
    const ProgramRun published = publisher.get();
    std::filesystem::remove_all(base);
    server.stop();
    EXPECT_EQ(player.status, 0) << player.output;
    EXPECT_EQ(published.status, 0) << published.output;

    std::vector<std::string> played;
    for (const std::string& line : linesStarting(player.output, "HostP2PGroupStream play "))
        played.push_back(line.substr(24));
    std::vector<std::string> publishing;
    for (const std::string& line : linesStarting(published.output, "HostP2PGroupStream publish "))
        publishing.push_back(line.substr(27));
    EXPECT_TRUE(p2p::inOrder(publishing,
        { "connection NetConnection.Connect.Success", "stream NetStream.Publish.Start", "posted " }))
        << published.output;
    EXPECT_TRUE(p2p::inOrder(
        played, { "connection NetConnection.Connect.Success", "stream NetStream.Play.Start", "tick " }))
        << player.output;
    // Each stream its group took is connected, which its connection tells
    // once the stream is made; a play in the group resets and starts.
    for (const auto* lines : { &publishing, &played })
        EXPECT_TRUE(p2p::inOrder(
            *lines, { "connection NetConnection.Connect.Success", "connection NetStream.Connect.Success" }))
            << player.output << published.output;
    EXPECT_TRUE(p2p::inOrder(played, { "stream NetStream.Play.Reset", "stream NetStream.Play.Start" }))
        << player.output;
    EXPECT_TRUE(linesWith(played, "connection NetStream.Connect.Failed").empty()) << player.output;
    EXPECT_TRUE(linesWith(played, "timed out").empty()) << player.output;
    EXPECT_EQ(linesWith(played, "group NetGroup.Posting.Notify").size(), 1u) << player.output;
    EXPECT_EQ(linesWith(played, "posting "), (std::vector<std::string> { "hello" })) << player.output;
    // The ticks follow one another from the first the player heard.
    const std::vector<std::string> ticks = linesWith(played, "tick ");
    ASSERT_GE(ticks.size(), 30u) << player.output;
    const int first = std::stoi(ticks[0]);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(std::stoi(ticks[i]), first + int(i)) << player.output;

    const std::vector<std::string> serverLog = server.log();
    EXPECT_EQ(linesWith(serverLog, "control flow GC opened").size(), 2u) << p2p::joined(serverLog);
}

// The player publishes a NetStream in a group of four p2p-peer members
// met through the server: once it has a neighbour in each it posts
// "hello" and sends "tick" 200 times on the stream, and every member's log
// shows the posting once and the 200 messages in order.
TEST(P2PGroupProgramTest, FourPeersReceiveAStreamThePlayerPublishesInTheirGroup)
{
    p2p::PeerProcess server({});
    ASSERT_GT(server.port(), 0);
    const std::string specifier = "G:010001010103010c";
    constexpr int kMembers = 4;
    constexpr int kTicks = 200;
    std::vector<std::unique_ptr<p2p::PeerProcess>> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back(std::make_unique<p2p::PeerProcess>(std::vector<std::string> {
            "--specifier", specifier, "--server", std::to_string(server.port()) }));
        ASSERT_GT(members.back()->port(), 0);
    }
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-p2p-group-publish-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_P2P_GROUP_STREAM_MOVIE, dir + "/p2p-group-stream.qmv",
        std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/p2p-group-stream.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n"
                                                 << specifier << "\npublish\n"
                                                 << kMembers << "\n"
                                                 << kTicks << "\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-group-stream.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    for (auto& member : members)
        EXPECT_EQ(member->stop(), 0);
    server.stop();
    std::vector<std::string> trace;
    for (const std::string& line : linesStarting(run.output, "HostP2PGroupStream publish "))
        trace.push_back(line.substr(27));
    EXPECT_TRUE(p2p::inOrder(trace, { "stream NetStream.Publish.Start", "posted " })) << run.output;
    EXPECT_TRUE(linesWith(trace, "timed out").empty()) << run.output;

    // A message's bytes end with the tick's text, after its marker and
    // length.
    const std::string marker = "tick...";
    for (int i = 0; i < kMembers; ++i) {
        const std::vector<std::string> log = members[size_t(i)]->log();
        EXPECT_EQ(linesWith(log, "group posting 8 ...hello").size(), 1u) << i << "\n" << p2p::joined(log);
        std::vector<int> ticks;
        for (const std::string& message : linesWith(log, "group stream-message ")) {
            const size_t at = message.rfind(marker);
            if (at != std::string::npos)
                ticks.push_back(std::stoi(message.substr(at + marker.size())));
        }
        std::vector<int> wanted(kTicks);
        for (int n = 0; n < kTicks; ++n)
            wanted[size_t(n)] = n + 1;
        EXPECT_EQ(ticks, wanted) << i << "\n" << p2p::joined(log);
    }
}

// The server feeds the stream "live" to every member of the group over
// its stream data flows (p2p-peer's server mode with --relay): the player
// plays it, hears a p2p-peer member's posting and traces the relayed ticks
// in order; the server hears the player's statistics report on the stream
// control flow it opened.
TEST(P2PGroupProgramTest, APlayerPlaysAStreamTheServerRelaysToItsGroup)
{
    p2p::PeerProcess server({ "--relay", "live:60" });
    ASSERT_GT(server.port(), 0);
    const std::string specifier = "G:010001010103010c";
    p2p::PeerProcess member(
        { "--specifier", specifier, "--server", std::to_string(server.port()), "--post", "hello" });
    ASSERT_GT(member.port(), 0);
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-p2p-group-relay-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(VH_P2P_GROUP_STREAM_MOVIE, dir + "/p2p-group-stream.qmv",
        std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/p2p-group-stream.txt") << "rtmfp://127.0.0.1:" << server.port() << "/parlour\n"
                                                 << specifier << "\nplay\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/p2p-group-stream.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(member.stop(), 0);
    server.stop();
    EXPECT_EQ(run.status, 0) << run.output;

    std::vector<std::string> played;
    for (const std::string& line : linesStarting(run.output, "HostP2PGroupStream play "))
        played.push_back(line.substr(24));
    EXPECT_TRUE(p2p::inOrder(
        played, { "connection NetConnection.Connect.Success", "stream NetStream.Play.Start", "tick " }))
        << run.output;
    EXPECT_TRUE(linesWith(played, "timed out").empty()) << run.output;
    EXPECT_EQ(linesWith(played, "posting "), (std::vector<std::string> { "hello" })) << run.output;
    const std::vector<std::string> ticks = linesWith(played, "tick ");
    ASSERT_GE(ticks.size(), 30u) << run.output;
    const int first = std::stoi(ticks[0]);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(std::stoi(ticks[i]), first + int(i)) << run.output;

    // A relay for each member naming the group, and the statistics report
    // each answered the server's request with.
    const std::vector<std::string> serverLog = server.log();
    EXPECT_EQ(linesWith(serverLog, "relay live opened").size(), 2u) << p2p::joined(serverLog);
    EXPECT_GE(linesWith(serverLog, "relay control 25 ").size(), 1u) << p2p::joined(serverLog);
}

} // namespace
} // namespace linuxhost::p2pgroupprogram
