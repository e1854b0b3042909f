// net/access/sockets/natives/DatagramSocketObject.cpp
#include "net/access/sockets/natives/DatagramSocketObject.h"

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/services/IOSUdpSocket.h"
#include "platform/ios/services/SocketDescriptors.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "gen/platform/DatagramSocketDataEvent.h"

#include <netdb.h>
#include <sys/socket.h>

namespace tvmplus {

namespace {

constexpr int32_t kUdpInvalidSocket = 2002;
constexpr int32_t kUdpInvalidPort = 2003;
constexpr int32_t kUdpInvalidParameter = 2004;
constexpr int32_t kUdpOutOfBounds = 2006;
constexpr int32_t kUdpSocketError = 2031;
constexpr int32_t kUdpSendWhileConnected = 3225;
constexpr int32_t kUdpFirstDatagramApiLevel = 31;
constexpr size_t kUdpReceiveBuffer = 65536;
constexpr int kUdpReceiveWaitMs = 100;
constexpr int kUdpCloseWaitMs = 2000;

CorePlayer* udpPlayerOf(PlayerTvmCore* vm)
{
    return vm ? vm->player() : nullptr;
}

// A datagram from the receive thread, or a send's refusal (bytes empty,
// errorId set).
class DatagramMessage final : public NetworkASync {
public:
    DatagramMessage(uint32_t target, std::vector<uint8_t> bytes, std::string source, int sourcePort,
        std::string destination, int destinationPort, int32_t errorId = 0)
        : NetworkASync(target)
        , m_bytes(std::move(bytes))
        , m_source(std::move(source))
        , m_sourcePort(sourcePort)
        , m_destination(std::move(destination))
        , m_destinationPort(destinationPort)
        , m_errorId(errorId)
    {
    }
    void deliver(ASyncObject* target) override
    {
        auto* impl = static_cast<DatagramSocketImpl*>(
            const_cast<void*>(static_cast<IOSUdpSocket*>(target)->socketOwner()));
        if (!impl)
            return;
        if (m_errorId)
            impl->deliverError(m_errorId);
        else
            impl->deliverDatagram(
                std::move(m_bytes), m_source, m_sourcePort, m_destination, m_destinationPort);
    }

private:
    std::vector<uint8_t> m_bytes;
    std::string m_source;
    int m_sourcePort;
    std::string m_destination;
    int m_destinationPort;
    int32_t m_errorId;
};

// An unspecified address: made only of '.', '0' and ':'.
bool unspecified(const std::string& text)
{
    return text.find_first_not_of(".0:") == std::string::npos;
}

} // namespace

// --- DatagramSocketImpl -----------------------------------------------------------------

DatagramSocketImpl::~DatagramSocketImpl()
{
    shutdown();
}

void DatagramSocketImpl::raise(int32_t id)
{
    Toplevel* top = m_owner->toplevel();
    switch (id) {
    case kUdpInvalidPort:
    case kUdpOutOfBounds:
        top->throwRangeError(id);
    case kUdpInvalidParameter:
        top->throwArgumentError(id);
    case kUdpSendWhileConnected:
        top->throwIllegalOperationError(id);
    default:
        top->throwIOError(id);
    }
}

addrinfo* DatagramSocketImpl::resolve(const std::string& text, uint32_t port)
{
    addrinfo* list = nullptr;
    if (resolveAddress(text.c_str(), uint16_t(port), AI_NUMERICHOST, &list, false) != 0 || !list)
        raise(kUdpInvalidParameter);
    return list;
}

void DatagramSocketImpl::bind(uint32_t localPort, const std::string& localAddress)
{
    if (m_bound || m_closed || m_transport)
        raise(kUdpInvalidSocket);
    if (localPort > 0xFFFF)
        raise(kUdpInvalidPort);
    addrinfo* list = resolve(localAddress.empty() ? "0.0.0.0" : localAddress, localPort);
    CorePlayer* player = udpPlayerOf(PlayerTvmCore::of(m_owner->core()));
    ASyncManager* manager = player ? player->networkObjects() : nullptr;
    if (!manager) {
        freeAddressList(list);
        raise(kUdpInvalidSocket);
    }
    m_transport = new IOSUdpSocket(player, this);
    manager->add(m_transport);
    m_transportId = m_transport->id();
    m_closeEventPending = true;
    const bool bound = m_transport->udpBind(list);
    freeAddressList(list);
    if (!bound)
        raise(kUdpInvalidSocket);
    m_bound = true;
}

void DatagramSocketImpl::bindAny(bool ipv6)
{
    bind(0, ipv6 ? "::" : "0.0.0.0");
}

void DatagramSocketImpl::connect(const std::string& remoteAddress, uint32_t remotePort)
{
    m_connected = false;
    if (remotePort < 1 || remotePort > 0xFFFF)
        raise(kUdpInvalidPort);
    if (remoteAddress.empty() || unspecified(remoteAddress))
        raise(kUdpInvalidParameter);
    addrinfo* list = resolve(remoteAddress, remotePort);
    const bool ipv6 = list->ai_family == AF_INET6;
    struct Freed {
        addrinfo* list;
        ~Freed() { freeAddressList(list); }
    } freed { list };
    if (m_bound) {
        const bool boundIPv6 = m_transport && m_transport->udpLocalAddress().find(':') != std::string::npos;
        if (boundIPv6 != ipv6)
            raise(kUdpInvalidSocket);
    } else {
        bindAny(ipv6);
    }
    if (!m_transport || !m_transport->udpConnect(list))
        raise(kUdpInvalidSocket);
    m_connected = true;
}

void DatagramSocketImpl::send(
    const uint8_t* bytes, uint32_t length, const std::string& address, uint32_t port, bool addressGiven)
{
    if (m_connected) {
        if (addressGiven || port != 0)
            raise(kUdpSendWhileConnected);
        if (length == 0)
            return;
        const IOSUdpSocket::SendResult result = m_transport->udpSend(bytes, length, nullptr);
        if (result == IOSUdpSocket::kTooLarge)
            post(kMessageTooLong);
        else if (result != IOSUdpSocket::kSent)
            raise(kUdpSocketError);
        return;
    }
    if (address.empty())
        raise(kUdpInvalidParameter);
    if (port < 1 || port > 0xFFFF)
        raise(kUdpInvalidPort);
    addrinfo* list = resolve(address, port);
    struct Freed {
        addrinfo* list;
        ~Freed() { freeAddressList(list); }
    } freed { list };
    if (!m_bound)
        bindAny(list->ai_family == AF_INET6);
    if (length == 0)
        return;
    const IOSUdpSocket::SendResult result = m_transport->udpSend(bytes, length, list);
    if (result == IOSUdpSocket::kTooLarge)
        post(kMessageTooLong);
    else if (result != IOSUdpSocket::kSent)
        raise(kUdpInvalidSocket);
}

void DatagramSocketImpl::post(int32_t errorId)
{
    if (CorePlayer* player = udpPlayerOf(PlayerTvmCore::of(m_owner->core())))
        player->postNetworkMessage(new DatagramMessage(m_transport->id(), {}, {}, 0, {}, 0, errorId));
}

void DatagramSocketImpl::receive()
{
    if (!m_bound && !m_closed && !m_transport)
        bindAny(false);
    if (!m_transport || !m_bound)
        raise(kUdpInvalidSocket);
    if (!m_transport->thread().isRunning())
        m_transport->thread().start(&DatagramSocketImpl::receiveLoop, m_transport, "datagram receive");
}

void DatagramSocketImpl::receiveLoop(void* argument)
{
    auto* transport = static_cast<IOSUdpSocket*>(argument);
    auto* player = static_cast<CorePlayer*>(const_cast<void*>(transport->owner()));
    std::vector<uint8_t> buffer(kUdpReceiveBuffer);
    while (!transport->isClosed() && !transport->thread().isStopRequested()) {
        size_t size = buffer.size();
        std::string source, destination;
        int sourcePort = 0, destinationPort = 0;
        if (!transport->udpReceive(
                buffer.data(), size, source, sourcePort, destination, destinationPort, kUdpReceiveWaitMs))
            continue;
        player->postNetworkMessage(new DatagramMessage(transport->id(),
            std::vector<uint8_t>(buffer.begin(), buffer.begin() + ptrdiff_t(size)), std::move(source),
            sourcePort, std::move(destination), destinationPort));
    }
}

void DatagramSocketImpl::closeTransport()
{
    IOSUdpSocket* transport = m_transport;
    if (!transport)
        return;
    m_transport = nullptr;
    // The player's shutdown may have closed it already, and the reap that
    // followed deleted it.
    CorePlayer* player = udpPlayerOf(PlayerTvmCore::of(m_owner->core()));
    ASyncManager* manager = player ? player->networkObjects() : nullptr;
    if (!manager
        || (!manager->findById(m_transportId) && manager->findClosedById(m_transportId) != transport))
        return;
    transport->close();
    transport->thread().requestStop();
    transport->thread().waitForStop(kUdpCloseWaitMs);
    transport->udpClose();
}

void DatagramSocketImpl::settleCloseEvent()
{
    if (!m_closeEventPending)
        return;
    m_closeEventPending = false;
    if (!m_owner->coreShuttingDown())
        m_owner->dispatchEventOfType(m_owner->core()->internStringLatin1("close"), false, false);
}

void DatagramSocketImpl::close()
{
    if (!m_transport)
        raise(kUdpInvalidSocket);
    closeTransport();
    settleCloseEvent();
    m_closed = true;
    m_connected = false;
    m_bound = false;
}

void DatagramSocketImpl::shutdown()
{
    closeTransport();
    // A collected object hears nothing.
    m_closeEventPending = false;
}

void DatagramSocketImpl::deliverDatagram(std::vector<uint8_t> bytes, const std::string& source,
    int sourcePort, const std::string& destination, int destinationPort)
{
    Toplevel* top = m_owner->toplevel();
    TvmCore* core = m_owner->core();
    Atom none[1] = { kNullObjectAtom };
    auto* data = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(top, 0, none));
    if (!bytes.empty())
        data->stream().write(bytes.data(), uint32_t(bytes.size()));
    Atom argv[9] = { kNullObjectAtom, core->internStringLatin1("data")->toAtom(), kFalseAtom, kFalseAtom,
        core->newStringUTF8OrEmpty(source.c_str())->toAtom(), intToAtom(sourcePort),
        core->newStringUTF8OrEmpty(destination.c_str())->toAtom(), intToAtom(destinationPort),
        data->toAtom() };
    m_owner->dispatchEventFunction(
        atomPointer<EventObject>(platformlib::DatagramSocketDataEvent_new(top, 8, argv)));
}

void DatagramSocketImpl::deliverError(int32_t id)
{
    m_owner->dispatchIOErrorEvent(m_owner->core()->internStringLatin1("ioError"), false, false, id, nullptr);
}

// --- DatagramSocketObject ---------------------------------------------------------------

DatagramSocketObject::DatagramSocketObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_impl(static_cast<PlayerToplevel*>(toplevel())->newPlatformDatagramSocket(this))
{
    recordCreationStack();
}

DatagramSocketObject::~DatagramSocketObject()
{
    m_impl.reset();
}

bool DatagramSocketObject::coreShuttingDown() const
{
    CorePlayer* player = udpPlayerOf(playerCore());
    return !player || player->isShuttingDown();
}

void DatagramSocketObject::bind(int32_t localPort, String* localAddress)
{
    m_impl->bind(uint32_t(localPort), localAddress ? textOf(localAddress) : std::string());
}

void DatagramSocketObject::connect(String* remoteAddress, int32_t remotePort)
{
    m_impl->connect(remoteAddress ? textOf(remoteAddress) : std::string(), uint32_t(remotePort));
}

void DatagramSocketObject::send(
    ByteArrayObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port)
{
    if (!bytes)
        toplevel()->throwNullParameterError("bytes");
    const uint32_t size = bytes->store().getLength();
    if (offset > size)
        offset = size;
    if (length == 0)
        length = size - offset;
    else if (length > size - offset)
        toplevel()->throwRangeError(kUdpOutOfBounds);
    // Nothing to send: nothing else is checked.
    if (length == 0)
        return;
    const std::string text = address ? textOf(address) : std::string();
    m_impl->send(bytes->store().getBuffer() + offset, length, text, uint32_t(port), !text.empty());
}

String* DatagramSocketObject::getLocalAddress()
{
    IOSUdpSocket* transport = m_impl->transport();
    return transport ? core()->newStringUTF8OrEmpty(transport->udpLocalAddress().c_str()) : nullptr;
}

int32_t DatagramSocketObject::getLocalPort()
{
    IOSUdpSocket* transport = m_impl->transport();
    return transport ? transport->udpLocalPort() : 0;
}

String* DatagramSocketObject::getRemoteAddress()
{
    IOSUdpSocket* transport = m_impl->transport();
    return transport ? core()->newStringUTF8OrEmpty(transport->udpRemoteAddress().c_str()) : nullptr;
}

int32_t DatagramSocketObject::getRemotePort()
{
    IOSUdpSocket* transport = m_impl->transport();
    return transport ? transport->udpRemotePort() : 0;
}

bool DatagramSocketClass::getIsSupported()
{
    CorePlayer* player = udpPlayerOf(PlayerTvmCore::of(core()));
    return player && player->apiLevel() >= kUdpFirstDatagramApiLevel;
}

} // namespace tvmplus
