// net/p2p/P2PStartupEndpoint.h
//
// P2PStartupEndpoint: session id 0, where handshakes happen. It reads the
// startup chunks of mode-3 packets (hellos, redirects, initiator keyings),
// and sends a queue of single-chunk packets: its own handshake chunks and
// the chunks sessions queue before they can transmit on their own.
//
// Cookies: 32 bytes of SHA-256 over (period, initiator address, port,
// secret) and this instance's 32-byte nonce; a period is 75 seconds of the
// instance's seconds counter and a cookie is good for this and the previous
// one. A 64-byte cookie with our nonce that is not good is stale and gets a
// cookie change.
#pragma once

#include "net/p2p/P2PPacketEndpoint.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PList.h"

#include <cstdint>

namespace p2p {

class P2PBuffer;
class P2PInstance;
class P2PSession;

// One queued chunk: the packet it will go out in.
class P2PStartupChunk : public P2PObject {
public:
    P2PStartupChunk(P2PSession* owner, uint32_t destinationSession, int32_t interfaceHandle, uint8_t type,
        const uint8_t* body, uint32_t length, const P2PAddress& destination, bool startup);
    ~P2PStartupChunk() override;

    P2PSession* owner() const { return m_owner; }
    uint32_t destinationSession() const { return m_destinationSession; }
    int32_t interfaceHandle() const { return m_interface; }
    uint8_t type() const { return m_type; }
    const P2PBuffer& body() const { return *m_body; }
    const P2PAddress& destination() const { return m_destination; }
    bool isStartup() const { return m_startup; }

private:
    P2PSession* m_owner;
    uint32_t m_destinationSession;
    int32_t m_interface;
    uint8_t m_type;
    P2PBuffer* m_body;
    P2PAddress m_destination;
    bool m_startup;
};

class P2PStartupEndpoint : public P2PPacketEndpoint {
public:
    static constexpr uint32_t kSecretBytes = 64;
    static constexpr uint32_t kNonceBytes = 32;
    static constexpr uint32_t kCookieBytes = 64;
    static constexpr uint32_t kCookiePeriod = 75;
    static constexpr int32_t kPriority = 3;
    static constexpr uint32_t kTagBytes = 16;

    explicit P2PStartupEndpoint(P2PInstance* instance);
    ~P2PStartupEndpoint() override;

    // Draws the secret and the nonce; false when the random source fails.
    bool initialise();
    const uint8_t* secret() const { return m_secret; }

    // A negative interface handle queues a copy on every interface.
    void queueChunk(uint8_t type, const uint8_t* body, uint32_t length, P2PSession* owner,
        uint32_t destinationSession, int32_t interfaceHandle, const P2PAddress& destination, bool startup);
    bool isQueueEmpty() const { return m_queue.count() == 0; }
    void clearQueue() { m_queue.clear(); }
    // Entries of a session that goes away.
    void dropChunksOf(P2PSession* owner);

    int transmit(int32_t interfaceHandle, int32_t interfaceKind, int32_t priority) override;
    P2PSessionCrypto* keyContext(uint32_t sessionId, int32_t direction) override;
    bool beforeSend(bool recordTime) override;
    void onPacket(const P2PAddress& source, uint32_t sessionId, int32_t interfaceHandle) override;

    // The cookie of a period back from now (0 current, 1 previous) for
    // an address, into 64 bytes.
    bool makeCookie(const P2PAddress& address, uint32_t periodsBack, uint8_t* out) const;
    enum CookieCheck { kCookieValid, kCookieStale, kCookieUnknown };
    CookieCheck checkCookie(const uint8_t* cookie, uint32_t length, const P2PAddress& address) const;

    // Responder handling of an initiator hello; relayed from a session's
    // forwarded hello with an unknown interface (-1). False stops the
    // packet.
    bool onInitiatorHello(const uint8_t* discriminator, uint32_t discriminatorLength, const uint8_t* tag,
        uint32_t tagLength, const P2PAddress& from, int32_t interfaceHandle, bool relayed);

private:
    bool onResponderHello(
        const uint8_t* body, uint32_t length, const P2PAddress& from, int32_t interfaceHandle);
    bool onRedirect(const uint8_t* body, uint32_t length, const P2PAddress& from);
    bool onInitiatorKeying(
        const uint8_t* body, uint32_t length, const P2PAddress& from, int32_t interfaceHandle);

    P2PInstance* m_instance;
    P2PList m_queue;
    uint8_t m_secret[kSecretBytes] = {};
    uint8_t m_nonce[kNonceBytes] = {};
};

} // namespace p2p
