// net/access/sockets/natives/SocketConnection.cpp
#include "net/access/sockets/natives/SocketConnection.h"

#include "net/access/ASyncManager.h"
#include "net/access/IPAddress.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/sockets/natives/SocketPolicy.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"

#include <algorithm>

namespace tvmplus {

SocketConnection::SocketConnection(Toplevel* toplevel, SocketConnectionOwner* owner)
    : m_toplevel(toplevel)
    , m_owner(owner)
{
}

SocketConnection::~SocketConnection() = default;

void SocketConnection::read(void* dst, uint32_t count)
{
    checkAvailable(count);
    m_receiveBuffer.read(static_cast<uint8_t*>(dst), count, false);
}

const uint8_t* SocketConnection::availableBytes()
{
    const uint32_t count = m_receiveBuffer.available();
    const uint8_t* start = nullptr;
    if (count && m_receiveBuffer.contiguousAvailable(&start) >= count)
        return start;
    // Never null: no bytes is an empty piece, which the reader finds short.
    m_flatCopy.resize(std::max<uint32_t>(count, 1));
    if (count)
        m_receiveBuffer.read(m_flatCopy.data(), count, true);
    return m_flatCopy.data();
}

void SocketConnection::write(const void* src, uint32_t count)
{
    if (m_transport)
        m_transport->sendBytes(static_cast<const uint8_t*>(src), count);
}

bool SocketConnection::connectByHost(const std::string& host, int32_t port)
{
    if (!m_transport || m_transport->isClosed())
        return false;
    m_mode = kModeByHostName;
    return m_transport->connect(host, port);
}

namespace {

// Whether the configuration lets sockets reach host: always, unless
// sockets are disabled; then only the hosts listed as enabled.
bool socketsReach(CorePlayer& player, const std::string& host)
{
    CTGlobals* globals = player.globals();
    if (!globals || !globals->config().disableSockets)
        return true;
    for (const VexaString& allowed : globals->config().enableSocketsTo) {
        if (VexaString::stringsEqualNoCase(allowed.c_str(), host.c_str()))
            return true;
    }
    return false;
}

} // namespace

void SocketConnection::connect(
    CorePlayer& player, SecurityContext* caller, const std::string& host, int32_t port, int32_t mode)
{
    if (!m_transport || m_transport->isClosed() || !caller)
        return;
    m_host = host;
    m_port = port;
    const std::string portText = std::to_string(port);
    const std::string requester = host + ":" + portText;
    if (!socketsReach(player, host)) {
        if (SocketConnectionOwner* owner = m_owner)
            owner->onHostRefused(requester);
        m_failed = false;
        close();
        return;
    }
    // An address literal stands in the target in its one normal text.
    std::string targetHost = host;
    if (IPAddress literal; literal.parse(host.c_str(), IPAddress::kBareOnly))
        targetHost = literal.toText();
    auto check = std::make_unique<UrlStreamSecurity>(
        caller, caller->getUrl(), (m_secure ? "tlssocket://" : "xmlsocket://") + targetHost + ":" + portText);
    check->requesterUrl = caller->getIdentityUrl();
    check->reportUrl = requester;
    check->socketKind = 1;
    check->requiresTls = m_secure;
    // The verdict finds the transport by id: a connection closed meanwhile
    // is simply not found.
    ASyncManager* manager = player.networkObjects();
    const uint32_t id = m_transport->id();
    m_mode = mode;
    check->setCompletion([manager, id](UrlStreamSecurity&, int32_t verdict) {
        ASyncObject* found = manager ? manager->findById(id) : nullptr;
        if (PlatformSocket* socket = found ? found->asSocket() : nullptr) {
            if (auto* transport = dynamic_cast<ConnectionTransport*>(socket))
                transport->connection()->onPolicyResult(verdict == 1);
        }
    });
    requestSocketPolicy(player, std::move(check));
}

void SocketConnection::onPolicyResult(bool allowed)
{
    if (!m_transport || m_transport->isClosed())
        return;
    if (!allowed) {
        m_failed = true;
        return;
    }
    if (!connectByHost(m_host, m_port) && !m_transport->isClosed()) {
        if (SocketConnectionOwner* owner = m_owner)
            owner->onIOError();
    }
}

void SocketConnection::onTransportClosed()
{
    if (SocketConnectionOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->connectionClosed(m_failed);
    }
}

void SocketConnection::closeLocally()
{
    if (m_transport && !m_transport->isClosed())
        m_transport->setState(SocketBase::kClosed, true);
    close();
}

void SocketConnection::close()
{
    if (SocketConnectionOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->connectionClosed(m_failed);
    }
    if (PlatformSocket* transport = m_transport) {
        if (!transport->isClosed())
            transport->close();
    }
}

void SocketConnection::onConnectResult(int failed)
{
    SocketConnectionOwner* owner = m_owner;
    if (!owner)
        return;
    if (failed) {
        owner->onIOError();
        return;
    }
    if (m_timedOut) {
        // Script code has already heard of the time-out.
        m_failed = true;
        close();
        return;
    }
    owner->onConnect();
}

void SocketConnection::onConnectionResult(int32_t code)
{
    if (SocketConnectionOwner* owner = m_owner)
        owner->onConnectionResult(code);
}

void SocketConnection::onData(bool error, const uint8_t* bytes, int32_t length)
{
    SocketConnectionOwner* owner = m_owner;
    if (!owner)
        return;
    if (error) {
        owner->onIOError();
        return;
    }
    if (length <= 0)
        return;
    // The queue's positions are 32-bit: a peer that sends 4 GiB that
    // nobody reads fails the connection instead of wrapping them.
    if (uint64_t(m_receiveBuffer.available()) + uint64_t(length) > UINT32_MAX - ChunkedByteBuffer::kChunkStep
        || !m_receiveBuffer.write(bytes, uint32_t(length))) {
        owner->onIOError();
        return;
    }
    owner->onSocketData(uint32_t(length));
}

void SocketConnection::onClosed()
{
    if (SocketConnectionOwner* owner = m_owner)
        owner->onClose();
}

void SocketConnection::onOutputProgress(uint32_t pending, uint32_t total)
{
    if (SocketConnectionOwner* owner = m_owner)
        owner->onOutputProgress(pending, total);
}

} // namespace tvmplus
