// tools/telemetry/TelemetrySocket.cpp
#include "tools/telemetry/TelemetrySocket.h"

#include "tools/telemetry/TelemetryClock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs a non-blocking TCP connection from repeated pump() calls. connect() only begins the
// attempt; pump() learns the outcome, sends the bytes that append() queued and hands received ones
// to the client. m_state decides what each step may do, and close() resets it along with the
// descriptor and the queue.
TelemetrySocket::~TelemetrySocket()
{
    close();
}

bool TelemetrySocket::connect(const std::string& host, int32_t port)
{
    if (m_fd >= 0 || port < 1 || port > 65535)
        return false;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;
    int fd
        = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        return false;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    // EINPROGRESS is the usual result here. An immediate failure is kept as Connecting without a
    // descriptor, which the next pump() reports as closed.
    if (rc != 0 && errno != EINPROGRESS) {
        ::close(fd);
        // The outcome reaches the client when pumped, as for any connect.
        m_state = State::Connecting;
        m_fd = -1;
        return true;
    }
    m_fd = fd;
    m_state = rc == 0 ? State::Connected : State::Connecting;
    return true;
}

void TelemetrySocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::Closed;
    m_pending.clear();
}

void TelemetrySocket::closeAndReport()
{
    // Closing first lets the client's callback find no open descriptor, so it may call connect()
    // again.
    close();
    m_client.socketClosed();
}

void TelemetrySocket::append(const uint8_t* bytes, uint32_t length)
{
    if (m_state == State::Closed)
        return;
    m_pending.insert(m_pending.end(), bytes, bytes + length);
}

void TelemetrySocket::send()
{
    if (m_state != State::Connected || m_pending.empty())
        return;
    const uint64_t start = telemetryMonotonicMicros();
    size_t sent = 0;
    while (sent < m_pending.size()) {
        // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE.
        const ssize_t n = ::send(m_fd, m_pending.data() + sent, m_pending.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Whatever the kernel did not take stays queued in order: of 1000 bytes with 600 sent, 400
    // remain.
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(sent));
    m_transmitMicros += telemetryMonotonicMicros() - start;
}

void TelemetrySocket::pump()
{
    if (m_state == State::Connecting) {
        if (m_fd < 0)
            return closeAndReport();
        pollfd p { m_fd, POLLOUT, 0 };
        if (::poll(&p, 1, 0) <= 0)
            return;
        // Being ready means the attempt has ended, not that it succeeded; SO_ERROR tells which.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return closeAndReport();
        m_state = State::Connected;
        m_client.socketConnected();
    }
    // The client may have closed the socket inside socketConnected().
    if (m_state != State::Connected)
        return;
    send();
    uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_client.socketData(buffer, uint32_t(n));
            // The client may also close it while handling data, after which m_fd is no longer
            // valid to read.
            if (m_state != State::Connected)
                return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        // Reached when recv returns 0, the peer's orderly end, or on a real error.
        return closeAndReport();
    }
}
