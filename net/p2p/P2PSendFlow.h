// net/p2p/P2PSendFlow.h
//
// P2PSendFlow: the sending half of a flow. Here: how it finds its session
// (an open one by discriminator or address, else a handshake started for
// it, the candidates holding a use of their sessions), how it attaches, and
// how it closes; its metadata signature is kept for its first user data.
#pragma once

#include "net/p2p/P2PFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PSortedSet.h"

#include <cstdint>

struct sockaddr;

namespace p2p {

class P2PAddress;

class P2PSendFlow : public P2PFlow {
public:
    enum Flags : uint32_t { kOpenForWriting = 0x1, kHandedToUser = 0x2 };
    static constexpr uint32_t kFirstDelay = 0;
    static constexpr uint32_t kStagger = 250;

    P2PSendFlow(P2PInstance* instance, void* context, const uint8_t* discriminator,
        uint32_t discriminatorLength, uint32_t sendBufferLimit, int32_t priority);
    ~P2PSendFlow() override;

    bool isOpen() const override { return m_flags & kOpenForWriting; }
    void close() override;
    void onAddressChanged() override;

    uint32_t flags() const { return m_flags; }
    void markHanded() { m_flags |= kHandedToUser; }
    const P2PBuffer* discriminator() const { return m_discriminator; }
    const P2PBuffer* metadata() const { return m_metadata; }
    // Adopts a block of the host hooks.
    void setMetadata(uint8_t* bytes, uint32_t length);
    int32_t priority() const { return m_priority; }
    uint32_t sendBufferLimit() const { return m_sendBufferLimit; }
    uint32_t candidateCount() const { return uint32_t(m_candidates->count()); }
    bool isAttached() const { return session() != nullptr; }

    // Looks for or opens a session.
    void open(const P2PList* addresses, uint32_t firstDelay, uint32_t stagger);
    void attach(P2PSession* session);
    // The handshake's notice that a session is usable.
    void sessionReady(
        P2PSession* session, P2PSession* sameIdentity, const P2PBuffer* identity, const P2PAddress* address);
    void sessionGone(P2PSession* session);

private:
    bool isCandidate(P2PSession* session) const;
    void addCandidate(P2PSession* session);
    void dropCandidates(P2PSession* keep);
    void closeAndTell();

    P2PBuffer* m_discriminator = nullptr;
    P2PBuffer* m_metadata = nullptr;
    uint32_t m_sendBufferLimit;
    int32_t m_priority;
    uint32_t m_flags = kOpenForWriting;
    P2PList m_candidateAddresses;
    P2PSortedSet* m_candidates;
};

} // namespace p2p
