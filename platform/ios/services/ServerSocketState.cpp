// platform/ios/services/ServerSocketState.cpp
#include "platform/ios/services/ServerSocketState.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <netinet/in.h>
#include <unistd.h>

// Runs a server socket through bind, listen and close, and turns what the platform socket reports
// into events. bind creates the platform socket, listen starts its accepting, and every way of
// ending goes through closeSocket, which decides whether a close event is due. The pending flag
// must therefore be set or cleared before closeSocket is called.
ServerSocketState::ServerSocketState(
    ServerSocketEvents& events, const void* player, ASyncManager* manager, IOSServerSocket::Post post)
    : m_events(events)
    , m_player(player)
    , m_manager(manager)
    , m_post(std::move(post))
{
}

ServerSocketState::~ServerSocketState()
{
    m_closeEventPending = false;
    closeSocket();
}

ServerSocketError ServerSocketState::bind(int64_t localPort, const std::string& localAddress)
{
    if (m_bound || m_closed || m_platformSocket)
        return ServerSocketError::InvalidSocket;
    // Too large and negative ports fail differently: 70000 answers InvalidPort here, while -1
    // skips the lookup below and answers InvalidParameter.
    if (localPort > 65535)
        return ServerSocketError::InvalidPort;
    const std::string host = localAddress.empty() ? "0.0.0.0" : localAddress;
    addrinfo* found = nullptr;
    // A negative port is no service name getaddrinfo knows: no result.
    if (localPort >= 0)
        resolvePassive(found, host.c_str(), uint16_t(localPort), AI_NUMERICHOST | AI_PASSIVE, AF_UNSPEC,
            SOCK_STREAM, IPPROTO_TCP);
    if (!found)
        return ServerSocketError::InvalidParameter;
    m_platformSocket = std::make_unique<IOSServerSocket>(this, m_player, m_manager, m_post);
    m_closeEventPending = true;
    const bool bound = socketBindFirst(m_platformSocket->handle(), found);
    freeAddressList(found);
    if (!bound) {
        // A failed bind drops the platform socket but leaves m_closed false, so bind may be tried
        // again with another address or port.
        m_platformSocket->closeFromOwner();
        m_platformSocket.reset();
        return ServerSocketError::InvalidSocket;
    }
    m_bound = true;
    return ServerSocketError::None;
}

ServerSocketError ServerSocketState::listen(int32_t backlog)
{
    if (!m_bound)
        return ServerSocketError::InvalidSocket;
    if (backlog < 0)
        return ServerSocketError::OutOfBounds;
    if (!m_platformSocket)
        return ServerSocketError::InvalidSocket;
    // A second listen while already listening succeeds without starting again, and its backlog has
    // no effect.
    if (!m_listening)
        m_listening = m_platformSocket->startAccepting(backlog);
    return ServerSocketError::None;
}

ServerSocketError ServerSocketState::close()
{
    if (!m_platformSocket)
        return ServerSocketError::InvalidSocket;
    // Cleared before closeSocket, which would otherwise dispatch the event for the script's own
    // close.
    m_closeEventPending = false;
    closeSocket();
    return ServerSocketError::None;
}

std::optional<std::string> ServerSocketState::localAddress() const
{
    if (!m_platformSocket)
        return std::nullopt;
    std::string text;
    int port = 0;
    socketLocalAddress(m_platformSocket->handle(), text, port);
    return text;
}

int ServerSocketState::localPort() const
{
    return m_platformSocket ? socketLocalPort(m_platformSocket->handle()) : 0;
}

void ServerSocketState::acceptedConnection(int descriptor)
{
    // The descriptor belongs to this method until the handler takes it, so a connection nobody
    // will hear of is closed here.
    if (m_closed || !m_events.acceptsEvents()) {
        ::close(descriptor);
        return;
    }
    m_events.dispatchConnect(descriptor);
}

void ServerSocketState::platformSocketClosed()
{
    // Called from inside the platform socket's close: it must outlive it.
    m_retired = std::move(m_platformSocket);
    closeSocket();
}

void ServerSocketState::closeSocket()
{
    // Taken before the reset below. A socket that closed itself has already moved to m_retired,
    // and still counts as one whose close is reported.
    const bool hadSocket = m_platformSocket || m_retired;
    if (m_platformSocket) {
        m_platformSocket->closeFromOwner();
        m_platformSocket.reset();
    }
    if (hadSocket && m_closeEventPending && m_events.acceptsEvents()) {
        // Cleared before the dispatch, so a handler that calls back into close cannot cause a
        // second event.
        m_closeEventPending = false;
        m_events.dispatchClose();
    }
    m_listening = false;
    m_bound = false;
    m_closed = true;
}
