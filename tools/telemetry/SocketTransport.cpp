// tools/telemetry/SocketTransport.cpp
#include "tools/telemetry/SocketTransport.h"

// Owns one socket to a fixed host and port and relays between it and a listener. Outgoing bytes
// are appended to the socket and sent in the same call. The socket's events come back through the
// private overrides, which set the connected flag before they tell the listener, so a listener
// that asks sees the new state.
SocketTransport::SocketTransport(std::string host, int32_t port)
    : m_host(std::move(host))
    , m_port(port)
    , m_socket(std::make_unique<TelemetrySocket>(*this))
{
}

SocketTransport::~SocketTransport() = default;

bool SocketTransport::connect()
{
    disconnect();
    // Each attempt gets a new socket, so nothing queued on the earlier one carries over.
    m_socket = std::make_unique<TelemetrySocket>(*this);
    if (!m_socket->connect(m_host, m_port)) {
        disconnect();
        return false;
    }
    return true;
}

void SocketTransport::disconnect()
{
    if (m_socket)
        m_socket->close();
    // Cleared here as well, so the flag holds whether or not close() reports back through
    // socketClosed().
    m_connected = false;
}

void SocketTransport::send(const uint8_t* bytes, uint32_t length)
{
    if (!m_socket)
        return;
    m_socket->append(bytes, length);
    m_socket->send();
}

void SocketTransport::flush()
{
    if (m_socket)
        m_socket->send();
}

uint32_t SocketTransport::memoryUsed() const
{
    uint32_t bytes = uint32_t(m_host.size()) + 64;
    if (m_socket)
        bytes += 1264 + m_socket->bufferSize();
    return bytes;
}

uint64_t SocketTransport::takeTransmitTime()
{
    return m_socket ? m_socket->takeTransmitTime() : 0;
}

void SocketTransport::tick()
{
    if (m_socket)
        m_socket->pump();
}

void SocketTransport::socketConnected()
{
    m_connected = true;
    if (m_listener)
        m_listener->transportConnected();
}

void SocketTransport::socketClosed()
{
    onClosed();
}

void SocketTransport::socketData(const uint8_t* bytes, uint32_t length)
{
    if (m_listener)
        m_listener->transportReceived(bytes, length);
}

void SocketTransport::onClosed()
{
    m_connected = false;
    if (m_socket && m_listener)
        m_listener->transportClosed();
}
