// platform/ios/services/ServerSocketState.h
//
// ServerSocketState: the state and steps of a server socket's native half
// (bind, listen, close, the addresses it reports), apart from the script
// object that wraps it. Each step answers the script error it would raise
// (its id; None when it succeeded), so the script class's natives throw
// that error with its message and class. Events go to ServerSocketEvents:
// a "connect" for each accepted connection, and a "close" once when the
// platform side closed the socket (never for the script's own close).
//
// States: created -> bound -> listening -> closed; closed is final.
#pragma once

#include "platform/ios/services/IOSServerSocket.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Error ids of the steps; their texts come from the player's message table.
enum class ServerSocketError : int32_t {
    None = 0,
    InvalidSocket = 2002, // IOError "Operation attempted on invalid socket."
    InvalidPort = 2003, // RangeError "Invalid socket port number specified."
    InvalidParameter = 2004, // ArgumentError "One of the parameters is invalid."
    OutOfBounds = 2006, // RangeError "The supplied index is out of bounds."
};

class ServerSocketEvents {
public:
    // Whether the player takes events now (it is not shutting down).
    virtual bool acceptsEvents() const { return true; }
    // "connect" with a socket on descriptor, which the handler takes.
    virtual void dispatchConnect(int descriptor) = 0;
    virtual void dispatchClose() = 0;

protected:
    ~ServerSocketEvents() = default;
};

class ServerSocketState final : public ServerSocketOwner {
public:
    ServerSocketState(
        ServerSocketEvents& events, const void* player, ASyncManager* manager, IOSServerSocket::Post post);
    // Finalisation: closes without an event (the object that would hear
    // it is the one going away).
    ~ServerSocketState();
    ServerSocketState(const ServerSocketState&) = delete;
    ServerSocketState& operator=(const ServerSocketState&) = delete;

    // localAddress empty: every IPv4 address. Only numeric hosts.
    ServerSocketError bind(int64_t localPort, const std::string& localAddress);
    ServerSocketError listen(int32_t backlog);
    // The script's close: no "close" event.
    ServerSocketError close();

    bool isBound() const { return m_bound; }
    bool isListening() const { return m_listening; }
    bool isClosed() const { return m_closed; }
    // Null without a platform socket.
    std::optional<std::string> localAddress() const;
    int localPort() const;
    IOSServerSocket* platformSocket() const { return m_platformSocket.get(); }

    void acceptedConnection(int descriptor) override;
    void platformSocketClosed() override;

private:
    // Closes the platform socket and ends in the closed state; "close" is
    // dispatched when still pending.
    void closeSocket();
    ServerSocketEvents& m_events;
    const void* m_player;
    ASyncManager* m_manager;
    IOSServerSocket::Post m_post;
    std::unique_ptr<IOSServerSocket> m_platformSocket;
    // A platform socket that closed itself: its manager still holds it
    // until that close returns, so it goes with this object.
    std::unique_ptr<IOSServerSocket> m_retired;
    bool m_listening = false;
    bool m_bound = false;
    bool m_closed = false;
    bool m_closeEventPending = true;
};
