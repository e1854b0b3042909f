// net/access/sockets/SocketBase.h
//
// SocketBase: the connection state every socket of the player shares, the
// bytes waiting to be sent, and the turning of state changes into the
// subclass's notifications. States: 0 closed, 1 connecting by host name,
// 2 connecting by address, 3 connected.
//
// Invariants:
//  1. Bytes handed to sendString, sendByte or sendBytes in state 0 are
//     dropped; in any other state they wait in the send buffer until a
//     flush in state 3 hands them to rawSend, in order.
//  2. Reaching state 0 is final: the transport is shut down and the object
//     closed (ASyncObject::close), after the one notification the change
//     owes: onPeerClosed for a connected socket unless quiet,
//     onConnectResult(1) for a connecting one.
//  3. sentTotal counts the bytes rawSend took since the socket last left
//     state 0.
#pragma once

#include "net/access/ASyncObject.h"
#include "net/access/sockets/ChunkedByteBuffer.h"

#include <cstdint>
#include <string>

class SocketAddress;

class SocketBase : public ASyncObject {
public:
    enum State : int32_t { kClosed = 0, kResolving = 1, kConnecting = 2, kConnected = 3 };

    explicit SocketBase(const void* player, int32_t initialState = kClosed)
        : ASyncObject(player)
        , m_state(initialState)
    {
    }

    virtual bool connectToHost(const std::string& host, int32_t port) = 0;
    virtual bool connectToAddress(const SocketAddress& address, const std::string& host, int32_t port) = 0;
    // Only in state 3: offers the buffered bytes to rawSend, a chunk's run
    // at a time, until it takes fewer than offered.
    virtual void flushSendBuffer();
    // 0 connected, 1 the attempt failed.
    virtual void onConnectResult(int /*failed*/) { }
    // An established connection was closed by the other side.
    virtual void onPeerClosed() { }
    virtual void onSendProgress(uint32_t /*pending*/, uint32_t /*sentTotal*/) { }
    // Received bytes (failed false), or a receive that failed (no bytes).
    virtual void onData(bool failed, const uint8_t* bytes, int32_t count) = 0;
    virtual const std::string& getHost() const = 0;
    virtual int32_t getPort() const = 0;
    virtual const SocketAddress& getAddress() const = 0;
    // The number of bytes the transport took (0 or less when none).
    virtual int32_t rawSend(const uint8_t* bytes, uint32_t count) = 0;
    virtual void shutdownTransport() = 0;
    virtual void setState(int32_t state, bool quiet);
    virtual bool getLocalAddress(std::string& text, int32_t& port) const = 0;
    virtual bool getRemoteAddress(std::string& text, int32_t& port) const = 0;

    void sendString(const std::string& text)
    {
        sendBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void sendByte(uint8_t byte) { sendBytes(&byte, 1); }
    void sendBytes(const uint8_t* bytes, size_t count);

    int32_t state() const { return m_state; }
    uint32_t sentTotal() const { return m_sentTotal; }
    const ChunkedByteBuffer& sendBuffer() const { return m_sendBuffer; }

private:
    int32_t m_state;
    uint32_t m_sentTotal = 0;
    ChunkedByteBuffer m_sendBuffer;
};
