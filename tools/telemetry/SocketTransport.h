// tools/telemetry/SocketTransport.h
//
// SocketTransport: carries the telemetry stream to the configured host over
// one TelemetrySocket. A refused connect or a drop closes the stream for
// the rest of the player's life: there is no reconnect.
#pragma once

#include "tools/telemetry/TelemetrySocket.h"

#include <cstdint>
#include <memory>
#include <string>

class TelemetryTransportListener {
public:
    virtual ~TelemetryTransportListener() = default;
    virtual void transportConnected() { }
    virtual void transportClosed() = 0;
    virtual void transportReceived(const uint8_t* bytes, uint32_t length) = 0;
};

class SocketTransport : public TelemetrySocketClient {
public:
    static constexpr int32_t kDefaultPort = 7934;

    SocketTransport(std::string host, int32_t port);
    ~SocketTransport() override;

    virtual void setListener(TelemetryTransportListener* listener) { m_listener = listener; }
    virtual bool connect();
    virtual void disconnect();
    virtual bool isConnected() const { return m_connected; }
    virtual void send(const uint8_t* bytes, uint32_t length);
    virtual void flush();
    virtual uint32_t memoryUsed() const;
    virtual uint64_t takeTransmitTime();
    // Pumps the socket: its events reach the listener here, on the caller's
    // (the player's) thread.
    virtual void tick();

    const std::string& host() const { return m_host; }
    int32_t port() const { return m_port; }

private:
    void socketConnected() override;
    void socketClosed() override;
    void socketData(const uint8_t* bytes, uint32_t length) override;
    void onClosed();

    bool m_connected = false;
    std::string m_host;
    int32_t m_port;
    std::unique_ptr<TelemetrySocket> m_socket;
    TelemetryTransportListener* m_listener = nullptr;
};
