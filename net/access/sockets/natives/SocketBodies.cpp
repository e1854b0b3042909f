// net/access/sockets/natives/SocketBodies.cpp: the script halves of Socket
// (the connect time-out and the order of a connect's steps) and XMLSocket
// (zero-ended messages over its internal Socket).
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/DatagramSocket.h"
#include "gen/platform/DatagramSocketDataEvent.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/SecurityErrorEvent.h"
#include "gen/platform/ServerSocket.h"
#include "gen/platform/ServerSocketConnectEvent.h"
#include "gen/platform/Socket.h"
#include "gen/platform/Timer.h"
#include "gen/platform/XMLSocket.h"
#include "net/access/SecurityContext.h"
#include "net/access/sockets/natives/DatagramSocketObject.h"
#include "net/access/sockets/natives/ServerSocketObject.h"
#include "net/access/sockets/natives/SocketObject.h"
#include "net/access/sockets/natives/XMLSocketFraming.h"
#include "player/core/vm/BoundMethod.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/events/natives/EventBodySupport.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace socketbodies {

using SocketSlots = platformlib::SocketSlotsAccess<>;
using XMLSlots = platformlib::XMLSocketSlotsAccess<>;
using platformlib::SocketDispatch;
using platformlib::TimerDispatch;
using platformlib::XMLSocketDispatch;

constexpr uint32_t kDefaultTimeout = 20000;
constexpr uint32_t kMinTimeout = 250;

Atom textAtom(String* text)
{
    return text ? text->toAtom() : kNullObjectAtom;
}

TimerObject* timerOf(SocketObject* self)
{
    return SocketSlots(self).timeoutTimer_();
}

// The internal socket, or the null-reference error when there is none.
SocketObject* internalOf(Toplevel* top, XMLSocketObject* self)
{
    SocketObject* socket = XMLSlots(self).internalSocket_();
    if (!socket)
        top->throwTypeError(1009);
    return socket;
}

// What XMLSocket re-dispatches of its internal socket, in the order it
// listens.
struct SocketListener {
    const char* type;
    uint32_t method;
};
constexpr SocketListener kSocketListeners[] = {
    { "close", XMLSocketDispatch::reflectEvent },
    { "connect", XMLSocketDispatch::reflectEvent },
    { "ioError", XMLSocketDispatch::reflectEvent },
    { "securityError", XMLSocketDispatch::reflectEvent },
    { "socketData", XMLSocketDispatch::scanAndSendEvent },
};

} // namespace socketbodies

using namespace socketbodies;

// --- Socket -------------------------------------------------------------------------

void Socket_construct(SocketObject* self, String* p_host, int32_t p_port, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    callByDispatchId(s.toplevel(), self, SocketDispatch::init_);
    if (p_host)
        callByDispatchId(s.toplevel(), self, SocketDispatch::connect, p_host->toAtom(), intToAtom(p_port));
}

void Socket_init_(SocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    SocketSlots slots(self);
    if (slots.timeoutTimer_())
        return;
    Toplevel* top = s.toplevel();
    slots.setTimeout_(kDefaultTimeout);
    Atom argv[3] = { kNullObjectAtom, s.core()->doubleToAtom(kDefaultTimeout), intToAtom(0) };
    auto* timer = atomPointer<TimerObject>(platformlib::Timer_new(top, 2, argv));
    slots.setTimeoutTimer_(timer);
    callByDispatchId(top, timer, platformlib::EventDispatcherDispatch::addEventListener,
        s.core()->internStringLatin1("timer")->toAtom(),
        boundMethod(top, self, SocketDispatch::onTimeout)->toAtom());
}

void Socket_connect(SocketObject* self, String* p_host, int32_t p_port, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(top, self, SocketDispatch::init_);
    SocketSlots slots(self);
    // The refusal's text is fixed now, for this host and port.
    const Atom message = callByDispatchId(
        top, self, SocketDispatch::internalGetSecurityErrorMessage, textAtom(p_host), intToAtom(p_port));
    Atom argv[6] = { kNullObjectAtom, s.core()->internStringLatin1("securityError")->toAtom(), kFalseAtom,
        kFalseAtom, message, intToAtom(0) };
    slots.setTimeoutEvent_(atomPointer<TextEventObject>(platformlib::SecurityErrorEvent_new(top, 5, argv)));
    TimerObject* timer = timerOf(self);
    callByDispatchId(top, timer, TimerDispatch::reset);
    callByDispatchId(top, timer, TimerDispatch::delay_set, s.core()->uintToAtom(slots.timeout_()));
    callByDispatchId(top, timer, TimerDispatch::start);
    callByDispatchId(top, self, SocketDispatch::internalConnect, textAtom(p_host), intToAtom(p_port));
}

uint32_t Socket_get_timeout(SocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return SocketSlots(self).timeout_();
}

void Socket_set_timeout(SocketObject* self, uint32_t p_value, MethodEnv* env)
{
    BodyScope s(env);
    SocketSlots(self).setTimeout_(p_value < kMinTimeout ? kMinTimeout : p_value);
}

void Socket_close(SocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(top, self, SocketDispatch::init_);
    TimerObject* timer = timerOf(self);
    callByDispatchId(top, timer, TimerDispatch::stop);
    callByDispatchId(top, timer, TimerDispatch::reset);
    callByDispatchId(top, self, SocketDispatch::internalClose);
}

void Socket_onTimeout(SocketObject* self, TimerEventObject* /*p_event*/, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(top, timerOf(self), TimerDispatch::stop);
    if (callByDispatchId(top, self, SocketDispatch::wasCalledByAppContent,
            s.core()->internStringLatin1("zarn2.0")->toAtom())
        == kTrueAtom) {
        callByDispatchId(top, self, SocketDispatch::internalOnError);
        return;
    }
    // Asking marks the connection timed out: a success after this closes
    // quietly.
    const bool failed = callByDispatchId(top, self, SocketDispatch::didFailureOccur) == kTrueAtom;
    if (!failed && callByDispatchId(top, self, SocketDispatch::connected_get) == kTrueAtom)
        return;
    if (TextEventObject* event = SocketSlots(self).timeoutEvent_())
        callByDispatchId(top, self, platformlib::EventDispatcherDispatch::dispatchEvent, event->toAtom());
}

// --- XMLSocket ----------------------------------------------------------------------

void XMLSocket_construct(XMLSocketObject* self, String* p_host, int32_t p_port, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* top = s.toplevel();
    XMLSlots slots(self);
    Atom none[1] = { kNullObjectAtom };
    slots.setRcvBuffer_(atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(top, 0, none)));
    slots.setBytesInPacket_(0);
    Atom argv[3] = { kNullObjectAtom, textAtom(p_host), intToAtom(p_port) };
    auto* socket = atomPointer<SocketObject>(platformlib::Socket_new(top, 2, argv));
    slots.setInternalSocket_(socket);
    for (const SocketListener& l : kSocketListeners)
        callByDispatchId(top, socket, platformlib::EventDispatcherDispatch::addEventListener,
            s.core()->internStringLatin1(l.type)->toAtom(), boundMethod(top, self, l.method)->toAtom());
}

void XMLSocket_connect(XMLSocketObject* self, String* p_host, int32_t p_port, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(
        top, internalOf(top, self), SocketDispatch::connect, textAtom(p_host), intToAtom(p_port));
}

void XMLSocket_send(XMLSocketObject* self, Atom p_object, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    if (p_object == kUndefinedAtom)
        top->throwTypeError(1010);
    if (atomIsNull(p_object))
        top->throwTypeError(1009);
    // XML is sent as its markup; anything else as its text.
    String* text = nullptr;
    if (ScriptObject* xml = s.core()->atomToXML(p_object))
        text
            = s.core()->atomToString(top->callPublicMethod(xml, s.core()->internStringLatin1("toXMLString")));
    else
        text = s.core()->atomToString(p_object);
    SocketObject* socket = internalOf(top, self);
    callByDispatchId(top, socket, SocketDispatch::writeUTFBytes, textAtom(text));
    callByDispatchId(top, socket, SocketDispatch::writeByte, intToAtom(0));
    callByDispatchId(top, socket, SocketDispatch::flush);
}

void XMLSocket_close(XMLSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(top, internalOf(top, self), SocketDispatch::close);
}

bool XMLSocket_get_connected(XMLSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    return callByDispatchId(top, internalOf(top, self), SocketDispatch::connected_get) == kTrueAtom;
}

int32_t XMLSocket_get_timeout(XMLSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    return s.core()->atomToInt32(callByDispatchId(top, internalOf(top, self), SocketDispatch::timeout_get));
}

void XMLSocket_set_timeout(XMLSocketObject* self, int32_t p_value, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    callByDispatchId(top, internalOf(top, self), SocketDispatch::timeout_set, intToAtom(p_value));
}

void XMLSocket_scanAndSendEvent(XMLSocketObject* self, EventObject* /*p_event*/, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    SocketObject* socket = internalOf(top, self);
    XMLSlots slots(self);
    ByteArrayObject* buffer = slots.rcvBuffer_();
    SocketConnection* connection = socket->connection();
    if (!buffer || !connection)
        return;
    uint32_t bytesInPacket = slots.bytesInPacket_();
    scanAndSendMessages(buffer->store(), bytesInPacket, *connection, [&](String* message) {
        self->dispatchDataEvent(s.core()->internStringLatin1("data"), false, false, message);
    });
    slots.setBytesInPacket_(bytesInPacket);
}

void XMLSocket_reflectEvent(XMLSocketObject* self, EventObject* p_event, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    if (!p_event)
        top->throwTypeError(1009);
    callByDispatchId(top, self, platformlib::EventDispatcherDispatch::dispatchEvent, p_event->toAtom());
}

// --- ServerSocket -------------------------------------------------------------------

using eventbodies::cloneAs;
using eventbodies::constructEventBase;
using eventbodies::formatEvent;
using platformlib::ServerSocketDispatch;

void ServerSocket_construct(ServerSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void ServerSocket_bind(ServerSocketObject* self, int32_t p_localPort, String* p_localAddress, MethodEnv* env)
{
    BodyScope s(env);
    callByDispatchId(s.toplevel(), self, ServerSocketDispatch::internalBind, intToAtom(p_localPort),
        textAtom(p_localAddress));
}

void ServerSocket_listen(ServerSocketObject* self, int32_t p_backlog, MethodEnv* env)
{
    BodyScope s(env);
    callByDispatchId(s.toplevel(), self, ServerSocketDispatch::internalListen, intToAtom(p_backlog));
}

void ServerSocket_close(ServerSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callByDispatchId(s.toplevel(), self, ServerSocketDispatch::internalClose);
}

bool ServerSocket_get_bound(ServerSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return callByDispatchId(s.toplevel(), self, ServerSocketDispatch::internalBound) == kTrueAtom;
}

bool ServerSocket_get_listening(ServerSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return callByDispatchId(s.toplevel(), self, ServerSocketDispatch::internalListening) == kTrueAtom;
}

// --- ServerSocketConnectEvent -------------------------------------------------------

void ServerSocketConnectEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    SocketObject* p_socket, MethodEnv* env)
{
    BodyScope s(env);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    platformlib::ServerSocketConnectEventSlotsAccess<>(self).setM_socket(p_socket);
}

EventObject* ServerSocketConnectEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::ServerSocketConnectEvent_class(s.toplevel()), self, { "socket" });
}

String* ServerSocketConnectEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "ServerSocketConnectEvent", { "type", "bubbles", "cancelable", "socket" });
}

// --- DatagramSocket -----------------------------------------------------------------

void DatagramSocket_construct(DatagramSocketObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // A platform that makes no datagram socket: "This feature is not
    // available within this context." (3731).
    if (!self->hasPeer())
        s.toplevel()->throwIllegalOperationError(3731);
    // Application (or runtime) content only; code with no security context
    // at all is told so rather than taken for other content.
    SecurityContext* caller = static_cast<PlayerToplevel*>(s.toplevel())->currentSecurityContext();
    if (!caller)
        s.toplevel()->raiseBuiltinError(22, 2000);
    if (!caller->isApplicationSandbox())
        s.toplevel()->raiseBuiltinError(22, 3205);
}

// --- DatagramSocketDataEvent --------------------------------------------------------

void DatagramSocketDataEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    String* p_srcAddress, int32_t p_srcPort, String* p_dstAddress, int32_t p_dstPort, ByteArrayObject* p_data,
    MethodEnv* env)
{
    BodyScope s(env);
    platformlib::DatagramSocketDataEventSlotsAccess<> fields(self);
    String* empty = s.core()->emptyString();
    fields.setM_srcAddress(empty);
    fields.setM_dstAddress(empty);
    constructEventBase(env, self, { s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) });
    fields.setM_srcAddress(p_srcAddress);
    fields.setM_srcPort(p_srcPort);
    fields.setM_dstAddress(p_dstAddress);
    fields.setM_dstPort(p_dstPort);
    fields.setM_data(p_data);
}

EventObject* DatagramSocketDataEvent_clone(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return cloneAs(s, platformlib::DatagramSocketDataEvent_class(s.toplevel()), self,
        { "srcAddress", "srcPort", "dstAddress", "dstPort", "data" });
}

String* DatagramSocketDataEvent_toString(EventObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return formatEvent(s, self, "DatagramSocketDataEvent",
        { "type", "bubbles", "cancelable", "srcAddress", "srcPort", "dstAddress", "dstPort", "data" });
}

} // namespace tvmplus
