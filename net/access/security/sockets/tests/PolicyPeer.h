// net/access/security/sockets/tests/PolicyPeer.h
//
// A socket policy server of the tests' own: a process on 127.0.0.1 that
// accepts connections on a free port and, for each, either reads the
// request up to its NUL and answers with a text and a NUL, or holds the
// connection without a word. The test binds the listener, forks the peer
// (which makes only system calls after the fork) and ends it at the end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace policy_peer {

class PolicyPeer {
public:
    // An empty answer: the peer holds each connection and says nothing.
    explicit PolicyPeer(const std::string& answer)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 8) != 0)
            return;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        const std::string reply = answer.empty() ? answer : answer + std::string(1, '\0');
        m_pid = ::fork();
        if (m_pid == 0)
            serve(reply.data(), reply.size());
    }
    ~PolicyPeer()
    {
        ::close(m_listener);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int32_t port() const { return m_port; }

private:
    [[noreturn]] void serve(const char* reply, size_t length)
    {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                ::_exit(0);
            if (length == 0)
                continue; // held open until the peer ends
            char byte = 1;
            while (byte != 0 && ::read(connection, &byte, 1) == 1) { }
            for (size_t sent = 0; sent < length;) {
                const ssize_t n = ::write(connection, reply + sent, length - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(connection);
        }
    }

    int m_listener = -1;
    int32_t m_port = 0;
    pid_t m_pid = -1;
};

} // namespace policy_peer
