// net/access/sockets/natives/SocketConnection.cpp
#include "net/access/sockets/natives/SocketConnection.h"

namespace tvmplus {

SocketConnection::SocketConnection(Toplevel* toplevel, SocketConnectionOwner* owner)
    : m_toplevel(toplevel)
    , m_owner(owner)
{
}

SocketConnection::~SocketConnection() = default;

ScriptSocketTransport::~ScriptSocketTransport()
{
    SocketConnection* connection = m_connection;
    m_connection = nullptr;
    delete connection;
}

void SocketConnection::read(void* dst, uint32_t count)
{
    checkAvailable(count);
    m_receiveBuffer.read(static_cast<uint8_t*>(dst), count, false);
}

void SocketConnection::write(const void* src, uint32_t count)
{
    if (m_transport)
        m_transport->sendBytes(static_cast<const uint8_t*>(src), count);
}

bool SocketConnection::connectByHost(const std::string& host, int32_t port)
{
    if (!m_transport || m_transport->isClosed())
        return false;
    m_mode = kModeByHostName;
    return m_transport->connect(host, port);
}

void SocketConnection::closeLocally()
{
    if (m_transport && !m_transport->isClosed())
        m_transport->setState(SocketBase::kClosed, true);
    close();
}

void SocketConnection::close()
{
    if (SocketConnectionOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->connectionClosed(m_failed);
    }
    if (ScriptSocketTransport* transport = m_transport) {
        if (!transport->isClosed())
            transport->close();
    }
}

void SocketConnection::onConnectResult(int failed)
{
    SocketConnectionOwner* owner = m_owner;
    if (!owner)
        return;
    if (failed) {
        owner->onIOError();
        return;
    }
    if (m_timedOut) {
        // Script code has already heard of the time-out.
        m_failed = true;
        close();
        return;
    }
    owner->onConnect();
}

void SocketConnection::onData(bool error, const uint8_t* bytes, int32_t length)
{
    SocketConnectionOwner* owner = m_owner;
    if (!owner)
        return;
    if (error) {
        owner->onIOError();
        return;
    }
    if (length <= 0)
        return;
    // The queue's positions are 32-bit: a peer that sends 4 GiB that
    // nobody reads fails the connection instead of wrapping them.
    if (uint64_t(m_receiveBuffer.available()) + uint64_t(length) > UINT32_MAX - ChunkedByteBuffer::kChunkStep
        || !m_receiveBuffer.write(bytes, uint32_t(length))) {
        owner->onIOError();
        return;
    }
    owner->onSocketData(uint32_t(length));
}

void SocketConnection::onClosed()
{
    if (SocketConnectionOwner* owner = m_owner)
        owner->onClose();
}

void SocketConnection::onOutputProgress(uint32_t pending, uint32_t total)
{
    if (SocketConnectionOwner* owner = m_owner)
        owner->onOutputProgress(pending, total);
}

} // namespace tvmplus
