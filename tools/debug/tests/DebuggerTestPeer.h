// tools/debug/tests/DebuggerTestPeer.h: the host's end of a debugger
// connection in the tests: a listening socket on 127.0.0.1 (an unused port
// of the system's choosing), and frames read and written on a connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace debugtest {

struct Frame {
    uint32_t type = 0;
    std::vector<uint8_t> payload;
    bool read = false;
};

inline uint32_t wordOf(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline std::vector<uint8_t> frameBytes(uint32_t type, const std::vector<uint8_t>& payload = {})
{
    std::vector<uint8_t> out;
    const uint32_t length = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(length >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(type >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Reads exactly n bytes, waiting at most timeoutMs for each piece.
inline bool readExactly(int fd, uint8_t* out, size_t n, int timeoutMs = 5000)
{
    size_t got = 0;
    while (got < n) {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

inline Frame readFrame(int fd, int timeoutMs = 5000)
{
    Frame frame;
    uint8_t header[8];
    if (!readExactly(fd, header, 8, timeoutMs))
        return frame;
    frame.type = wordOf(header + 4);
    frame.payload.resize(wordOf(header));
    frame.read
        = frame.payload.empty() || readExactly(fd, frame.payload.data(), frame.payload.size(), timeoutMs);
    return frame;
}

inline void writeFrame(int fd, uint32_t type, const std::vector<uint8_t>& payload = {})
{
    const std::vector<uint8_t> bytes = frameBytes(type, payload);
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    uint16_t port() const { return m_port; }
    // The next connection, or -1 when none came in time.
    int accept(int timeoutMs = 5000)
    {
        pollfd entry { m_fd, POLLIN, 0 };
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A port nothing listens on (one the system just handed out and took back).
inline uint16_t unusedPort()
{
    Listener probe;
    return probe.port();
}

} // namespace debugtest
