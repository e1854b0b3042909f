// Listening sockets end to end: the main program plays the server sockets
// movie (HostServerSockets, tests/script/HostScript.decl), whose script
// reads a port the test picked from a file beside it, listens there with a
// ServerSocket on 127.0.0.1 and binds a DatagramSocket to the same port
// number. A client process of the test's own connects, sends a line and
// reads the echo back, then sends a datagram and reads the answer; it
// logs what it read, and its datagram socket's port, which the movie must
// have seen as the sender's.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace linuxhost::serversocketsprogram {
namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A port of 127.0.0.1 free for both TCP and UDP when asked; 0 if none was
// found. It is free again once this returns, for the movie to bind.
uint16_t freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int stream = ::socket(AF_INET, SOCK_STREAM, 0);
        const int datagrams = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        uint16_t port = 0;
        if (::bind(stream, reinterpret_cast<sockaddr*>(&address), length) == 0
            && ::getsockname(stream, reinterpret_cast<sockaddr*>(&address), &length) == 0
            && ::bind(datagrams, reinterpret_cast<sockaddr*>(&address), length) == 0)
            port = ntohs(address.sin_port);
        ::close(stream);
        ::close(datagrams);
        if (port)
            return port;
    }
    return 0;
}

// The client, a process forked from the test that makes only system calls:
// it connects to port (trying again while the movie is not yet
// listening), sends "sundae\n" and logs the line that comes back as
// "echo <line>"; then it sends "wafer" from a datagram socket of its own to
// the same port number, logs "udp-port <its port>" and the answer as
// "udp <bytes>". Its status is 0 once both answers are in; it gives up
// after about twenty seconds at any step.
class ClientProcess {
public:
    ClientProcess(uint16_t port, const std::string& logPath)
    {
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(run(port, log));
        ::close(log);
    }
    ~ClientProcess()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // The client's exit status, once it has ended (it has, by the end of
    // the movie's run, or it gives up soon after).
    int status()
    {
        int status = -1;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        return -1;
    }

private:
    static void logText(int log, const char* prefix, const char* bytes, size_t count)
    {
        char line[300];
        size_t at = 0;
        for (; prefix[at]; ++at)
            line[at] = prefix[at];
        for (size_t i = 0; i < count && at < sizeof line - 1; ++i)
            line[at++] = bytes[i];
        line[at++] = '\n';
        if (::write(log, line, at) < 0)
            ::_exit(1);
    }

    static bool readable(int descriptor)
    {
        pollfd one = { descriptor, POLLIN, 0 };
        return ::poll(&one, 1, 20000) == 1;
    }

    static int run(uint16_t port, int log)
    {
        const sockaddr_in server = loopback(port);
        int stream = -1;
        for (int attempt = 0; attempt < 10000; ++attempt) {
            stream = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(stream, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                break;
            ::close(stream);
            stream = -1;
            const timespec pause = { 0, 2 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
        }
        if (stream < 0)
            return 2;
        if (::send(stream, "sundae\n", 7, MSG_NOSIGNAL) != 7)
            return 3;
        char echo[64];
        size_t count = 0;
        while (count < sizeof echo && (count == 0 || echo[count - 1] != '\n')) {
            if (!readable(stream))
                return 4;
            const ssize_t got = ::recv(stream, echo + count, sizeof echo - count, 0);
            if (got <= 0)
                return 4;
            count += size_t(got);
        }
        logText(log, "echo ", echo, count - 1);

        const int datagrams = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in own = loopback(0);
        socklen_t length = sizeof own;
        if (::bind(datagrams, reinterpret_cast<sockaddr*>(&own), length) != 0
            || ::getsockname(datagrams, reinterpret_cast<sockaddr*>(&own), &length) != 0)
            return 5;
        char digits[8];
        const int written = std::snprintf(digits, sizeof digits, "%u", unsigned(ntohs(own.sin_port)));
        logText(log, "udp-port ", digits, size_t(written));
        if (::sendto(datagrams, "wafer", 5, 0, reinterpret_cast<const sockaddr*>(&server), sizeof server)
            != 5)
            return 6;
        char answer[64];
        if (!readable(datagrams))
            return 7;
        const ssize_t got = ::recv(datagrams, answer, sizeof answer, 0);
        if (got <= 0)
            return 7;
        logText(log, "udp ", answer, size_t(got));
        ::close(datagrams);
        ::close(stream);
        return 0;
    }

    pid_t m_pid = -1;
};

TEST(ServerSocketsProgramTest, AMoviesServerSocketAndDatagramSocketAnswerAClientProcess)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-server-sockets-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const uint16_t port = freePort();
    ASSERT_NE(port, 0);
    std::filesystem::copy_file(VH_SERVER_SOCKETS_MOVIE, dir + "/server-sockets.qmv");
    std::ofstream(dir + "/server-sockets-port.txt") << port;
    ClientProcess client(port, dir + "/client.log");

    // The run's frames go as fast as the virtual clock allows; the whole
    // exchange takes a small part of them.
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 100000 --png-every 0 " + dir + "/server-sockets.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(client.status(), 0) << run.output;

    std::ifstream log(dir + "/client.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("echo sundae\n"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("udp wafer\n"), std::string::npos) << lines.str();
    const size_t at = lines.str().find("udp-port ");
    ASSERT_NE(at, std::string::npos) << lines.str();
    const std::string clientPort = lines.str().substr(at + 9, lines.str().find('\n', at) - at - 9);

    for (const std::string& line :
        { "HostServerSockets listening true 127.0.0.1 " + std::to_string(port) + "\n",
            std::string("ServerSocket connect from 127.0.0.1\n"), std::string("ServerSocket line sundae\n"),
            "DatagramSocket data wafer from 127.0.0.1 " + clientPort + "\n",
            std::string("HostServerSockets closed false\n") })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(run.output.find("HostServerSockets ioError"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error #"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::serversocketsprogram
