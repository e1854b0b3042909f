// Streams end to end: the main program plays the streams movie
// (HostNetStream, tests/script/HostScript.decl), which makes streams on a
// connection made with null and traces the errors of bad construction and
// natives, bufferTime after setting -5, objectEncoding and info; then it
// connects to the in-tree media-server peer (a process of its own on
// 127.0.0.1) and makes a stream there, whose "createStream" the peer
// answers with a stream id, and calls receiveAudio without and with a
// Responder. Its trace matches the kept copy; the peer's log shows the
// commands with their transaction numbers on the stream.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace linuxhost::netstreamprogram {
namespace {

std::string traceLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("HostNetStream", 0) == 0)
            out += line + "\n";
    return out;
}

TEST(NetStreamProgramTest, StreamsOnANullConnectionAndOnTheMediaServerPeer)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-netstream-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    mediaserver_peer::PeerProcess peer("expect-command connect\nanswer\n");
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_NETSTREAM_MOVIE, dir + "/netstream.qmv");
    std::ofstream(dir + "/netstream-port.txt") << peer.port();
    // The movie ends the run once the answer to receiveAudio is back.
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/netstream.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream kept(VH_NETSTREAM_TRACE);
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_EQ(traceLines(run.output), expected.str()) << run.output;
    std::string peerLog;
    for (const std::string& line : peer.logLines())
        peerLog += line + "\n";
    // "createStream" on the connection's stream 0 with the first
    // transaction after the connect's, receiveAudio on the stream it made:
    // once with transaction 0, once with the Responder's.
    EXPECT_GE(peer.find("command createStream 2 csid=3 stream=0"), 0) << peerLog;
    EXPECT_GE(peer.find("answered createStream 2 stream 1"), 0) << peerLog;
    const int plain = peer.find("command receiveAudio 0 ");
    const int answered = peer.find("command receiveAudio 4 ");
    ASSERT_GE(plain, 0) << peerLog;
    ASSERT_GT(answered, plain) << peerLog;
    EXPECT_NE(peer.logLines()[size_t(plain)].find("stream=1"), std::string::npos) << peerLog;
    // receiveAudio, 0, null, then false.
    EXPECT_EQ(peer.logLines()[size_t(plain + 1)], "values 050100") << peerLog;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::netstreamprogram
