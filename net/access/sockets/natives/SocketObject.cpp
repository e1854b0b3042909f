// net/access/sockets/natives/SocketObject.cpp: a script Socket's connect
// with its checks, the events of its connection, and the data-input and
// data-output natives over the connection.
#include "net/access/sockets/natives/SocketObject.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/Timer.h"
#include "net/access/ASyncManager.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <unistd.h>

namespace tvmplus {

namespace {

constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kNoCallerContext = 2000;
constexpr int32_t kInvalidSocket = 2002;
constexpr int32_t kInvalidPort = 2003;
constexpr int32_t kLocalWithFileSockets = 2010;
constexpr int32_t kSocketError = 2031;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kApplicationSandboxOnly = 3205;
constexpr int32_t kLocalWithFile = 1;
constexpr int32_t kNetworkingNone = 2;
constexpr int32_t kModeFirst = 0;
constexpr int kLastSilentSendVersion = 12;
// Compared with `>`, so TLS is reported as supported from API level 51 on; level 50 still goes
// without it.
constexpr int32_t kLastApiLevelWithoutTls = 50;
// The networking restriction's sandbox verdict (SecurityError 2146).
constexpr int32_t kNetworkingForbidden = 8;

// Counts a readObject or writeObject in progress, during which the socket
// may not close.
struct Depth {
    // A reference to the socket's own counter, so the socket object must outlive the guard.
    int32_t& depth;
    explicit Depth(int32_t& d)
        : depth(d)
    {
        // A count and not a flag, so nested calls each add one and the socket stays closed to
        // internalClose() until the outermost has ended.
        ++depth;
    }
    ~Depth() { --depth; }
    // A copy would run the destructor twice for one increment and leave the count too low.
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
};

// A null string becomes an empty one, so callers that must tell the two apart have to test the
// pointer first.
std::string utf8Of(String* text)
{
    return text ? textOf(text) : std::string();
}

} // namespace

// Takes the core's liveness token when there is a player core. Without one m_liveness stays an
// empty weak_ptr, which counts as expired, so onConnect() and onOutputProgress() return without
// dispatching.
SocketObject::SocketObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    if (PlayerTvmCore* vm = playerCore())
        m_liveness = vm->livenessToken();
}

// The connection is closed before the slots are released, so a connectionClosed() call that comes
// out of close() still finds the fields in place. During destruction such a call reaches this
// class's version, not a subclass's override.
SocketObject::~SocketObject()
{
    // Collected with a connection: it closes without an event.
    if (SocketConnection* connection = m_connection)
        connection->close();
    m_connection = nullptr;
    releaseFieldOfDying(this, &m_slots.m_timeoutTimer_);
    releaseFieldOfDying(this, &m_slots.m_timeoutEvent_);
    m_liveness.reset();
}

bool SocketObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_timeoutTimer_);
    gc->traceObjectPointer(m_slots.m_timeoutEvent_);
    // A plain member outside the slots, so it needs its own line here. m_connection is left out
    // because the player's registry owns it through its transport, not the collector.
    gc->traceObjectPointer(m_callerContext);
    return false;
}

// --- Connecting ---------------------------------------------------------------------

void SocketObject::internalConnect(String* host, int32_t port)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = pt->currentSecurityContext();
    if (!caller)
        pt->throwError(kNoCallerContext);
    // The field is traced by the collector, so it is stored through the write barrier. The
    // connect, the version test for output events and the security error event all read this
    // context later, when the caller is no longer on the stack.
    gc()->writeBarrier(this, &m_callerContext, caller);
    if (SocketConnection* old = m_connection)
        old->close();
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (player && player->getRestrictionMode() == kNetworkingNone)
        pt->throwSandboxViolation(kNetworkingForbidden, "Socket.connect", caller->getUrl(), "");
    // The port is taken as unsigned: a negative one is out of range too.
    if (uint32_t(port) > 0xFFFF)
        pt->raiseBuiltinError(kSecurityErrorClass, kInvalidPort);
    std::string target;
    if (host) {
        // Kept apart from target because onIOError() reports this text. The default host chosen
        // below goes into target alone.
        m_host = utf8Of(host);
        target = m_host;
    }
    // A null or an empty host means the host of the caller's own URL.
    if (target.empty())
        target = UrlResolution(caller->getUrl()).host();
    // Local content with file access is turned away here, before any transport is made.
    if (caller->sandboxType() == kLocalWithFile)
        pt->raiseBuiltinError(kSecurityErrorClass, kLocalWithFileSockets);
    // A virtual call, so a subclass can supply its own way of connecting and still share the
    // checks above.
    startConnection(target, port, kModeFirst);
}

// Makes, configures and registers a connection but does not connect it. A negative descriptor asks
// for a fresh outgoing socket; zero or above is an accepted one, which this method takes over
// whether or not it succeeds. Null means there was no player or no registry to hold the transport.
SocketConnection* SocketObject::newConnection(int acceptedDescriptor, bool secure)
{
    if (SocketConnection* old = m_connection)
        old->close();
    // Cleared after the old connection is closed, because that close may report through
    // connectionClosed() and set the flag again.
    m_failureFlag = false;
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    ASyncManager* manager = player ? player->networkObjects() : nullptr;
    if (!manager) {
        // The descriptor already belongs to this method, so on the way out it has to be closed or
        // it would leak.
        if (acceptedDescriptor >= 0)
            ::close(acceptedDescriptor);
        return nullptr;
    }
    // The player's registry owns the transport (and through it the
    // connection) and reaps it once closed.
    SocketConnection* connection;
    PlatformSocket* transport;
    if (secure) {
        connection = new SecureSocketConnection(toplevel(), this);
        auto* tls = new SecureSocketTransport(player, connection);
        tls->setTlsSupported(player->apiLevel() > kLastApiLevelWithoutTls);
        transport = tls;
    } else {
        connection = new SocketConnection(toplevel(), this);
        transport = acceptedDescriptor >= 0
            ? new ScriptSocketTransport(player, connection, acceptedDescriptor)
            : new ScriptSocketTransport(player, connection);
    }
    // The settings live on the socket object and are copied into each new connection, so a byte
    // order or encoding chosen before connecting, or during an earlier connection, still holds.
    connection->setEndian(m_endian);
    connection->setObjectEncoding(m_objectEncoding);
    // Null until internalConnect() has run, as for a socket that only adopted an accepted
    // descriptor. Its transport then gets neither a content version nor an owner tag.
    if (m_callerContext) {
        transport->setContentVersion(m_callerContext->qmvVersion());
        // Stopping the movie closes its sockets.
        transport->setOwnerTag(m_callerContext->movie());
    }
    manager->add(transport);
    // Stored last, when the connection is configured and its transport registered.
    m_connection = connection;
    return connection;
}

// Replaces the connection and starts the new one. When newConnection() returns null nothing more
// happens here: no event is sent and no error raised.
void SocketObject::startConnection(const std::string& host, int32_t port, int32_t mode)
{
    if (SocketConnection* connection = newConnection(-1)) {
        PlayerTvmCore* vm = playerCore();
        // The core and its player need no test here, since newConnection() returns null without
        // either of them.
        connection->connect(*vm->player(), m_callerContext, host, port, mode);
    }
}

// The result is not needed: on failure newConnection() has already closed the descriptor.
void SocketObject::adoptAcceptedSocket(int descriptor)
{
    newConnection(descriptor);
}

// Only builds the text of error 2048 and raises nothing. It names the content calling now, while
// onHostRefused() names the one stored at connect time. Host "a.example" with port 843 gives
// "a.example:843"; a null host gives ":843".
String* SocketObject::internalGetSecurityErrorMessage(String* host, int32_t port)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = pt->currentSecurityContext();
    const std::string requester = (host ? utf8Of(host) : std::string()) + ":" + std::to_string(port);
    return playerCore()->formatErrorMessage(kLoadRefused,
        core()->newStringUTF8OrEmpty(caller ? caller->getIdentityUrl() : ""),
        core()->newStringUTF8OrEmpty(requester.c_str()));
}

// More than a query: a connection that still exists is marked as timed out before its failure
// state is read. Once the connection is gone the answer is the flag connectionClosed() left, which
// stays until the next newConnection().
bool SocketObject::didFailureOccur()
{
    if (SocketConnection* connection = m_connection) {
        connection->markTimedOut();
        return connection->failed();
    }
    return m_failureFlag;
}

// Judges the content that last called internalConnect(), not the present caller, so it is false
// before the first connect. A null or empty version asks only for the application sandbox (type
// 5). "zarn2.0" also needs API level 8 or higher, and any other text gives false.
bool SocketObject::wasCalledByAppContent(String* version)
{
    SecurityContext* caller = m_callerContext;
    if (!caller || !caller->getDomainRecord(0) || caller->sandboxType() != 5)
        return false;
    if (!version || version->length() == 0)
        return true;
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    return version->equalsLatin1("zarn2.0") && player && player->apiLevel() > 7;
}

void SocketObject::internalClose()
{
    // A readObject() or writeObject() in progress holds a reference to the connection, so a close
    // from script run during it gets the same IOError 2002 as a socket without a connection. The
    // error call must not return, as the next statement uses the pointer.
    if (!m_connection || m_readWriteDepth != 0)
        toplevel()->throwIOError(kInvalidSocket);
    m_connection->closeLocally();
}

// --- The connection's events --------------------------------------------------------

void SocketObject::stopTimeoutTimer()
{
    // The slot may be null when no time-out timer has been set.
    if (TimerObject* timer = m_slots.m_timeoutTimer_)
        timer->stop();
}

void SocketObject::onConnect()
{
    if (!coreAlive())
        return;
    // Profiles attribute the script time of a connect to "[connectEvent]".
    CallStackEntry label(core(), core()->internStringLatin1("[connectEvent]"));
    // Stopped before the event goes out, so the time-out is no longer running while listeners
    // handle the connect.
    stopTimeoutTimer();
    dispatchEventOfType(core()->internStringLatin1("connect"), false, false);
}

// The new byte count goes out as the progress event's first figure; the total is 0, as a stream
// has no known length.
void SocketObject::onSocketData(uint32_t count)
{
    dispatchProgressEvent(core()->internStringLatin1("socketData"), false, false, count, 0);
}

void SocketObject::onClose()
{
    // Remembered because a listener may close or replace the connection. The old pointer is used
    // after the dispatch only if it is still the current one; otherwise the registry may already
    // have reaped it.
    SocketConnection* connection = m_connection;
    dispatchEventOfType(core()->internStringLatin1("close"), false, false);
    // A listener that connected again has already replaced (and closed)
    // this connection.
    if (connection && m_connection == connection)
        connection->close();
}

// A socket without a caller context, such as an adopted one that never connected, stays silent as
// well.
void SocketObject::onOutputProgress(uint32_t pending, uint32_t total)
{
    // Content before version 13 never hears of its sends.
    if (!coreAlive() || !m_callerContext || m_callerContext->qmvVersion() <= kLastSilentSendVersion)
        return;
    dispatchProgressEvent(core()->internStringLatin1("outputProgress"), false, false, pending, total);
}

// Also reached from script through internalOnError(), so there may be no connection at all. The
// timer stops first, the event goes out while the connection is still in place, and the close
// follows under the same test as in onClose().
void SocketObject::onIOError()
{
    SocketConnection* connection = m_connection;
    stopTimeoutTimer();
    dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, kSocketError,
        core()->newStringUTF8OrEmpty(m_host.c_str()));
    if (connection && m_connection == connection)
        connection->close();
}

// Only reports the refusal; it neither closes the connection nor stops the timer.
void SocketObject::onHostRefused(const std::string& requester)
{
    SecurityContext* caller = m_callerContext;
    dispatchSecurityErrorEvent(kLoadRefused,
        core()->newStringUTF8OrEmpty(caller ? caller->getIdentityUrl() : ""),
        core()->newStringUTF8OrEmpty(requester.c_str()));
}

// Keeps the outcome for didFailureOccur(), which can no longer ask the connection. It clears the
// pointer without knowing which connection closed, so an old connection must be closed before a
// new one is stored, as newConnection() does.
void SocketObject::connectionClosed(bool failed)
{
    m_failureFlag = failed;
    m_connection = nullptr;
}

// --- State and settings -------------------------------------------------------------

SocketConnection& SocketObject::live()
{
    if (!m_connection)
        toplevel()->throwIOError(kInvalidSocket);
    return *m_connection;
}

void SocketObject::flush()
{
    live().transport()->flushSendBuffer();
}

bool SocketObject::getConnected()
{
    return m_connection && m_connection->transport()
        && m_connection->transport()->state() == SocketBase::kConnected;
}

uint32_t SocketObject::getBytesAvailable()
{
    return live().available();
}

// Raises IOError 2002 without a connection, but a missing or closed transport simply counts as
// nothing pending.
uint32_t SocketObject::getBytesPending()
{
    PlatformSocket* transport = live().transport();
    return !transport || transport->isClosed() ? 0 : transport->sendBuffer().available();
}

String* SocketObject::getEndian()
{
    return core()->internStringLatin1(m_endian == DataIOBase::kLittleEndian ? "littleEndian" : "bigEndian");
}

void SocketObject::setEndian(String* type)
{
    if (!type)
        toplevel()->throwNullParameterError("endian");
    if (type->equalsLatin1("bigEndian"))
        m_endian = DataIOBase::kBigEndian;
    else if (type->equalsLatin1("littleEndian"))
        m_endian = DataIOBase::kLittleEndian;
    else
        toplevel()->throwArgumentErrorName(errors::kError2008, "type");
    if (m_connection)
        m_connection->setEndian(m_endian);
}

// Accepts 0 and 3 only; a 1, for example, raises before the field or the connection changes. The
// value is kept for later connections and passed on to the current one.
void SocketObject::setObjectEncoding(uint32_t version)
{
    if (version != 0 && version != 3)
        toplevel()->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    m_objectEncoding = version;
    if (m_connection)
        m_connection->setObjectEncoding(version);
}

void SocketObject::checkAddressQuery()
{
    // The device grants address queries; the caller must be application
    // content.
    SecurityContext* caller = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
    if (!caller || !caller->isApplicationSandbox())
        toplevel()->raiseBuiltinError(kSecurityErrorClass, kApplicationSandboxOnly);
}

// The permission check comes first, so content outside the application sandbox gets SecurityError
// 3205 even on an unconnected socket. Without a transport the result is false and text and port
// keep the caller's values.
bool SocketObject::addressOf(bool remote, std::string& text, int32_t& port)
{
    checkAddressQuery();
    PlatformSocket* transport = m_connection ? m_connection->transport() : nullptr;
    if (!transport)
        return false;
    return remote ? transport->getRemoteAddress(text, port) : transport->getLocalAddress(text, port);
}

String* SocketObject::getLocalAddress()
{
    std::string text;
    int32_t port = 0;
    // An address that is unavailable or empty is returned as null, not as an empty string.
    return addressOf(false, text, port) && !text.empty() ? core()->newStringUTF8OrEmpty(text.c_str())
                                                         : nullptr;
}

int32_t SocketObject::getLocalPort()
{
    std::string text;
    int32_t port = 0;
    // 0 stands for a port that could not be found out.
    return addressOf(false, text, port) ? port : 0;
}

String* SocketObject::getRemoteAddress()
{
    std::string text;
    int32_t port = 0;
    return addressOf(true, text, port) && !text.empty() ? core()->newStringUTF8OrEmpty(text.c_str())
                                                        : nullptr;
}

int32_t SocketObject::getRemotePort()
{
    std::string text;
    int32_t port = 0;
    return addressOf(true, text, port) ? port : 0;
}

// --- Reads and writes ---------------------------------------------------------------

bool SocketObject::readBoolean()
{
    return live().readBoolean();
}

int32_t SocketObject::readByte()
{
    // The cast restores the sign: byte 0xFF reads as -1 and 0x80 as -128.
    return int8_t(live().readUnsignedByte());
}

uint32_t SocketObject::readUnsignedByte()
{
    return live().readUnsignedByte();
}

int32_t SocketObject::readShort()
{
    // Sign-extends from 16 bits, so 0xFFFE reads as -2.
    return int16_t(live().readUnsignedShort());
}

uint32_t SocketObject::readUnsignedShort()
{
    return live().readUnsignedShort();
}

int32_t SocketObject::readInt()
{
    return int32_t(live().readUnsignedInt());
}

uint32_t SocketObject::readUnsignedInt()
{
    return live().readUnsignedInt();
}

double SocketObject::readFloat()
{
    return live().readFloat();
}

double SocketObject::readDouble()
{
    return live().readDouble();
}

String* SocketObject::readMultiByte(uint32_t length, String* charSet)
{
    // Fetched before the argument is tested, so an unconnected socket raises IOError 2002 even
    // when charSet is null. The other methods with object arguments keep this order.
    SocketConnection& in = live();
    if (!charSet)
        toplevel()->throwNullParameterError("charSet");
    return in.readMultiByte(length, charSet);
}

String* SocketObject::readUTF()
{
    return live().readUTF();
}

String* SocketObject::readUTFBytes(uint32_t length)
{
    return live().readUTFBytes(length);
}

void SocketObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    SocketConnection& in = live();
    if (!bytes)
        toplevel()->throwNullParameterError("bytes");
    in.readBytes(bytes->store(), offset, length);
}

Atom SocketObject::readObject()
{
    SocketConnection& in = live();
    // Taken after live(), so a missing connection raises without touching the count, and held
    // until the object has been read.
    Depth depth(m_readWriteDepth);
    return in.readObject();
}

void SocketObject::writeBoolean(bool value)
{
    live().writeBoolean(value);
}

void SocketObject::writeByte(int32_t value)
{
    live().writeByte(value);
}

void SocketObject::writeShort(int32_t value)
{
    live().writeShort(value);
}

void SocketObject::writeInt(int32_t value)
{
    live().writeInt(value);
}

void SocketObject::writeUnsignedInt(uint32_t value)
{
    // The cast keeps the 32 bits: 4294967295 is passed as -1 and both are written as four 0xFF
    // bytes.
    live().writeInt(int32_t(value));
}

void SocketObject::writeFloat(double value)
{
    live().writeFloat(value);
}

void SocketObject::writeDouble(double value)
{
    live().writeDouble(value);
}

void SocketObject::writeMultiByte(String* value, String* charSet)
{
    // The tests run in a fixed order, which decides the error when several apply: connection, then
    // value, then charSet.
    SocketConnection& out = live();
    if (!value)
        toplevel()->throwNullParameterError("value");
    if (!charSet)
        toplevel()->throwNullParameterError("charSet");
    out.writeMultiByte(value, charSet);
}

void SocketObject::writeUTF(String* value)
{
    SocketConnection& out = live();
    if (!value)
        toplevel()->throwNullParameterError("value");
    out.writeUTF(value);
}

void SocketObject::writeUTFBytes(String* value)
{
    SocketConnection& out = live();
    if (!value)
        toplevel()->throwNullParameterError("value");
    out.writeUTFBytes(value);
}

void SocketObject::writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    SocketConnection& out = live();
    if (!bytes)
        toplevel()->throwNullParameterError("bytes");
    out.writeBytes(bytes->store(), offset, length);
}

void SocketObject::writeObject(Atom object)
{
    SocketConnection& out = live();
    // Serializing may take a while in script terms; until the guard ends, internalClose() refuses
    // to close the connection that out refers to.
    Depth depth(m_readWriteDepth);
    out.writeObject(object);
}

// --- XMLSocketObject ----------------------------------------------------------------

XMLSocketObject::~XMLSocketObject()
{
    releaseFieldOfDying(this, &m_slots.m_internalSocket_);
    releaseFieldOfDying(this, &m_slots.m_rcvBuffer_);
}

// Both slots hold collected objects and must be traced to stay alive with this one. The destructor
// releases the same two, so a further object slot belongs in both places.
bool XMLSocketObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_internalSocket_);
    gc->traceObjectPointer(m_slots.m_rcvBuffer_);
    return false;
}

} // namespace tvmplus
