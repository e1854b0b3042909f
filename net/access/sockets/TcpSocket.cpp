// net/access/sockets/TcpSocket.cpp
#include "net/access/sockets/TcpSocket.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {
// How long one wait of a connect lasts before it looks at the stop flag.
constexpr int kConnectSliceMs = 50;

// Reads the flags first so that only O_NONBLOCK changes and the descriptor's other status flags
// survive.
bool setBlocking(int descriptor, bool blocking)
{
    int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(descriptor, F_SETFL, flags) == 0;
}

// An address that was never set gives empty text and port 0.
std::string addressText(const SocketAddress& address, int* port)
{
    std::string text;
    int found = 0;
    if (address.isValid())
        socketAddressText(address.address(), text, found);
    if (port)
        *port = found;
    return text;
}
}

TcpSocket::~TcpSocket()
{
    // The flag goes up before the close, so a connect that checks it afterwards publishes nothing.
    stop();
    TcpSocket::close();
}

// Answers a connected descriptor in blocking mode, which the caller then owns, or -1 after closing
// whatever it opened.
int TcpSocket::connectOne(const sockaddr* address, uint32_t length, int family)
{
    int descriptor = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (descriptor < 0)
        return -1;
    // Non-blocking while connecting, so the wait can look at the stop flag.
    if (!setBlocking(descriptor, false)) {
        ::close(descriptor);
        return -1;
    }
    // An immediate success skips the wait; an error other than EINPROGRESS leaves result non-zero
    // and ends in the close below.
    int result = ::connect(descriptor, address, length);
    if (result != 0 && errno == EINPROGRESS) {
        for (;;) {
            if (stopRequested()) {
                ::close(descriptor);
                return -1;
            }
            pollfd entry { descriptor, POLLOUT, 0 };
            const int ready = ::poll(&entry, 1, kConnectSliceMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            if (ready == 0)
                continue;
            int error = 0;
            socklen_t size = sizeof error;
            // Waking up does not prove a connection, since a failed attempt wakes poll too. A
            // refused one yields ECONNREFUSED here, so result stays non-zero and the descriptor is
            // closed.
            if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                result = 0;
            break;
        }
    }
    // Blocking mode has to be restored because publish records the socket as blocking.
    if (result != 0 || !setBlocking(descriptor, true)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Callers hold m_closeLock and pass on ownership of the descriptor.
void TcpSocket::publish(int descriptor, const sockaddr* remote, uint32_t remoteLength)
{
    sockaddr_storage local {};
    socklen_t localLength = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
        m_localAddress.assign(reinterpret_cast<sockaddr*>(&local), localLength);
    if (remote)
        m_remoteAddress.assign(remote, remoteLength);
    m_blocking = true;
    // Stored last, with release order: a thread that loads the handle with acquire order also sees
    // the addresses and the blocking flag written above.
    m_handle.store(descriptor, std::memory_order_release);
}

bool TcpSocket::connect(const std::string& host, uint16_t port, int flags)
{
    if (isOpen() || stopRequested())
        return false;
    addrinfo* list = nullptr;
    if (resolveAddress(host.c_str(), port, 0, &list, true) != 0)
        return false;
    const bool connected = connectFirst(list, flags);
    // The list is released whether or not an address answered.
    freeAddressList(list);
    return connected;
}

bool TcpSocket::connectFirst(const addrinfo* list, int flags)
{
    if (isOpen() || stopRequested())
        return false;
    bool connected = false;
    // If the first entry refuses and the second answers, the first gives -1 and is skipped, the
    // second is published, and later entries are not tried.
    for (const addrinfo* entry = list; entry && !stopRequested(); entry = entry->ai_next) {
        const int descriptor = connectOne(entry->ai_addr, uint32_t(entry->ai_addrlen), entry->ai_family);
        if (descriptor < 0)
            continue;
        if (!(flags & kKeepDelay)) {
            int on = 1;
            ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        // Under the closing lock: a close that came meanwhile wins.
        std::lock_guard<std::mutex> hold(m_closeLock);
        // The descriptor is still known only to this call, so it must be closed here or it would
        // leak.
        if (stopRequested()) {
            ::close(descriptor);
            break;
        }
        publish(descriptor, entry->ai_addr, uint32_t(entry->ai_addrlen));
        connected = true;
        break;
    }
    return connected;
}

bool TcpSocket::connectToAddress(const SocketAddress& address)
{
    if (isOpen() || stopRequested() || !address.isValid())
        return false;
    // Unlike connectFirst, this path sets no TCP_NODELAY, so Nagle's algorithm stays on.
    const int descriptor = connectOne(address.address(), address.length(), address.family());
    if (descriptor < 0)
        return false;
    std::lock_guard<std::mutex> hold(m_closeLock);
    if (stopRequested()) {
        ::close(descriptor);
        return false;
    }
    publish(descriptor, address.address(), address.length());
    return true;
}

// Takes ownership only when it answers true; on false the descriptor remains the caller's. It
// should arrive in blocking mode, as publish records that without asking.
bool TcpSocket::adopt(int descriptor)
{
    if (descriptor < 0 || isOpen())
        return false;
    sockaddr_storage remote {};
    socklen_t remoteLength = sizeof remote;
    // The peer may already be gone, in which case the socket is still adopted but no remote
    // address is recorded.
    const bool known = ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&remote), &remoteLength) == 0;
    std::lock_guard<std::mutex> hold(m_closeLock);
    publish(descriptor, known ? reinterpret_cast<sockaddr*>(&remote) : nullptr, known ? remoteLength : 0);
    return true;
}

bool TcpSocket::makeNonBlocking()
{
    int on = 1;
    if (!isOpen() || ::ioctl(handle(), FIONBIO, &on) != 0)
        return false;
    // Changed only after the ioctl succeeded, because receive interprets a peer's end by this
    // flag.
    m_blocking = false;
    return true;
}

// Reading SO_ERROR also clears it, so a second call answers 0 unless a new error has come up.
int TcpSocket::pendingError() const
{
    int error = 0;
    socklen_t size = sizeof error;
    if (!isOpen() || ::getsockopt(handle(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return -1;
    return error;
}

int TcpSocket::isReadable() const
{
    if (!isOpen())
        return 0;
    // poll rather than a descriptor set: any descriptor number works.
    pollfd entry { handle(), POLLIN, 0 };
    int ready;
    do
        ready = ::poll(&entry, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return -1;
    // A hang-up or error counts as readable, so that the caller goes on to receive and learns of
    // it there.
    return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
}

int64_t TcpSocket::receive(uint8_t* buffer, size_t size)
{
    if (!isOpen())
        return -1;
    const ssize_t got = ::recv(handle(), buffer, size, 0);
    // A non-blocking recv with nothing to read gives -1 with EAGAIN, so 0 remains distinct as the
    // peer's end. On a blocking socket the end is folded into -1, the same answer as a failure.
    if (got == 0)
        return m_blocking ? -1 : 0;
    return got;
}

// May take fewer bytes than length; the caller has to offer the rest again.
int64_t TcpSocket::send(const uint8_t* data, size_t length)
{
    if (!isOpen())
        return -1;
    // A peer that has gone must not end the process with a signal.
    return ::send(handle(), data, length, MSG_NOSIGNAL);
}

std::string TcpSocket::localAddressText() const
{
    return addressText(m_localAddress, nullptr);
}

std::string TcpSocket::remoteAddressText() const
{
    return addressText(m_remoteAddress, nullptr);
}

// Port 0 means that no local address has been recorded yet.
int TcpSocket::localPort() const
{
    return m_localAddress.isValid() ? m_localAddress.port() : 0;
}

int TcpSocket::remotePort() const
{
    return m_remoteAddress.isValid() ? m_remoteAddress.port() : 0;
}
