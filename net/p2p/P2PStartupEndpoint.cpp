// net/p2p/P2PStartupEndpoint.cpp
#include "net/p2p/P2PStartupEndpoint.h"

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PHandshake.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PInterface.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>

namespace p2p {

P2PStartupChunk::P2PStartupChunk(P2PSession* owner, uint32_t destinationSession, int32_t interfaceHandle,
    uint8_t type, const uint8_t* body, uint32_t length, const P2PAddress& destination, bool startup)
    : m_owner(owner)
    , m_destinationSession(destinationSession)
    , m_interface(interfaceHandle)
    , m_type(type)
    , m_body(new P2PBuffer)
    , m_startup(startup)
{
    p2pRetain(owner);
    m_body->init(body, length, 0);
    m_destination.assign(&destination);
}

P2PStartupChunk::~P2PStartupChunk()
{
    p2pRelease(m_body);
    p2pRelease(m_owner);
}

P2PStartupEndpoint::P2PStartupEndpoint(P2PInstance* instance)
    : m_instance(instance)
    , m_queue(p2pRetainItem, p2pReleaseItem)
{
}

P2PStartupEndpoint::~P2PStartupEndpoint() = default;

bool P2PStartupEndpoint::initialise()
{
    P2PCryptoAdapter* crypto = m_instance->crypto();
    return crypto && crypto->randomBytes(m_secret, kSecretBytes) && crypto->randomBytes(m_nonce, kNonceBytes);
}

// The queue.

void P2PStartupEndpoint::queueChunk(uint8_t type, const uint8_t* body, uint32_t length, P2PSession* owner,
    uint32_t destinationSession, int32_t interfaceHandle, const P2PAddress& destination, bool startup)
{
    if (interfaceHandle < 0) {
        for (int32_t h = m_instance->nextInterface(0); h > 0; h = m_instance->nextInterface(h))
            queueChunk(type, body, length, owner, destinationSession, h, destination, startup);
        return;
    }
    if (!m_instance->interfaceAt(interfaceHandle))
        return;
    P2PStartupChunk* chunk = new P2PStartupChunk(
        owner, destinationSession, interfaceHandle, type, body, length, destination, startup);
    const int32_t handle = m_queue.append(chunk);
    chunk->release();
    if (handle > 0)
        m_instance->enqueueSender(interfaceHandle, this, kPriority);
}

void P2PStartupEndpoint::dropChunksOf(P2PSession* owner)
{
    for (int32_t h = m_queue.nextHandle(0); h > 0;) {
        const int32_t next = m_queue.nextHandle(h);
        if (static_cast<P2PStartupChunk*>(m_queue.itemAt(h))->owner() == owner)
            m_queue.remove(h);
        h = next;
    }
}

int P2PStartupEndpoint::transmit(int32_t interfaceHandle, int32_t, int32_t)
{
    // The oldest entry for this interface; entries of interfaces that
    //    are gone go too.
    int32_t found = -1;
    for (int32_t h = m_queue.nextHandle(0); h > 0;) {
        const int32_t next = m_queue.nextHandle(h);
        P2PStartupChunk* chunk = static_cast<P2PStartupChunk*>(m_queue.itemAt(h));
        if (!m_instance->interfaceAt(chunk->interfaceHandle()))
            m_queue.remove(h);
        else if (chunk->interfaceHandle() == interfaceHandle) {
            found = h;
            break;
        }
        h = next;
    }
    if (found < 0)
        return kNothingSent;
    // The entry taken off the queue.
    P2PStartupChunk* chunk = static_cast<P2PStartupChunk*>(m_queue.itemAt(found));
    chunk->retain();
    m_queue.remove(found);
    P2PPacketEndpoint* sender = chunk->owner() ? static_cast<P2PPacketEndpoint*>(chunk->owner()) : this;
    // One chunk in a packet of its own, sent from its session or from here.
    m_instance->beginPacket(P2PWireLimits::kStartupChunkRoom, chunk->isStartup());
    const P2PBuffer& body = chunk->body();
    if (m_instance->beginChunk(chunk->type()) && m_instance->appendToChunk(body.data(), body.length())) {
        sender->beforeSend(!chunk->isStartup());
        if (chunk->isStartup())
            m_instance->setPacketMode(P2PPacketFlags::kModeStartup);
        // Startup packets go under the default key whoever sends them: the
        // initiator reads a responder keying before it holds session keys.
        P2PSessionCrypto* keys
            = chunk->isStartup() ? nullptr : sender->keyContext(chunk->destinationSession(), 1);
        m_instance->finishAndSend(keys, chunk->destinationSession(), chunk->destination(), interfaceHandle);
    }
    chunk->release();
    // More waiting for this interface asks to be called again.
    bool more = false;
    for (int32_t h = m_queue.nextHandle(0); h > 0 && !more; h = m_queue.nextHandle(h))
        more = static_cast<P2PStartupChunk*>(m_queue.itemAt(h))->interfaceHandle() == interfaceHandle;
    if (m_instance->isClosing() && isQueueEmpty())
        m_instance->checkClosed();
    return more ? kSentMore : kSentFinished;
}

P2PSessionCrypto* P2PStartupEndpoint::keyContext(uint32_t, int32_t)
{
    return nullptr;
}

bool P2PStartupEndpoint::beforeSend(bool)
{
    return true;
}

// Cookies.

bool P2PStartupEndpoint::makeCookie(const P2PAddress& address, uint32_t periodsBack, uint8_t* out) const
{
    const uint64_t period = m_instance->seconds() / kCookiePeriod;
    if (period < periodsBack)
        return false;
    uint8_t input[8 + 16 + 4 + kSecretBytes];
    uint32_t at = 0;
    const uint64_t number = period - periodsBack;
    for (int k = 0; k < 8; ++k)
        input[at++] = uint8_t(number >> (8 * k));
    const uint32_t addressLength = address.addressLength();
    if (!addressLength || addressLength > 16)
        return false;
    std::memcpy(input + at, address.addressBytes(), addressLength);
    at += addressLength;
    p2pWriteLE32(input + at, address.port());
    at += 4;
    std::memcpy(input + at, m_secret, kSecretBytes);
    at += kSecretBytes;
    if (!m_instance->crypto()->digest(input, at, out))
        return false;
    std::memcpy(out + 32, m_nonce, kNonceBytes);
    return true;
}

P2PStartupEndpoint::CookieCheck P2PStartupEndpoint::checkCookie(
    const uint8_t* cookie, uint32_t length, const P2PAddress& address) const
{
    if (length != kCookieBytes)
        return kCookieUnknown;
    uint8_t expected[kCookieBytes];
    for (uint32_t back = 0; back < 2; ++back) {
        if (makeCookie(address, back, expected) && std::memcmp(expected, cookie, kCookieBytes) == 0)
            return kCookieValid;
    }
    return std::memcmp(cookie + 32, m_nonce, kNonceBytes) == 0 ? kCookieStale : kCookieUnknown;
}

// Reading startup packets.

void P2PStartupEndpoint::onPacket(const P2PAddress& source, uint32_t, int32_t interfaceHandle)
{
    if ((m_instance->packetFlags() & P2PPacketFlags::kModeMask) != P2PPacketFlags::kModeStartup)
        return;
    retain();
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    bool goOn = true;
    while (goOn && m_instance->nextChunk(&type, &body, &length)) {
        switch (type) {
        case P2PChunk::kInitiatorHello: {
            P2PChunkReader reader(body, length);
            const uint8_t* discriminator = nullptr;
            uint32_t discriminatorLength = 0;
            const uint8_t* tag = nullptr;
            uint32_t tagLength = 0;
            goOn = reader.readPrefixed(&discriminator, &discriminatorLength);
            reader.readRest(&tag, &tagLength);
            goOn = goOn
                && onInitiatorHello(
                    discriminator, discriminatorLength, tag, tagLength, source, interfaceHandle, false);
            break;
        }
        case P2PChunk::kResponderHello:
            goOn = onResponderHello(body, length, source, interfaceHandle);
            break;
        case P2PChunk::kRedirect:
            goOn = onRedirect(body, length, source);
            break;
        case P2PChunk::kInitiatorKeying:
            goOn = onInitiatorKeying(body, length, source, interfaceHandle);
            break;
        default:
            // Other chunk types are skipped by their length.
            break;
        }
    }
    release();
}

bool P2PStartupEndpoint::onInitiatorHello(const uint8_t* discriminator, uint32_t discriminatorLength,
    const uint8_t* tag, uint32_t tagLength, const P2PAddress& from, int32_t interfaceHandle, bool relayed)
{
    if (m_instance->isClosing())
        return false;
    P2PCryptoAdapter* crypto = m_instance->crypto();
    const bool forMe = crypto->selectsSelf(discriminator, discriminatorLength);
    if (relayed) {
        const int32_t mode = m_instance->forwardedHelloMode();
        if (mode == 0)
            return true;
        if (mode == 2) {
            if (!forMe)
                return true;
            // A redirect naming no address: the initiator tries the address
            // it came from, this node's.
            P2PBuffer body;
            p2pVarintAppend(tagLength, &body);
            body.append(tag, tagLength);
            queueChunk(P2PChunk::kRedirect, body.data(), body.length(), nullptr, 0, -1, from, true);
            return true;
        }
    }
    if (!forMe) {
        if (!relayed) {
            const P2PInterface* interface = m_instance->interfaceAt(interfaceHandle);
            m_instance->delegate()->onHelloForOtherEndpoint(discriminator, discriminatorLength, tag,
                tagLength, from.socketAddress(), interface ? interface->kind() : 0);
        }
        return true;
    }
    uint8_t cookie[kCookieBytes];
    uint8_t* certificate = nullptr;
    uint32_t certificateLength = 0;
    if (!makeCookie(from, 0, cookie) || !crypto->copyOwnCertificate(&certificate, &certificateLength))
        return false;
    P2PBuffer body;
    const bool built = p2pVarintAppend(tagLength, &body) && body.append(tag, tagLength)
        && p2pVarintAppend(kCookieBytes, &body) && body.append(cookie, kCookieBytes)
        && body.append(certificate, certificateLength);
    VHgc::libraryFreeHook(certificate);
    if (!built)
        return false;
    queueChunk(P2PChunk::kResponderHello, body.data(), body.length(), nullptr, 0,
        relayed ? -1 : interfaceHandle, from, true);
    return true;
}

bool P2PStartupEndpoint::onResponderHello(
    const uint8_t* body, uint32_t length, const P2PAddress& from, int32_t interfaceHandle)
{
    P2PChunkReader reader(body, length);
    const uint8_t* tag = nullptr;
    uint32_t tagLength = 0;
    const uint8_t* cookie = nullptr;
    uint32_t cookieLength = 0;
    const uint8_t* certificate = nullptr;
    uint32_t certificateLength = 0;
    if (!reader.readPrefixed(&tag, &tagLength) || !reader.readPrefixed(&cookie, &cookieLength))
        return false;
    reader.readRest(&certificate, &certificateLength);
    P2PBuffer key(tag, tagLength, 0);
    P2PSession* session = m_instance->sessionByTag(&key);
    if (!session) {
        m_instance->delegate()->onUnmatchedResponderTag(tag, tagLength, from.socketAddress());
        return false;
    }
    if (session->state() != P2PSession::kHello)
        return false;
    P2PCertificate* parsed = m_instance->crypto()->parseCertificate(certificate, certificateLength);
    if (!parsed)
        return false;
    return session->onResponderHello(cookie, cookieLength, parsed, from, interfaceHandle);
}

bool P2PStartupEndpoint::onRedirect(const uint8_t* body, uint32_t length, const P2PAddress& from)
{
    if (!m_instance->acceptsRedirects())
        return false;
    P2PChunkReader reader(body, length);
    const uint8_t* tag = nullptr;
    uint32_t tagLength = 0;
    if (!reader.readPrefixed(&tag, &tagLength))
        return false;
    P2PList addresses(p2pRetainItem, p2pReleaseItem);
    while (reader.remaining()) {
        P2PAddress* address = new P2PAddress;
        const bool read = reader.readAddress(address);
        if (read)
            addresses.append(address);
        address->release();
        // A cut entry makes the whole chunk malformed.
        if (!read)
            return false;
    }
    P2PBuffer key(tag, tagLength, 0);
    P2PSession* session = m_instance->sessionByTag(&key);
    if (!session) {
        m_instance->delegate()->onUnmatchedResponderTag(tag, tagLength, from.socketAddress());
        return false;
    }
    if (session->state() != P2PSession::kHello)
        return false;
    session->onRedirect(addresses, from);
    return true;
}

bool P2PStartupEndpoint::onInitiatorKeying(
    const uint8_t* body, uint32_t length, const P2PAddress& from, int32_t interfaceHandle)
{
    if (m_instance->isClosing())
        return false;
    P2PChunkReader reader(body, length);
    uint32_t initiatorId = 0;
    const uint8_t* cookie = nullptr;
    uint32_t cookieLength = 0;
    const uint8_t* certificate = nullptr;
    uint32_t certificateLength = 0;
    const uint8_t* component = nullptr;
    uint32_t componentLength = 0;
    if (!reader.readLE32(&initiatorId) || !initiatorId || !reader.readPrefixed(&cookie, &cookieLength)
        || !reader.readPrefixed(&certificate, &certificateLength)
        || !reader.readPrefixed(&component, &componentLength))
        return false;
    const uint32_t signedLength = uint32_t(reader.position() - body);
    const CookieCheck check = checkCookie(cookie, cookieLength, from);
    if (check == kCookieUnknown)
        return false;
    if (check == kCookieStale) {
        // Old cookie, then the current one.
        uint8_t current[kCookieBytes];
        if (!makeCookie(from, 0, current))
            return false;
        P2PBuffer change;
        if (!p2pVarintAppend(cookieLength, &change) || !change.append(cookie, cookieLength)
            || !change.append(current, kCookieBytes))
            return false;
        queueChunk(P2PChunk::kCookieChange, change.data(), change.length(), nullptr, initiatorId,
            interfaceHandle, from, true);
        return true;
    }
    // A new hello: the far certificate parsed, and a hello from ourselves refused.
    P2PCryptoAdapter* crypto = m_instance->crypto();
    P2PCertificate* parsed = crypto->parseCertificate(certificate, certificateLength);
    if (!parsed)
        return false;
    if (crypto->compareWithOwnCertificate(parsed) == 0) {
        crypto->releaseCertificate(parsed);
        return false;
    }
    if (P2PSession* existing = m_instance->sessionByAddress(&from)) {
        if (existing->isOpen() && !existing->isInitiator() && existing->farId() == initiatorId
            && existing->initiatorComponent()
            && existing->initiatorComponent()->equals(component, componentLength)
            && crypto->certificatesEqual(existing->certificate(), parsed)) {
            crypto->releaseCertificate(parsed);
            if (const P2PBuffer* keying = existing->responderKeying())
                queueChunk(P2PChunk::kResponderKeying, keying->data(), keying->length(), existing,
                    initiatorId, existing->interfaceHandle(), existing->address(), true);
            return true;
        }
        if (!crypto->certificatesEqual(existing->certificate(), parsed)) {
            crypto->releaseCertificate(parsed);
            return false;
        }
    }
    P2PBuffer* componentCopy = p2pCopyBytes(component, componentLength);
    P2PBuffer* bodyCopy = p2pCopyBytes(body, length);
    P2PResponderHandshake* item = new P2PResponderHandshake(
        initiatorId, parsed, componentCopy, bodyCopy, signedLength, from, interfaceHandle);
    p2pRelease(componentCopy);
    p2pRelease(bodyCopy);
    m_instance->postWork(kWorkResponderKeys, item, true, nullptr);
    item->release();
    return true;
}

} // namespace p2p
