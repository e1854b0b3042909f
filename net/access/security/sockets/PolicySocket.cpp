// net/access/security/sockets/PolicySocket.cpp: one socket policy fetch.
#include "net/access/security/sockets/PolicySocket.h"

#include "net/access/IPAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

template <class Socket>
PolicySocketOver<Socket>::PolicySocketOver(PolicyFileManager& manager, PolicyFile& file)
    : Socket(nullptr)
    , m_manager(manager)
    , m_file(file)
{
}

template <class Socket> void PolicySocketOver<Socket>::poll()
{
    if (!m_ended)
        Socket::poll();
}

template <class Socket> void PolicySocketOver<Socket>::fail()
{
    if (m_ended)
        return;
    this->setState(Socket::kClosed, true);
    end();
}

template <class Socket> void PolicySocketOver<Socket>::onConnectResult(int failed)
{
    if (m_ended)
        return;
    if (failed) {
        m_ended = true;
        m_manager.onSocketConnected(m_file, false, std::string());
        return;
    }
    std::string text;
    int32_t port = 0;
    IPAddress address;
    if (this->getRemoteAddress(text, port) && address.parse(text.c_str(), IPAddress::kBareOnly))
        text = address.toText();
    m_manager.onSocketConnected(m_file, true, text);
    // The request ends with its NUL.
    this->sendBytes(reinterpret_cast<const uint8_t*>(kRequest), sizeof kRequest);
    this->flushSendBuffer();
}

template <class Socket>
void PolicySocketOver<Socket>::onData(bool failed, const uint8_t* bytes, int32_t count)
{
    if (m_ended)
        return;
    if (failed || count <= 0) {
        fail();
        return;
    }
    if (!m_manager.onSocketData(m_file, bytes, size_t(count))) {
        // The manager ended the answer (complete, or in error).
        m_ended = true;
        this->setState(Socket::kClosed, true);
    }
}

template <class Socket> void PolicySocketOver<Socket>::onPeerClosed()
{
    end();
}

template <class Socket> void PolicySocketOver<Socket>::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_manager.onSocketClosed(m_file);
}

template class PolicySocketOver<PlatformSocket>;
template class PolicySocketOver<TlsPlatformSocket>;

namespace {

std::string withoutBrackets(const std::string& text)
{
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        return text.substr(1, text.size() - 2);
    return text;
}

// The address literal text as a socket address with port; false when it is
// none.
bool addressOf(const std::string& text, int32_t port, SocketAddress& address)
{
    sockaddr_in v4 {};
    sockaddr_in6 v6 {};
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(uint16_t(port));
        address.assign(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(uint16_t(port));
        address.assign(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<PolicyConnection> PolicySocketConnector::connect(
    PolicyFile& file, const std::string& host, int32_t port, const std::string& address, bool tls)
{
    if (!file.manager)
        return nullptr;
    const int32_t target = port == 843 && m_policyPort > 0 ? m_policyPort : port;
    // A known address is the host's own name's answer: connecting by it
    // keeps the fetch on the address the check was made for.
    const std::string known = withoutBrackets(address);
    if (!tls) {
        auto socket = std::make_unique<PolicySocket>(*file.manager, file);
        if (!socket->connectToHost(known.empty() ? withoutBrackets(host) : known, target))
            return nullptr;
        return socket;
    }
    // A TLS file comes over TLS, the server's certificate checked against
    // the host's name even when the known address is the one connected to.
    auto socket = std::make_unique<SecurePolicySocket>(*file.manager, file);
    const std::string name = withoutBrackets(host);
    SocketAddress at;
    const bool started = !known.empty() && addressOf(known, target, at)
        ? socket->connectToAddress(at, name, target)
        : socket->connectToHost(known.empty() ? name : known, target);
    if (!started)
        return nullptr;
    return socket;
}

void PolicySocketConnector::install()
{
    static PolicySocketConnector connector;
    PolicyFileManager::setConnector(&connector);
}
