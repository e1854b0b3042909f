// platform/ios/services/SocketDescriptors.cpp
#include "platform/ios/services/SocketDescriptors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

// Every descriptor made here is kept from programs the process starts.
int makeSocket(int family, int type, int protocol)
{
    // Setting the flag in the call that creates the socket leaves no moment in which another
    // thread could start a program that inherits it.
    return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

using AddressQuery = int (*)(int, sockaddr*, socklen_t*);

// Shared by the local and the peer query, which differ only in the system function passed in. Text
// and port are reset first, but family stays untouched when the query fails.
bool socketAddress(AddressQuery query, int handle, std::string& text, int& port, int* family)
{
    text.clear();
    port = 0;
    if (handle == -1)
        return false;
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (query(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    return socketAddressText(reinterpret_cast<const sockaddr*>(&address), text, port, family);
}

} // namespace

bool socketBindFirst(int& handle, const addrinfo* list)
{
    // A handle already in use is refused, since overwriting it would lose an open descriptor.
    if (handle != -1 || !list)
        return false;
    const int made = makeSocket(list->ai_family, list->ai_socktype, list->ai_protocol);
    if (made < 0)
        return false;
    const int one = 1;
    bool ok = true;
    // This has to be set before the bind. It leaves the same port free for a separate IPv4 socket.
    if (list->ai_family == AF_INET6)
        ok = ::setsockopt(made, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) == 0;
    if (ok)
        ok = ::bind(made, list->ai_addr, list->ai_addrlen) == 0;
    if (!ok) {
        ::close(made);
        return false;
    }
    // Stored only once bound, so the caller never sees a half-made socket.
    handle = made;
    return true;
}

bool socketListen(int handle, int backlog)
{
    if (handle == -1)
        return false;
    // A backlog of 5 is passed on as it is, while 0 or -1 becomes 128.
    return ::listen(handle, backlog > 0 ? backlog : kDefaultListenBacklog) == 0;
}

int socketAccept(int handle)
{
    if (handle == -1)
        return -1;
    // The peer's address is asked for by the socket itself when wanted.
    const int accepted = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
    return accepted < 0 ? -1 : accepted;
}

bool socketClose(int& handle)
{
    const int closing = handle;
    // Cleared before the close, even one that fails: the system may hand the same number to
    // another socket straight away.
    handle = -1;
    return closing != -1 && ::close(closing) == 0;
}

void resolvePassive(
    addrinfo*& result, const char* host, uint16_t port, int flags, int family, int type, int protocol)
{
    // result must come in as null or as a list from an earlier lookup, because it is freed here.
    freeAddressList(result);
    result = nullptr;
    addrinfo hints {};
    hints.ai_flags = flags | AI_PASSIVE;
    hints.ai_family = family;
    hints.ai_socktype = type;
    hints.ai_protocol = protocol;
    // Port 0 becomes the text "0", and binding to it lets the system choose a free port.
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host, service.c_str(), &hints, &result) != 0)
        result = nullptr;
}

int resolveAddress(const char* host, uint16_t port, int flags, addrinfo** result, bool stream)
{
    if (!result)
        return EAI_FAIL;
    std::string name = host ? host : "";
    if (!name.empty() && name.front() == '[') {
        const size_t close = name.find(']');
        if (close == std::string::npos)
            return EAI_FAIL;
        // For "[::1]" the closing bracket is at index 4, so the 3 characters from index 1 give
        // "::1". Anything after the bracket is dropped.
        name = name.substr(1, close - 1);
    }
    addrinfo hints {};
    hints.ai_flags = flags;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = stream ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_protocol = stream ? IPPROTO_TCP : IPPROTO_UDP;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    // Unlike resolvePassive, this does not free what result held before. The caller owns the new
    // list and releases it with freeAddressList.
    if (code == 0)
        *result = found;
    return code;
}

void freeAddressList(addrinfo* list)
{
    if (list)
        ::freeaddrinfo(list);
}

bool socketAddressText(const sockaddr* address, std::string& text, int& port, int* family)
{
    text.clear();
    port = 0;
    // A null address is handled as a family without text, so it answers an empty text and port 0.
    const int kind = address ? address->sa_family : AF_UNSPEC;
    if (family)
        *family = kind;
    // The longest IPv6 text takes 46 bytes with its terminator, so it fits.
    char buffer[64] = {};
    if (kind == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
        if (::inet_ntop(AF_INET6, &six->sin6_addr, buffer, sizeof buffer))
            text = buffer;
        port = ntohs(six->sin6_port);
    } else if (kind == AF_INET) {
        const auto* four = reinterpret_cast<const sockaddr_in*>(address);
        if (::inet_ntop(AF_INET, &four->sin_addr, buffer, sizeof buffer))
            text = buffer;
        port = ntohs(four->sin_port);
    }
    return true;
}

bool socketLocalAddress(int handle, std::string& text, int& port, int* family)
{
    return socketAddress(::getsockname, handle, text, port, family);
}

bool socketPeerAddress(int handle, std::string& text, int& port, int* family)
{
    return socketAddress(::getpeername, handle, text, port, family);
}

int socketLocalPort(int handle)
{
    std::string text;
    int port = 0;
    // Port 0 also stands for a failed query, so callers cannot tell that from a socket without a
    // port.
    return socketLocalAddress(handle, text, port) ? port : 0;
}
