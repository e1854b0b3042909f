// Groups end to end: two main programs on this machine play the group
// movie (HostNetGroup, tests/script/HostScript.decl). Each connects
// serverless and joins one LAN group (posting and IP multicast member
// updates on a 239.255 address) that a GroupSpecifier builds; they learn
// of each other from their announcements, one posts a text, and the other
// traces the posting with the id the poster was given and closes the group
// in that handler; after the close it connects again and finds the old
// group invalid.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace linuxhost::netgroupprogram {
namespace {

// The lines of a run's trace that start with "HostNetGroup <role> ".
std::vector<std::string> traceOf(const std::string& output, const std::string& role)
{
    std::vector<std::string> lines;
    for (const std::string& line : linesStarting(output, "HostNetGroup " + role + " "))
        lines.push_back(line.substr(14 + role.size()));
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The last word of the first line that starts with prefix ("" for none).
std::string lastWordOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(line.rfind(' ') + 1);
    return std::string();
}

// A player of the movie in dir, in the background, its output in a file;
// its process id.
pid_t startPlayer(const std::string& dir)
{
    const std::string command = "XDG_DATA_HOME='" + dir + "/data' " + std::string(VH_PARLOUR)
        + " --frames 100000 --png-every 0 " + dir + "/netgroup.qmv > " + dir + "/output.txt 2>&1 & echo $!";
    std::filesystem::create_directories(dir + "/data");
    pid_t pid = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        if (fscanf(pipe, "%d", &pid) != 1)
            pid = -1;
        pclose(pipe);
    }
    return pid;
}

// Waits up to a minute for pid to end by itself, then ends it.
void awaitPlayer(pid_t pid)
{
    for (int i = 0; i < 600 && kill(pid, 0) == 0; ++i) {
        // A finished child of the shell that started it is reaped by init.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (kill(pid, 0) == 0)
        kill(pid, SIGTERM);
}

bool isDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(NetGroupProgramTest, TwoPlayersJoinALanGroupAndAPostArrivesWithItsId)
{
    const std::string base
        = std::filesystem::temp_directory_path().string() + "/vh-netgroup-" + std::to_string(getpid());
    // A group address and port of this run alone: runs beside it do not
    // hear its announcements.
    const int tag = int(getpid() % 50000);
    const std::string address = "239.255." + std::to_string(1 + tag / 250) + "."
        + std::to_string(1 + tag % 250) + ":" + std::to_string(20000 + tag % 40000);
    for (const char* role : { "post", "receive" }) {
        const std::string dir = base + "/" + role;
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(
            VH_NETGROUP_MOVIE, dir + "/netgroup.qmv", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(dir + "/netgroup.txt") << role << " " << address << "\n";
    }
    const pid_t poster = startPlayer(base + "/post");
    ASSERT_GT(poster, 0);
    const ProgramRun receiver
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + base + "/receive/netgroup.qmv");
    awaitPlayer(poster);
    std::ifstream posterFile(base + "/post/output.txt");
    std::stringstream posterText;
    posterText << posterFile.rdbuf();
    const std::vector<std::string> posted = traceOf(posterText.str(), "post");
    const std::vector<std::string> received = traceOf(receiver.output, "receive");
    ASSERT_EQ(receiver.status, 0) << receiver.output;

    // The constructor's refusals come first, alike in both.
    for (const auto* lines : { &posted, &received }) {
        ASSERT_GE(lines->size(), 3u) << receiver.output << posterText.str();
        EXPECT_EQ((*lines)[0], "null connection 2007");
        EXPECT_EQ((*lines)[1], "unconnected 2126");
        EXPECT_EQ((*lines)[2], "null server 2129");
        EXPECT_TRUE(has(*lines, "connection NetConnection.Connect.Success -"));
        EXPECT_TRUE(has(*lines, "connection NetGroup.Connect.Success this group"));
        EXPECT_TRUE(has(*lines, "group NetGroup.Neighbor.Connect"));
    }
    // One text posted twice has one id, the SHA-256 of its bytes; a send
    // mode of the wrong case is an error.
    const std::string id = lastWordOf(posted, "posted ");
    EXPECT_TRUE(isDigest(id)) << posterText.str();
    // The text's encoding: marker 2, its length in two bytes, its bytes.
    EXPECT_EQ(id, "03ffb7acc67294a01b8d7ccdeef1281e963aa22724c733c77209011fa87b37b9");
    EXPECT_EQ(lastWordOf(posted, "posted again "), id);
    EXPECT_TRUE(has(posted, "wrong case error")) << posterText.str();
    // The other player has it with that id, closes the group inside the
    // handler and hears the close after it.
    EXPECT_TRUE(has(received, "group NetGroup.Posting.Notify a scoop of pistachio " + id)) << receiver.output;
    EXPECT_TRUE(has(received, "connection NetGroup.Connect.Closed this group")) << receiver.output;
    // Connected again, the group of the closed session is invalid.
    EXPECT_EQ(received.back(), "coverage after reconnect 2154") << receiver.output;
    std::filesystem::remove_all(base);
}

} // namespace
} // namespace linuxhost::netgroupprogram
