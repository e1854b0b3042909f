// net/p2p/group/P2PTurnClient.cpp
#include "net/p2p/group/P2PTurnClient.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"

#include <cstdlib>
#include <cstring>

namespace p2p {

namespace {

// Speaks the client side of TURN to get a relayed address from a server and exchange datagrams
// with peers through it. start() sets a refresh timer whose firings send Allocate requests and,
// once allocated, Refresh requests; a response timer running beside it reports failure when no
// success comes back. Outgoing messages are built by beginMessage, then the append methods, then
// finishAndSend, which passes the bytes to the listener. Incoming datagrams enter through
// receive(), which sorts STUN messages from other traffic and hands the former to handleStun.
constexpr uint8_t kCookie[4] = { 0x21, 0x12, 0xA4, 0x42 };
// The first two bytes of the cookie, which STUN uses to mask ports.
constexpr uint16_t kPortMask = 0x2112;
constexpr uint8_t kWireIPv4 = 1;
constexpr uint8_t kWireIPv6 = 2;

uint32_t padded(uint32_t length)
{
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    return (length + 3) & ~3u;
}

uint16_t read16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void put16(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

bool isIPv6Family(int32_t family)
{
    // The host's code, or this system's own number for the same family.
    return family == P2PTurnClient::kFamilyIPv6 || family == AF_INET6;
}

} // namespace

// By default a relayed datagram enters the instance by the same call as a direct one, with the
// peer as its source.
void P2PTurnListener::datagramReceived(P2PTurnClient* client, void*, const uint8_t* bytes, uint32_t length,
    const sockaddr* source, uint32_t, int32_t socketTag)
{
    client->instance()->receiveDatagram(bytes, length, source, socketTag);
}

P2PTurnClient::P2PTurnClient(P2PInstance* instance, P2PTurnListener* listener, void* context)
    : m_instance(instance)
    , m_listener(listener)
    , m_context(context)
{
    // Both are used later without a null test, so a client is not allowed to exist without them.
    if (!m_instance || !m_listener)
        std::abort();
    if (!m_instance->crypto()->randomBytes(&m_transaction, sizeof m_transaction))
        m_transaction = 0;
}

// No message goes out from here. An allocation is handed back by stop(), so the owner calls stop()
// or close() before its last release.
P2PTurnClient::~P2PTurnClient()
{
    cancel(&m_refreshTimer);
    cancel(&m_responseTimer);
    p2pRelease(m_server);
    p2pRelease(m_relayed);
}

void P2PTurnClient::cancel(P2PTimer** timer)
{
    if (!*timer)
        return;
    (*timer)->cancel();
    p2pRelease(*timer);
    *timer = nullptr;
}

bool P2PTurnClient::start(const sockaddr* server, int32_t family)
{
    // An unknown family is refused before stop(), which leaves a running allocation as it was.
    if (m_closed || (family != kFamilyIPv4 && !isIPv6Family(family)))
        return false;
    // Must come before m_server changes, because the closing Refresh has to reach the server that
    // holds the old allocation.
    stop();
    // A null server means stop only, and counts as success.
    if (!server)
        return true;
    P2PAddress* address = new P2PAddress();
    if (!address->setFromSocketAddress(server)) {
        address->release();
        return false;
    }
    p2pRelease(m_server);
    m_server = address;
    m_serverFamily = isIPv6Family(family) ? kFamilyIPv6 : kFamilyIPv4;
    // The first request is sent by the timer, not inside start(), and is repeated at this interval
    // until an answer reschedules it.
    m_refreshTimer = m_instance->createTimer(0, int32_t(kAllocateInterval), refreshFired, this, false);
    return m_refreshTimer != nullptr;
}

void P2PTurnClient::stop()
{
    // With no refresh timer, receive() drops later STUN messages, so a late answer cannot bring
    // the allocation back.
    cancel(&m_refreshTimer);
    cancel(&m_responseTimer);
    p2pRelease(m_relayed);
    m_relayed = nullptr;
    if (m_allocated) {
        // A lifetime of zero gives the allocation back at once rather than
        // leaving it to expire on the server.
        std::vector<uint8_t> message;
        const uint8_t zero[4] = {};
        if (beginMessage(&message, kRefresh) && appendAttribute(&message, kLifetime, zero, 4))
            finishAndSend(&message);
    }
    m_allocated = false;
}

void P2PTurnClient::close()
{
    stop();
    // Final: start() refuses from here on.
    m_closed = true;
}

bool P2PTurnClient::setSoftware(const char* text)
{
    // The old text goes first, so one that is too long leaves none set.
    m_software.clear();
    m_hasSoftware = false;
    if (!text)
        return true;
    const size_t length = std::strlen(text);
    if (length > kMaxSoftware)
        return false;
    m_software.assign(text, text + length);
    m_hasSoftware = true;
    return true;
}

uint32_t P2PTurnClient::nextRefresh() const
{
    return m_refreshTimer ? m_refreshTimer->dueTime() : 0;
}

bool P2PTurnClient::beginMessage(std::vector<uint8_t>* out, uint16_t type)
{
    // The top two bits of a STUN message are zero, and receive() tells STUN from other traffic by
    // them.
    if (type & 0xC000)
        return false;
    // Bytes 2 and 3, the body length, stay zero until finishAndSend() knows it.
    out->assign(kHeaderBytes, 0);
    uint8_t* h = out->data();
    put16(h, type);
    std::memcpy(h + 4, kCookie, 4);
    // The 12-byte identifier is the counter's upper 32 bits followed by all 64 bits, and the
    // increment gives each message a new one.
    const uint64_t id = m_transaction++;
    const uint32_t upper = uint32_t(id >> 32);
    for (int i = 0; i < 4; ++i)
        h[8 + i] = uint8_t(upper >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        h[12 + i] = uint8_t(id >> (56 - 8 * i));
    return true;
}

// The value must not point into out, since the resize may move its storage before the copy.
bool P2PTurnClient::appendAttribute(
    std::vector<uint8_t>* out, uint16_t type, const uint8_t* value, uint32_t length)
{
    if (length > 0xFFFF || (!value && length))
        return false;
    const size_t at = out->size();
    // The length field holds the unpadded size while the message grows by the padded one: a 5-byte
    // value writes 5 and takes 4 + 8 = 12 bytes, the last three zero.
    out->resize(at + 4 + padded(length), 0);
    uint8_t* p = out->data() + at;
    put16(p, type);
    put16(p + 2, length);
    if (length)
        std::memcpy(p + 4, value, length);
    return true;
}

// beginMessage() must have run on out, because the mask is read from its header.
bool P2PTurnClient::appendXorAddress(std::vector<uint8_t>* out, uint16_t type, const P2PAddress& address)
{
    uint8_t value[20] = {};
    uint32_t length;
    if (address.family() == AF_INET) {
        value[1] = kWireIPv4;
        length = 8;
    } else if (address.family() == AF_INET6) {
        value[1] = kWireIPv6;
        length = 20;
    } else {
        return false;
    }
    put16(value + 2, address.port() ^ kPortMask);
    // The address is masked with the cookie and, for IPv6, the
    // transaction identifier after it: header bytes 4 onward.
    const uint8_t* mask = out->data() + 4;
    const uint8_t* bytes = address.addressBytes();
    // The length counts 4 bytes of family and port, leaving 4 address bytes for IPv4 and 16 for
    // IPv6.
    for (uint32_t i = 0; i < length - 4; ++i)
        value[4 + i] = uint8_t(bytes[i] ^ mask[i]);
    return appendAttribute(out, type, value, length);
}

bool P2PTurnClient::finishAndSend(std::vector<uint8_t>* message)
{
    const size_t total = message->size();
    // The header is not part of the length field, and every message starts with one, so the
    // subtraction cannot wrap.
    if (total % 4 || total - kHeaderBytes > kMaxAttributes || !m_server)
        return false;
    put16(message->data() + 2, uint32_t(total - kHeaderBytes));
    m_listener->sendToServer(this, m_context, message->data(), uint32_t(total), m_server->socketAddress(),
        m_server->socketAddressLength());
    return true;
}

bool P2PTurnClient::sendToPeer(const uint8_t* bytes, uint32_t length, const sockaddr* peer)
{
    // Sending works only between an Allocate success and stop().
    if (!m_allocated || length > kMaxAttributes || (!bytes && length) || !peer)
        return false;
    P2PAddress address;
    if (!address.setFromSocketAddress(peer))
        return false;
    std::vector<uint8_t> message;
    return beginMessage(&message, kSendIndication) && appendXorAddress(&message, kXorPeerAddress, address)
        && appendAttribute(&message, kData, bytes, length) && finishAndSend(&message);
}

void P2PTurnClient::sendRequest()
{
    std::vector<uint8_t> message;
    // A Refresh without a lifetime leaves the choice of duration to the server.
    if (m_allocated) {
        if (beginMessage(&message, kRefresh))
            finishAndSend(&message);
        return;
    }
    // UDP (protocol 17) relaying, in the server's own family.
    const uint8_t udp[4] = { 17, 0, 0, 0 };
    const uint8_t ipv6[4] = { 2, 0, 0, 0 };
    if (!beginMessage(&message, kAllocate) || !appendAttribute(&message, kRequestedTransport, udp, 4))
        return;
    if (m_serverFamily == kFamilyIPv6 && !appendAttribute(&message, kRequestedAddressFamily, ipv6, 4))
        return;
    if (m_hasSoftware
        && !appendAttribute(&message, kSoftware, m_software.data(), uint32_t(m_software.size())))
        return;
    finishAndSend(&message);
}

void P2PTurnClient::refreshFired(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PTurnClient* client = static_cast<P2PTurnClient*>(user);
    // Created only when none is running, so repeated requests do not extend the wait: it counts
    // from the first unanswered one.
    if (!client->m_responseTimer)
        client->m_responseTimer
            = client->m_instance->createTimer(kResponseTimeout, 0, responseFired, client, false);
    client->sendRequest();
}

void P2PTurnClient::responseFired(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PTurnClient* client = static_cast<P2PTurnClient*>(user);
    // The listener may drop its reference to the client in failed(), which still needs the client
    // afterwards.
    client->retain();
    cancel(&client->m_responseTimer);
    // Cleared before stop(), so that no closing Refresh goes to a server that has not answered.
    client->m_allocated = false;
    client->stop();
    client->m_listener->failed(client, client->m_context);
    client->release();
}

void P2PTurnClient::receive(
    const uint8_t* bytes, uint32_t length, const sockaddr* source, uint32_t sourceLength, int32_t socketTag)
{
    if (!bytes)
        return;
    // The length test comes first and covers the byte reads after it. STUN body lengths are
    // multiples of 4, so the low length byte must be one too.
    const bool stun = length >= kHeaderBytes && !(bytes[0] & 0xC0) && bytes[3] % 4 == 0
        && std::memcmp(bytes + 4, kCookie, 4) == 0;
    // Anything else is passed on as received, even after close(), so one socket can carry direct
    // and relayed traffic.
    if (!stun) {
        m_listener->datagramReceived(this, m_context, bytes, length, source, sourceLength, socketTag);
        return;
    }
    if (m_closed || !m_refreshTimer)
        return;
    handleStun(bytes, length, socketTag);
}

void P2PTurnClient::handleStun(const uint8_t* bytes, uint32_t length, int32_t socketTag)
{
    const uint32_t bodyLength = read16(bytes + 2);
    // receive() has checked that length covers the header, so this subtraction cannot wrap.
    if (bodyLength > length - kHeaderBytes)
        return;
    const uint16_t type = read16(bytes);
    uint32_t errorCode = 0;
    uint32_t lifetime = 0;
    P2PAddress peer, relayed;
    bool hasPeer = false, hasRelayed = false;
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    bool hasData = false;

    const uint8_t* p = bytes + kHeaderBytes;
    uint32_t left = bodyLength;
    while (left >= 4) {
        const uint16_t attribute = read16(p);
        const uint32_t valueLength = read16(p + 2);
        // A value running past the body drops the whole message, before any state has changed.
        if (valueLength > left - 4)
            return;
        const uint8_t* value = p + 4;
        switch (attribute) {
        case kErrorCode:
            if (valueLength < 4)
                return;
            // The class digit counts hundreds and the next byte the rest: 4 and 37 make 437.
            errorCode = (value[2] & 7) * 100u + value[3];
            break;
        case kLifetime:
            if (valueLength < 4)
                return;
            lifetime
                = uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 8 | value[3];
            break;
        case kXorPeerAddress:
        case kXorRelayedAddress: {
            const bool v6 = valueLength >= 2 && value[1] == kWireIPv6;
            if (!(v6 && valueLength >= 20) && !(valueLength >= 8 && value[1] == kWireIPv4))
                return;
            const uint32_t addressBytes = v6 ? 16 : 4;
            // Header bytes 4 to 19, the cookie and the identifier; IPv4 uses the cookie alone. The
            // same XOR both masks and unmasks.
            const uint8_t* mask = bytes + 4;
            sockaddr_storage storage = {};
            if (v6) {
                auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
                a->sin6_family = AF_INET6;
                a->sin6_port = htons(uint16_t(read16(value + 2) ^ kPortMask));
                for (uint32_t i = 0; i < addressBytes; ++i)
                    a->sin6_addr.s6_addr[i] = uint8_t(value[4 + i] ^ mask[i]);
            } else {
                auto* a = reinterpret_cast<sockaddr_in*>(&storage);
                a->sin_family = AF_INET;
                a->sin_port = htons(uint16_t(read16(value + 2) ^ kPortMask));
                uint8_t* out = reinterpret_cast<uint8_t*>(&a->sin_addr);
                for (uint32_t i = 0; i < addressBytes; ++i)
                    out[i] = uint8_t(value[4 + i] ^ mask[i]);
            }
            P2PAddress& into = attribute == kXorPeerAddress ? peer : relayed;
            if (!into.setFromSocketAddress(reinterpret_cast<const sockaddr*>(&storage)))
                return;
            (attribute == kXorPeerAddress ? hasPeer : hasRelayed) = true;
            break;
        }
        case kData:
            data = value;
            dataLength = valueLength;
            hasData = true;
            break;
        default:
            break;
        }
        const uint32_t step = 4 + padded(valueLength);
        // Also ends the walk when the last attribute comes without its padding, which would
        // otherwise make left wrap below zero.
        if (step >= left)
            break;
        p += step;
        left -= step;
    }
    // An error answer changes nothing and leaves the response timer running, so failure is
    // reported when that timer fires.
    if (errorCode)
        return;
    if (lifetime > kMaxLifetime)
        lifetime = kMaxLifetime;

    // The listener calls below may release the client.
    retain();
    switch (type) {
    case kDataIndication:
        if (hasPeer && hasData)
            m_listener->datagramReceived(this, m_context, data, dataLength, peer.socketAddress(),
                peer.socketAddressLength(), socketTag);
        break;
    case kAllocateSuccess:
        // Requests are repeated, so several successes may arrive; the listener hears of the first,
        // and a later one only reschedules the refresh.
        if (!m_allocated) {
            m_allocated = true;
            if (hasRelayed) {
                p2pRelease(m_relayed);
                m_relayed = new P2PAddress();
                m_relayed->assign(&relayed);
            }
            cancel(&m_responseTimer);
            m_listener->allocated(this, m_context);
        }
        // A new allocation needs its refresh scheduled as well. The test below looks at the state
        // again because allocated() may have called stop().
        [[fallthrough]];
    case kRefreshSuccess:
        // Refreshed well before the lifetime runs out, with a second to
        // spare for the round trip.
        if (m_allocated && m_refreshTimer) {
            // A lifetime of 600 gives 600 * 7 / 8 = 525, then 526000 ms. Without a lifetime
            // attribute the value is 0 and the next refresh comes after 1000 ms.
            m_refreshTimer->scheduleIn(int32_t(lifetime * 7 / 8 * 1000 + 1000));
            cancel(&m_responseTimer);
        }
        break;
    default:
        break;
    }
    release();
}

bool P2PTurnClient::relayedAddress(void* out, uint32_t* length) const
{
    // False until an Allocate success has brought a relayed address, and again after stop().
    if (!m_relayed || !length)
        return false;
    return m_relayed->copySocketAddress(out, length);
}

} // namespace p2p
