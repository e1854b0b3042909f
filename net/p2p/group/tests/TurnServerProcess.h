// net/p2p/group/tests/TurnServerProcess.h: Debian's TURN server for the
// relay tests, started on a free loopback port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace p2p {

// Debian's TURN server on a free loopback port, with a configuration in
// a temporary folder; stopped with the test.
class TurnServerProcess {
public:
    TurnServerProcess()
    {
        char folder[] = "/tmp/p2pturn.XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        port = freeUdpPort();
        const std::string config = m_folder + "/turnserver.conf";
        std::ofstream out(config);
        // The client sends no credentials and installs no permissions:
        // anonymous allocations in a test realm, relaying without a
        // permission check, loopback peers allowed (all this test has).
        out << "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\nlistening-port=" << port
            << "\nmin-port=49152\nmax-port=65535\nno-auth\nrealm=parlour.test\nallow-loopback-peers\n"
               "server-relay\nno-tls\nno-dtls\nno-tcp\nno-cli\nno-stdout-log\nsimple-log\n"
            << "log-file=" << m_folder << "/turn.log\npidfile=" << m_folder << "/turn.pid\n";
        out.close();
        std::string program = "/usr/bin/turnserver";
        std::string c = "-c";
        char* argv[] = { program.data(), c.data(), const_cast<char*>(config.c_str()), nullptr };
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~TurnServerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (!m_folder.empty())
            std::system(("rm -rf " + m_folder).c_str());
    }
    bool running() const { return m_pid > 0; }
    uint16_t port = 0;

private:
    static uint16_t freeUdpPort()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, raw(address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    static const sockaddr* raw(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }
    pid_t m_pid = -1;
    std::string m_folder;
};

} // namespace p2p
