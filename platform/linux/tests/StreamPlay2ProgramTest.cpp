// A stream's play requests end to end: the main program plays the play2
// movie (HostStreamPlay2, tests/script/HostScript.decl), which connects to
// the in-tree media-server peer (a process of its own on 127.0.0.1),
// makes a stream and calls play2 with each transition; the peer answers
// its receiveVideo with a status and an onMetaData data message on the
// stream. The peer's log holds the commands the transitions became, in
// order, with their arguments; the trace (statuses, the refused switch,
// the metadata and its data event) matches the kept copy.
#include "net/mediaserver/protocol/tests/MediaServerPeerProcess.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace linuxhost::streamplay2program {
namespace {

std::string traceLines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("HostStreamPlay2", 0) == 0)
            out += line + "\n";
    return out;
}

TEST(StreamPlay2ProgramTest, EachTransitionReachesThePeerAndTheStreamHearsItsAnswer)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-stream-play2-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The stream's status and its metadata once the transitions are in.
    mediaserver_peer::PeerProcess peer(
        "expect-command connect\nanswer\nawait-command receiveVideo\n"
        "send 20 1 "
        "0200086F6E537461747573000000000000000000050300056C6576656C020006737461"
        "7475730004636F64650200144E657453747265616D2E506C61792E5374617274000B64"
        "65736372697074696F6E0200165374617274656420706C6179696E672073636F6F7073"
        "000764657461696C7302000673636F6F7073000009\n"
        "send 18 1 "
        "02000A6F6E4D657461446174610300057769647468004074000000000000000668656967"
        "687400406E00000000000000096672616D6572617465004028000000000000000009\n");
    ASSERT_NE(peer.port(), 0);
    std::filesystem::copy_file(VH_STREAM_PLAY2_MOVIE, dir + "/stream-play2.qmv");
    std::ofstream(dir + "/stream-play2-port.txt") << peer.port();
    // The movie ends the run once the metadata's data event is in.
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/stream-play2.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream kept(VH_STREAM_PLAY2_TRACE);
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_EQ(traceLines(run.output), expected.str()) << run.output;
    // The commands on the stream, with their arguments, in order.
    std::vector<std::string> commands;
    const std::vector<std::string> lines = peer.logLines();
    std::string peerLog;
    for (size_t i = 0; i < lines.size(); ++i) {
        peerLog += lines[i] + "\n";
        if (lines[i].rfind("command ", 0) == 0 && lines[i].find(" stream=1") != std::string::npos
            && i + 2 < lines.size())
            commands.push_back(lines[i].substr(8, lines[i].find(' ', 8) - 8) + " " + lines[i + 2].substr(10));
    }
    // The options' own start and len (-2 and -1 s) travel in milliseconds;
    // an options object's members go in the order they are declared.
    const std::vector<std::string> sent = {
        "play null \"scoops\" -2000 -1000",
        "play null \"scoops\" -2000 -1000 false",
        "play null false",
        "play null \"scoops\" -2000 -1000",
        "play2 null {streamName: \"scoops\", oldStreamName: null, start: -2, len: -1, offset: -1, "
        "transition: \"swap\"}",
        "receiveVideo null false",
    };
    EXPECT_EQ(commands, sent) << peerLog;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::streamplay2program
