// net/access/sockets/natives/SocketObject.h
//
// SocketObject: the native half of vexa.net.Socket. Each connect makes one
// SocketConnection with its transport, registered with the player's
// network objects, whose poll (the network step) brings its events back
// here as "connect", "socketData", "close" and "ioError". The script half
// owns the connect time-out; a refusal of the policy check is only marked
// on the connection and reported by that time-out.
// XMLSocketObject: the native half of vexa.net.XMLSocket (its slots only;
// all its traffic goes through its internal Socket). SocketClass: the class
// object of Socket and, through SecureSocketClass, of its secure subclass.
//
// Invariants:
//  1. m_connection is null or a connection whose owner is this object;
//     whatever closes it (close, a replacing connect, the transport's own
//     close) clears it first.
//  2. Once the VM core's liveness token is gone, "connect" is not
//     dispatched.
//  3. Every read, write and flush without a connection raises IOError 2002
//     and changes nothing.
#pragma once

#include "gen/platform/Socket.h"
#include "gen/platform/XMLSocket.h"
#include "net/access/sockets/natives/SocketConnection.h"
#include "player/events/natives/EventClasses.h"
#include "player/events/natives/EventDispatcherObject.h"

#include <memory>
#include <string>

class SecurityContext;

namespace tvmplus {

class ByteArrayObject;

class SocketObject : public EventDispatcherObject, public SocketConnectionOwner {
public:
    SocketObject(VTable* vtable, ScriptObject* delegate);
    ~SocketObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    SocketConnection* connection() const { return m_connection; }
    // Closes the current connection without an event, clears the failure
    // flag and connects anew (mode 0 by host name after the policy check).
    virtual void startConnection(const std::string& host, int32_t port, int32_t mode);
    // A server socket's accepted connection on descriptor (which this
    // takes): no security check and no connect follow.
    void adoptAcceptedSocket(int descriptor);

    // --- SocketConnectionOwner ----------------------------------------------------
    void onConnect() override;
    void onSocketData(uint32_t count) override;
    void onClose() override;
    void onOutputProgress(uint32_t pending, uint32_t total) override;
    void onIOError() override;
    void connectionClosed(bool failed) override;
    void onHostRefused(const std::string& requester) override;

    // --- Natives (declaration order) --------------------------------------------
    virtual void internalConnect(String* host, int32_t port);
    String* internalGetSecurityErrorMessage(String* host, int32_t port);
    bool didFailureOccur();
    bool wasCalledByAppContent(String* version);
    void internalOnError() { onIOError(); }
    void internalClose();
    void flush();
    bool getConnected();
    uint32_t getBytesAvailable();
    uint32_t getBytesPending();
    String* getEndian();
    void setEndian(String* type);
    uint32_t getObjectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t version);
    String* getLocalAddress();
    int32_t getLocalPort();
    String* getRemoteAddress();
    int32_t getRemotePort();
    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
    String* readMultiByte(uint32_t length, String* charSet);
    String* readUTF();
    String* readUTFBytes(uint32_t length);
    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    Atom readObject();
    void writeBoolean(bool value);
    void writeByte(int32_t value);
    void writeShort(int32_t value);
    void writeInt(int32_t value);
    void writeUnsignedInt(uint32_t value);
    void writeFloat(double value);
    void writeDouble(double value);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeObject(Atom object);

    platformlib::SocketSlots m_slots {};

protected:
    // A new connection of this object on a new transport (the TLS one when
    // secure), registered with the player's network objects; null (nothing
    // made) without a player.
    SocketConnection* newConnection(int acceptedDescriptor, bool secure = false);
    SecurityContext* callerContext() const { return m_callerContext; }

private:
    // The connection, or IOError 2002 without one.
    SocketConnection& live();
    // The caller's context when the player grants address queries to it:
    // SecurityError 3205 for content outside the application sandbox.
    void checkAddressQuery();
    bool addressOf(bool remote, std::string& text, int32_t& port);
    void stopTimeoutTimer();
    bool coreAlive() const { return !m_liveness.expired(); }

    SocketConnection* m_connection = nullptr;
    int32_t m_readWriteDepth = 0;
    bool m_failureFlag = false;
    std::string m_host;
    SecurityContext* m_callerContext = nullptr;
    int32_t m_endian = DataIOBase::kBigEndian;
    uint32_t m_objectEncoding = DataIOBase::kDefaultObjectEncoding;
    std::weak_ptr<const void> m_liveness;
};

class SocketClass : public EventDispatcherClass {
public:
    using InstanceType = SocketObject;
    explicit SocketClass(VTable* cvtable)
        : EventDispatcherClass(cvtable)
    {
    }

    platformlib::SocketClassSlots m_slots {};
};

class XMLSocketObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~XMLSocketObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::XMLSocketSlots m_slots {};
};

} // namespace tvmplus
