// net/access/security/sockets/PolicySocket.cpp: one socket policy fetch.
#include "net/access/security/sockets/PolicySocket.h"

#include "net/access/IPAddress.h"

PolicySocket::PolicySocket(PolicyFileManager& manager, PolicyFile& file)
    : PlatformSocket(nullptr)
    , m_manager(manager)
    , m_file(file)
{
}

void PolicySocket::poll()
{
    if (!m_ended)
        PlatformSocket::poll();
}

void PolicySocket::fail()
{
    if (m_ended)
        return;
    setState(kClosed, true);
    end();
}

void PolicySocket::onConnectResult(int failed)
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
    if (getRemoteAddress(text, port) && address.parse(text.c_str(), IPAddress::kBareOnly))
        text = address.toText();
    m_manager.onSocketConnected(m_file, true, text);
    // The request ends with its NUL.
    sendBytes(reinterpret_cast<const uint8_t*>(kRequest), sizeof kRequest);
    flushSendBuffer();
}

void PolicySocket::onData(bool failed, const uint8_t* bytes, int32_t count)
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
        setState(kClosed, true);
    }
}

void PolicySocket::onPeerClosed()
{
    end();
}

void PolicySocket::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_manager.onSocketClosed(m_file);
}

std::unique_ptr<PolicyConnection> PolicySocketConnector::connect(
    PolicyFile& file, const std::string& host, int32_t port, const std::string& address, bool tls)
{
    // No secure client socket here: a TLS fetch has no connection, so its
    // load fails.
    if (tls || !file.manager)
        return nullptr;
    const int32_t target = port == 843 && m_policyPort > 0 ? m_policyPort : port;
    auto socket = std::make_unique<PolicySocket>(*file.manager, file);
    // A known address is the host's own name's answer: connecting by it
    // keeps the fetch on the address the check was made for.
    std::string name = address.empty() ? host : address;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (!socket->connectToHost(name, target))
        return nullptr;
    return socket;
}

void PolicySocketConnector::install()
{
    static PolicySocketConnector connector;
    PolicyFileManager::setConnector(&connector);
}
