// net/access/sockets/tests/SocketPeer.h
//
// The socket tests' peers: processes of their own on 127.0.0.1. The test
// binds the listening socket, forks the peer (which makes only system
// calls after the fork, so a process with threads cannot deadlock in it)
// and reaps it at the end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace socket_peer {

inline int listenOn(int backlog, uint16_t* port)
{
    int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(descriptor, backlog) != 0)
        return -1;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return descriptor;
}

// What the peer process does with the one connection it accepts.
enum class Peer { Echo, SendThenClose };

class PeerProcess {
public:
    PeerProcess(Peer kind, size_t sendCount = 0)
    {
        m_listener = listenOn(4, &m_port);
        m_pid = ::fork();
        if (m_pid == 0)
            serve(kind, sendCount);
    }
    ~PeerProcess()
    {
        ::close(m_listener);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    uint16_t port() const { return m_port; }

private:
    [[noreturn]] void serve(Peer kind, size_t sendCount)
    {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        static uint8_t block[8192];
        if (kind == Peer::SendThenClose) {
            for (size_t i = 0; i < sizeof block; ++i)
                block[i] = uint8_t(i);
            for (size_t sent = 0; sent < sendCount;) {
                const ssize_t part = ::send(connection, block, std::min(sendCount - sent, sizeof block), 0);
                if (part <= 0)
                    break;
                sent += size_t(part);
            }
        } else {
            for (;;) {
                const ssize_t got = ::recv(connection, block, sizeof block, 0);
                if (got <= 0 || ::send(connection, block, size_t(got), 0) != got)
                    break;
            }
        }
        ::close(connection);
        ::_exit(0);
    }
    int m_listener;
    uint16_t m_port = 0;
    pid_t m_pid;
};

} // namespace socket_peer
