// platform/ios/services/IOSUdpSocket.cpp
#include "platform/ios/services/IOSUdpSocket.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

IOSUdpSocket::IOSUdpSocket(const void* player, const void* owner)
    : ASyncObject(player)
    , m_owner(owner)
{
}

IOSUdpSocket::~IOSUdpSocket()
{
    m_thread.waitForStop(2000);
    udpClose();
}

bool IOSUdpSocket::udpBind(const addrinfo* list)
{
    if (m_handle != -1)
        return false;
    const int one = 1;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        const int made = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (made < 0)
            continue;
        const bool ok = (entry->ai_family != AF_INET6
                            || ::setsockopt(made, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) == 0)
            && ::fcntl(made, F_SETFL, ::fcntl(made, F_GETFL) | O_NONBLOCK) == 0
            && ::bind(made, entry->ai_addr, entry->ai_addrlen) == 0;
        if (ok) {
            m_handle = made;
            return true;
        }
        ::close(made);
    }
    return false;
}

bool IOSUdpSocket::udpConnect(const addrinfo* list)
{
    if (m_handle == -1)
        return false;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
        if (::connect(m_handle, entry->ai_addr, entry->ai_addrlen) == 0)
            return true;
    return false;
}

bool IOSUdpSocket::udpReceive(uint8_t* buffer, size_t& size, std::string& sourceText, int& sourcePort,
    std::string& localText, int& localPort, int timeoutMs)
{
    const size_t capacity = size;
    size = 0;
    sourceText.clear();
    localText.clear();
    sourcePort = localPort = 0;
    if (m_handle == -1)
        return false;
    // poll rather than select: any descriptor number, and a time-out of a
    // second or more is still a valid one.
    pollfd wait { m_handle, POLLIN, 0 };
    if (::poll(&wait, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0 || !(wait.revents & POLLIN))
        return false;
    sockaddr_storage source {};
    socklen_t length = sizeof source;
    const ssize_t received
        = ::recvfrom(m_handle, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (received < 0)
        return false;
    size = size_t(received);
    socketLocalAddress(m_handle, localText, localPort);
    socketAddressText(reinterpret_cast<const sockaddr*>(&source), sourceText, sourcePort);
    return true;
}

IOSUdpSocket::SendResult IOSUdpSocket::udpSend(const uint8_t* data, size_t length, const addrinfo* list)
{
    if (m_handle == -1)
        return kFailed;
    bool sent = false;
    if (list) {
        for (const addrinfo* entry = list; entry && !sent; entry = entry->ai_next) {
            sent = ::sendto(m_handle, data, length, MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen) >= 0;
            if (!sent && errno == EMSGSIZE)
                break;
        }
    } else {
        sent = ::send(m_handle, data, length, MSG_NOSIGNAL) >= 0;
    }
    if (sent)
        return kSent;
    return errno == EMSGSIZE ? kTooLarge : kFailed;
}

bool IOSUdpSocket::udpClose()
{
    return socketClose(m_handle);
}

std::string IOSUdpSocket::udpRemoteAddress() const
{
    std::string text;
    int port = 0;
    socketPeerAddress(m_handle, text, port);
    return text;
}

std::string IOSUdpSocket::udpLocalAddress() const
{
    std::string text;
    int port = 0;
    socketLocalAddress(m_handle, text, port);
    return text;
}

int IOSUdpSocket::udpRemotePort() const
{
    std::string text;
    int port = 0;
    socketPeerAddress(m_handle, text, port);
    return port;
}

int IOSUdpSocket::udpLocalPort() const
{
    return socketLocalPort(m_handle);
}
