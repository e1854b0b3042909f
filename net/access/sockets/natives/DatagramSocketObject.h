// net/access/sockets/natives/DatagramSocketObject.h
//
// DatagramSocketObject: the native half of vexa.net.DatagramSocket, with
// its DatagramSocketImpl over the platform's UDP socket. Addresses are
// numeric only. The receive thread posts each datagram to the player's
// queue; its delivery on the player's thread is a "data" event. A send
// refused as too long is an "ioError" 3224 delivered the same way.
// DatagramSocketClass: its class object, which answers isSupported.
//
// Invariants:
//  1. A closed socket stays closed: bind refuses it for ever.
//  2. "close" is owed from the bind that made the transport until it is
//     dispatched once (close, or the object's destruction while the core
//     still runs).
//  3. Messages of a transport that closed are dropped (a closed object is
//     found by no id).
#pragma once

#include "gen/platform/DatagramSocket.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct addrinfo;
class IOSUdpSocket;

namespace tvmplus {

class ByteArrayObject;
class DatagramSocketObject;

class DatagramSocketImpl {
public:
    // The error id of a send refused as too long.
    static constexpr int32_t kMessageTooLong = 3224;

    explicit DatagramSocketImpl(DatagramSocketObject* owner)
        : m_owner(owner)
    {
    }
    // Shuts down: the transport closes and the close event is settled.
    ~DatagramSocketImpl();
    DatagramSocketImpl(const DatagramSocketImpl&) = delete;
    DatagramSocketImpl& operator=(const DatagramSocketImpl&) = delete;

    void bind(uint32_t localPort, const std::string& localAddress);
    void connect(const std::string& remoteAddress, uint32_t remotePort);
    void receive();
    void close();
    void send(
        const uint8_t* bytes, uint32_t length, const std::string& address, uint32_t port, bool addressGiven);
    bool connected() const { return m_connected; }
    bool bound() const { return m_bound; }
    IOSUdpSocket* transport() const { return m_transport; }
    void shutdown();

    // From the player's queue: a datagram, or a send's refusal.
    void deliverDatagram(std::vector<uint8_t> bytes, const std::string& source, int sourcePort,
        const std::string& destination, int destinationPort);
    void deliverError(int32_t id);

private:
    static void receiveLoop(void* self);
    // Raises the error of id (its class by the id).
    [[noreturn]] void raise(int32_t id);
    // The numeric address list of text and port; ArgumentError 2004 when
    // none.
    addrinfo* resolve(const std::string& text, uint32_t port);
    // Binds to port 0 of "0.0.0.0" (IPv4) or "::".
    void bindAny(bool ipv6);
    void closeTransport();
    void settleCloseEvent();
    void post(int32_t errorId);

    DatagramSocketObject* m_owner;
    IOSUdpSocket* m_transport = nullptr;
    uint32_t m_transportId = 0;
    bool m_connected = false;
    bool m_bound = false;
    bool m_closed = false;
    bool m_closeEventPending = false;
};

class DatagramSocketObject final : public EventDispatcherObject {
public:
    DatagramSocketObject(VTable* vtable, ScriptObject* delegate);
    ~DatagramSocketObject() override;

    // --- Natives (declaration order) --------------------------------------------
    void bind(int32_t localPort, String* localAddress);
    void connect(String* remoteAddress, int32_t remotePort);
    void send(ByteArrayObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port);
    void receive() { m_impl->receive(); }
    void close() { m_impl->close(); }
    bool getConnected() { return m_impl->connected(); }
    bool getBound() { return m_impl->bound(); }
    String* getLocalAddress();
    int32_t getLocalPort();
    String* getRemoteAddress();
    int32_t getRemotePort();

    // The core is shutting down: no "close" then.
    bool coreShuttingDown() const;
    // Whether the platform object factory gave the object its peer (the
    // script constructor refuses one without).
    bool hasPeer() const { return m_impl != nullptr; }

private:
    std::unique_ptr<DatagramSocketImpl> m_impl;
};

class DatagramSocketClass final : public EventDispatcherClass {
public:
    using InstanceType = DatagramSocketObject;
    explicit DatagramSocketClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }
    // Above content API level 30.
    bool getIsSupported();
};

} // namespace tvmplus
