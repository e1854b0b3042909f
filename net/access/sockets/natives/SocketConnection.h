// net/access/sockets/natives/SocketConnection.h
//
// SocketConnection: one connect attempt of a script stream socket. It owns
// the received bytes (a chunked queue the transport appends to) and reads
// them through the data-input operations in the owner's byte order and
// object encoding; its data-output operations append to the transport's
// send buffer, which the owner's flush sends. ScriptSocketTransport is the
// PlatformSocket it drives: its events come back here on the player's
// thread and go on to the owner. SecureSocketConnection: the connection of
// a secure socket, whose check names a TLS target and whose transport's
// connection-result code reaches the owner before the connect's outcome.
//
// Invariants:
//  1. The transport outlives the connection's close and destroys the
//     connection when it is destroyed itself; the connection only closes
//     the transport, never deletes it.
//  2. From close on the connection has no owner: later transport events
//     reach nobody.
//  3. A read takes bytes only when all it needs are there (EOFError 2030
//     otherwise, nothing consumed).
#pragma once

#include "net/access/sockets/ChunkedByteBuffer.h"
#include "net/access/sockets/PlatformSocket.h"
#include "net/access/sockets/TlsPlatformSocket.h"
#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/bytes/DataOutput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class CorePlayer;
class SecurityContext;
class UrlStreamSecurity;

namespace tvmplus {

// What a connection tells the script socket object that owns it.
class SocketConnectionOwner {
public:
    virtual void onConnect() = 0;
    virtual void onSocketData(uint32_t count) = 0;
    // The peer closed the connection.
    virtual void onClose() = 0;
    virtual void onOutputProgress(uint32_t pending, uint32_t total) = 0;
    // A failed connect or read.
    virtual void onIOError() = 0;
    // The connection closed: its failed flag, which the owner keeps.
    virtual void connectionClosed(bool failed) = 0;
    // The player's configuration does not let sockets reach the host:
    // "securityError" 2048 naming requester (host, colon, port).
    virtual void onHostRefused(const std::string& /*requester*/) { }
    // A secure connection's result code, just before its connect's outcome.
    virtual void onConnectionResult(int32_t /*code*/) { }

protected:
    ~SocketConnectionOwner() = default;
};

class SocketConnection : public DataInput, public DataOutput {
public:
    // How the transport was connected: by host name, or with the mode a
    // resolved address came with.
    static constexpr int32_t kModeByHostName = 3;

    SocketConnection(Toplevel* toplevel, SocketConnectionOwner* owner);
    virtual ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // The transport this connection drives; made with it and owned by
    // whoever reclaims closed transports (the player's registry).
    PlatformSocket* transport() const { return m_transport; }
    void setTransport(PlatformSocket* transport) { m_transport = transport; }
    // Whether the transport speaks TLS: the check then names a
    // "tlssocket://" target and requires a socket file served over TLS.
    bool secure() const { return m_secure; }
    SocketConnectionOwner* owner() const { return m_owner; }

    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override { return m_receiveBuffer.available(); }
    void read(void* dst, uint32_t count) override;
    // The received bytes in one piece for the object readers: the head
    // chunk's when it holds them all, else a copy (what they then take is
    // consumed by reads as usual).
    const uint8_t* availableBytes() override;
    void write(const void* src, uint32_t count) override;

    // Nothing once the transport is closed; else connects by host name.
    bool connectByHost(const std::string& host, int32_t port);
    // The security check of a connect by caller to host and port, then the
    // connect it allows (onPolicyResult). A host the player's configuration
    // keeps sockets from is refused at once, closing the connection.
    void connect(
        CorePlayer& player, SecurityContext* caller, const std::string& host, int32_t port, int32_t mode);
    // The check's verdict: refused marks the connection failed (the owner's
    // time-out reports it); allowed connects by host name, and a transport
    // that will not start is an "ioError".
    void onPolicyResult(bool allowed);
    // The owner's local close while connecting counts as a failed connect
    // (its "ioError" comes from inside this call); closing a connected
    // socket reports nothing. Then the connection closes.
    void closeLocally();
    // Hands the failed flag to the owner, forgets it, closes the transport.
    void close();

    // Script code was told of the time-out: a later success closes quietly.
    void markTimedOut() { m_timedOut = true; }
    bool failed() const { return m_failed; }
    void setFailed(bool failed) { m_failed = failed; }
    int32_t mode() const { return m_mode; }
    const ChunkedByteBuffer& receiveBuffer() const { return m_receiveBuffer; }

    // The transport's events (player thread).
    void onConnectResult(int failed);
    void onConnectionResult(int32_t code);
    void onData(bool error, const uint8_t* bytes, int32_t length);
    void onClosed();
    void onOutputProgress(uint32_t pending, uint32_t total);
    // The transport closed (by this connection, its own failure or the
    // player's reset): the owner is let go.
    void onTransportClosed();

protected:
    bool m_secure = false;

private:
    Toplevel* m_toplevel;
    SocketConnectionOwner* m_owner;
    PlatformSocket* m_transport = nullptr;
    ChunkedByteBuffer m_receiveBuffer;
    std::vector<uint8_t> m_flatCopy;
    int32_t m_mode = 0;
    std::string m_host;
    int32_t m_port = 0;
    bool m_timedOut = false;
    bool m_failed = false;
};

class SecureSocketConnection final : public SocketConnection {
public:
    SecureSocketConnection(Toplevel* toplevel, SocketConnectionOwner* owner)
        : SocketConnection(toplevel, owner)
    {
        m_secure = true;
    }
};

// What the connection's transport answers, whichever socket it is.
class ConnectionTransport {
public:
    virtual SocketConnection* connection() const = 0;

protected:
    ~ConnectionTransport() = default;
};

// The transport of a script socket: a PlatformSocket (or the TLS one) that
// forwards its four events unchanged to its connection, which it destroys
// when it is destroyed. The connection and its transport are made as a pair
// by the script socket's newConnection.
template <class Socket> class ForwardingPlatformSocket final : public Socket, public ConnectionTransport {
public:
    // The socket's own arguments after the connection (an accepted
    // descriptor: connected from the start).
    template <class... Rest>
    ForwardingPlatformSocket(const void* player, SocketConnection* connection, Rest... rest)
        : Socket(player, rest...)
        , m_connection(connection)
    {
        connection->setTransport(this);
    }
    ~ForwardingPlatformSocket() override
    {
        SocketConnection* connection = m_connection;
        m_connection = nullptr;
        delete connection;
    }

    SocketConnection* connection() const override { return m_connection; }

    void onConnectResult(int failed) override
    {
        if constexpr (std::is_base_of_v<TlsPlatformSocket, Socket>)
            m_connection->onConnectionResult(this->connectionResult());
        m_connection->onConnectResult(failed);
    }
    void onPeerClosed() override { m_connection->onClosed(); }
    void onSendProgress(uint32_t pending, uint32_t total) override
    {
        m_connection->onOutputProgress(pending, total);
    }
    void onData(bool failed, const uint8_t* bytes, int32_t count) override
    {
        m_connection->onData(failed, bytes, count);
    }
    void onClose() override
    {
        Socket::onClose();
        if (m_connection)
            m_connection->onTransportClosed();
    }

private:
    SocketConnection* m_connection;
};

using ScriptSocketTransport = ForwardingPlatformSocket<PlatformSocket>;
using SecureSocketTransport = ForwardingPlatformSocket<TlsPlatformSocket>;

} // namespace tvmplus
