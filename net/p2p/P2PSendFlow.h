// net/p2p/P2PSendFlow.h
//
// P2PSendFlow: the sending half of a flow. It finds its session (an open
// one by discriminator or address, else a handshake started for it, the
// candidates holding a use of their sessions) and attaches under an
// identifier of the session's send-flow table. Messages are cut into
// fragments of one sequence each, written into the session's packets as
// user data chunks, kept until a peer's acknowledgement releases them, and
// abandoned when their lifetime runs out (the forward sequence number then
// passes them). The options (signature, return association) ride on the
// first chunk of every packet until the peer first acknowledges.
//
// P2PWriteTag: one per message, shared by its fragments: its two lifetimes
// and whether it was abandoned. P2PSendFragment: one sequence number's data
// and its transmission bookkeeping.
#pragma once

#include "net/p2p/P2PFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PSortedSet.h"

#include <cstdint>

struct sockaddr;

namespace p2p {

class P2PAddress;
class P2PRangeSet;
class P2PRecvFlow;
class P2PSendFlow;
class P2PTimer;

class P2PWriteTag : public P2PObject {
public:
    enum Flags : uint32_t { kHasLifetimes = 0x1, kAbandoned = 0x2 };
    static constexpr int32_t kNoLifetime = -2;
    uint32_t flags = 0;
    int32_t queueLifetime = kNoLifetime;
    int32_t retransmitLifetime = kNoLifetime;
};

class P2PSendFragment : public P2PObject {
public:
    P2PSendFragment(P2PSendFlow* owner, const uint8_t* bytes, uint32_t length, uint64_t seq,
        uint8_t fragmentFlags, P2PWriteTag* writeTag, uint32_t now);
    ~P2PSendFragment() override;

    bool neverSent() const { return serial == 0 && transmissions == 0; }
    bool inFlight() const { return inFlightHandle > 0; }

    // Not retained: a flow takes its fragments out of the session's
    // in-flight list before it lets them go.
    P2PSendFlow* flow;
    P2PBuffer data;
    uint64_t sequence;
    uint8_t flags;
    P2PWriteTag* tag;
    uint32_t queued;
    uint32_t firstSend;
    uint32_t serial = 0;
    uint32_t misses = 0;
    uint32_t transmissions = 0;
    uint32_t bodyLength = 0;
    uint32_t countedBytes = 0;
    int32_t inFlightHandle = -1;
};

class P2PSendFlow : public P2PFlow {
public:
    enum Flags : uint32_t {
        kOpenForWriting = 0x1,
        kHandedToUser = 0x2,
        kClosedWaiting = 0x4,
        kExcepted = 0x8,
        kWantsWritable = 0x10,
        kWritablePosted = 0x20,
    };
    enum WriteResult : int { kNothingToSend = 0, kNothingFits = 1, kWritten = 2 };
    static constexpr uint32_t kFirstDelay = 0;
    static constexpr uint32_t kStagger = 250;
    static constexpr uint32_t kFragmentRoom = 1164;
    static constexpr uint32_t kFirstProbeInterval = 1000;
    static constexpr uint32_t kMaxProbeInterval = 60000;
    static constexpr uint32_t kIdentifierLinger = 130000;
    static constexpr uint64_t kInitialPeerBuffer = 65536;
    static constexpr uint32_t kOptionSignature = 0x00;
    static constexpr uint32_t kOptionReturnAssociation = 0x0a;

    P2PSendFlow(P2PInstance* instance, void* context, const uint8_t* discriminator,
        uint32_t discriminatorLength, uint32_t sendBufferLimit, int32_t priority);
    ~P2PSendFlow() override;

    bool isOpen() const override { return m_flags & kOpenForWriting; }
    void close() override;
    double instantDeliveryRatio() const override;
    void onAddressChanged() override;
    bool canSend() const override;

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

    uint32_t flowId() const { return m_flowId; }
    uint64_t nextSequence() const { return m_nextSequence; }
    uint64_t forwardSequence() const { return m_forwardSequence; }
    uint64_t peerBuffer() const { return m_peerBuffer; }
    uint64_t outstanding() const { return m_outstanding; }
    uint64_t queuedBytes() const { return m_queuedBytes; }
    uint32_t queuedFragments() const { return m_queue.count(); }
    const P2PSendFragment* fragmentAt(uint32_t index) const;
    const P2PBuffer* options() const { return m_options; }
    uint32_t probeInterval() const { return m_probeInterval; }
    bool probing() const { return m_probe != nullptr; }

    // Only before the first fragment is made.
    bool addOption(uint64_t type, const uint8_t* bytes, uint32_t length);
    bool associateAsReturnFlow(const P2PRecvFlow* flow);
    // The whole message queued (1), or nothing (0). lifetimes: the queue
    // lifetime and the retransmission lifetime in ms, or null for none.
    int write(const uint8_t* bytes, uint32_t count, const int32_t* lifetimes = nullptr);
    void wantWritableNotices(bool on);
    // The session's packet is open: one or more fragments as chunks.
    int writeData(uint32_t now);
    // False when malformed. highestSerial: of the fragments released.
    bool onAcknowledgement(
        uint64_t bufferUnits, uint64_t cumulative, const P2PRangeSet* ranges, uint32_t* highestSerial);
    void onException(uint32_t code);
    // The session's timeout or a loss returns a fragment for sending again.
    void returnFragment(P2PSendFragment* fragment);
    // The session closing: every fragment forgotten, the flow closed.
    void sessionClosing();
    // Work kind 11.
    void runWritableNotice();

private:
    static void probeFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void lingerEnded(P2PTimer* timer, uint32_t now, P2PObject* user);
    bool lifetimeOver(const P2PSendFragment* fragment, uint32_t now) const;
    int writeFragment(P2PSendFragment* fragment, bool* wroteOne, uint64_t* lastSequence, uint32_t now);
    void schedule();
    void postWritableIfDue();
    void finishClose();
    void leaveSession();
    void removeFragment(int32_t handle);
    void stopProbe();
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
    uint32_t m_flowId = 0;
    P2PBuffer* m_options = nullptr;
    P2PTimer* m_probe = nullptr;
    P2PTimer* m_linger = nullptr;
    uint32_t m_probeInterval = kFirstProbeInterval;
    uint64_t m_peerBuffer = kInitialPeerBuffer;
    uint64_t m_outstanding = 0;
    uint64_t m_nextSequence = 1;
    uint64_t m_forwardSequence = 0;
    P2PList m_queue;
    uint64_t m_queuedBytes = 0;
    bool m_ackedInWindow = false;
    uint64_t m_windowStart = 0;
};

} // namespace p2p
