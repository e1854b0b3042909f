// tools/telemetry/TelemetrySocket.h
//
// TelemetrySocket: the stream's TCP client. It connects without blocking
// and does its work when pumped, on the player's thread: the connect's
// outcome, sending what is queued, and reading what arrived, each reported
// to its client. Bytes given while it connects are queued; once it is
// closed they are dropped. It keeps the time spent in its sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TelemetrySocketClient {
public:
    virtual ~TelemetrySocketClient() = default;
    virtual void socketConnected() = 0;
    // A refused connect, a drop or a read error.
    virtual void socketClosed() = 0;
    virtual void socketData(const uint8_t* bytes, uint32_t length) = 0;
};

class TelemetrySocket {
public:
    explicit TelemetrySocket(TelemetrySocketClient& client)
        : m_client(client)
    {
    }
    ~TelemetrySocket();
    TelemetrySocket(const TelemetrySocket&) = delete;
    TelemetrySocket& operator=(const TelemetrySocket&) = delete;

    // False when the socket is already open or the address is not usable.
    bool connect(const std::string& host, int32_t port);
    // Closes without telling the client.
    void close();
    void append(const uint8_t* bytes, uint32_t length);
    void send();
    void pump();

    bool isOpen() const { return m_fd >= 0; }
    bool isConnected() const { return m_state == State::Connected; }
    uint32_t bufferSize() const { return uint32_t(m_pending.capacity()); }
    uint64_t takeTransmitTime()
    {
        const uint64_t t = m_transmitMicros;
        m_transmitMicros = 0;
        return t;
    }

private:
    enum class State { Closed, Connecting, Connected };
    void closeAndReport();

    TelemetrySocketClient& m_client;
    int m_fd = -1;
    State m_state = State::Closed;
    std::vector<uint8_t> m_pending;
    uint64_t m_transmitMicros = 0;
};
