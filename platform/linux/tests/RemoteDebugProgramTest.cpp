// The remote debugger end to end: the main program, debugging remotely,
// plays a movie with a debug password while the test debugger host
// (tools/debug/host) talks to it over 127.0.0.1. The host hears the
// opening messages and the movie's trace; its stop request halts the
// player, which runs no frame until the host continues; its end of the
// session lets play go on; and every frame equals the same frame of a run
// without a debugger. Then the same with the player listening and the host
// dialling.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace linuxhost::remotedebugprogram {
namespace {

constexpr int kFrames = 8;

// The debugger host as a child process, its log (standard output) in a file.
class DebugHost {
public:
    DebugHost(const std::string& log, std::vector<std::string> args)
        : m_log(log)
    {
        args.insert(args.begin(), VH_DEBUGHOST);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~DebugHost()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool waitFor(const std::string& line)
    {
        for (int i = 0; i < 2000; ++i) {
            const std::vector<std::string> lines = log();
            if (std::find(lines.begin(), lines.end(), line) != lines.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The host's exit status once it ended by itself.
    int finish()
    {
        int status = -1;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string m_log;
    pid_t m_pid = -1;
};

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

size_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            return i;
    return lines.size();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class RemoteDebugProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path().string() + "/vh-remote-debug-"
            + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        const ProgramRun plain = runProgramAt(
            VH_PARLOUR, "--frames " + std::to_string(kFrames) + " --out " + m_dir + "/plain " + movie());
        ASSERT_EQ(plain.status, 0) << plain.output;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    static std::string movie() { return VH_REMOTE_DEBUG_MOVIE; }

    // The host's scripted session: halt after the first frame's end,
    // continue 300 ms after the halt's stack, end the session at the second
    // frame's end.
    static std::vector<std::string> script()
    {
        return { "--on", "25:1=16", "--on", "27:1=15@300", "--on", "25:2=13/00", "--timeout", "60" };
    }

    void expectTheSession(const std::vector<std::string>& lines, const ProgramRun& run)
    {
        const std::string all = joined(lines) + "--- player:\n" + run.output;
        // Opening: the isolate, the session's first message, the movie and
        // the password.
        const size_t connected = indexOf(lines, "connected");
        ASSERT_LT(connected, lines.size()) << all;
        ASSERT_GE(lines.size(), connected + 5) << all;
        EXPECT_EQ(lines[connected + 1], "message 62 4 1") << all;
        EXPECT_EQ(lines[connected + 2].rfind("message 26 5 ", 0), 0u) << all;
        EXPECT_EQ(lines[connected + 3].rfind("message 12 ", 0), 0u) << all;
        EXPECT_NE(lines[connected + 3].find(" \"movie\" \"file://"), std::string::npos) << all;
        EXPECT_NE(lines[connected + 3].find("remote-debug.qmv\""), std::string::npos) << all;
        EXPECT_EQ(lines[connected + 4], "message 12 17 \"password\" \"letmein\"") << all;
        // The movie's trace.
        EXPECT_LT(indexOf(lines, "message 5 ", connected), lines.size()) << all;
        EXPECT_NE(all.find("\"screen "), std::string::npos) << all;
        // The halt: 16 and 27, then no frame's end until the host continues.
        const size_t halted = indexOf(lines, "message 16 ");
        const size_t resumed = indexOf(lines, "message 17 ");
        const size_t cont = indexOf(lines, "sent 15");
        ASSERT_LT(resumed, lines.size()) << all;
        EXPECT_EQ(indexOf(lines, "message 27 "), halted + 1) << all;
        EXPECT_LT(cont, resumed) << all;
        EXPECT_GE(indexOf(lines, "message 25 ", halted), cont) << "no frame ran while halted\n" << all;
        // The end of the session; the player closed the connection.
        const size_t ended = indexOf(lines, "sent 13");
        ASSERT_LT(ended, lines.size()) << all;
        EXPECT_EQ(lines.back(), "closed") << all;
    }

    std::string m_dir;
};

TEST_F(RemoteDebugProgramTest, ThePlayerDialsTheHostWhichHaltsAndReleasesIt)
{
    std::vector<std::string> args = { "--listen", "7935" };
    for (const std::string& a : script())
        args.push_back(a);
    DebugHost host(m_dir + "/host.log", args);
    ASSERT_TRUE(host.waitFor("listening 7935")) << joined(host.log());
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --frames " + std::to_string(kFrames) + " --out " + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    expectTheSession(host.log(), run);
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

TEST_F(RemoteDebugProgramTest, TheHostDialsAListeningPlayer)
{
    const int port = freePort();
    const std::string descriptor = m_dir + "/application.xml";
    std::ofstream(descriptor) << "<application><id>test.debug</id><initialWindow><content>remote-debug.qmv"
                                 "</content></initialWindow><iPhone><InfoAdditions><![CDATA[<key>"
                                 "incomingDebugPort</key><integer>"
                              << port << "</integer>]]></InfoAdditions></iPhone></application>";
    std::vector<std::string> args = { "--connect", "127.0.0.1:" + std::to_string(port) };
    for (const std::string& a : script())
        args.push_back(a);
    DebugHost host(m_dir + "/host.log", args);
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--remote-debug --descriptor " + descriptor + " --frames " + std::to_string(kFrames) + " --out "
            + m_dir + "/debugged " + movie());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.finish(), 0);
    expectTheSession(host.log(), run);
    EXPECT_NE(run.output.find("Waiting for Connection"), std::string::npos) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(m_dir + "/debugged", m_dir + "/plain", kFrames), "");
}

} // namespace
} // namespace linuxhost::remotedebugprogram
