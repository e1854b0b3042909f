// net/p2p/P2PRecvFlow.h
//
// P2PRecvFlow: the receiving half of a flow, made by its session on the
// first user data of an identifier it does not know, and offered to an
// owner who accepts it (a buffer capacity and a delivery mode) or lets it
// be refused. Fragments are recorded by sequence number, put together into
// messages and delivered in order (mode 0), as soon as whole (mode 1), or
// held (mode 2); the sender's forward sequence number skips what it gave
// up. Its acknowledgement is a range acknowledgement with the buffer it has
// left; a refused flow answers with flow exceptions instead.
//
// P2PRecvFragment: one sequence number's data and its message flags.
#pragma once

#include "net/p2p/P2PFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PRangeSet.h"

#include <cstdint>

namespace p2p {

class P2PFlowDescriptor;
class P2PSendFlow;
class P2PTimer;

class P2PRecvFragment : public P2PObject {
public:
    enum Flags : uint8_t {
        kFinal = 0x01,
        kFirstOfMessage = 0x02,
        kLastOfMessage = 0x04,
        kCompleteMessage = 0x08,
        kAbandoned = 0x10,
    };
    P2PRecvFragment(const uint8_t* bytes, uint32_t length, uint64_t seq, uint8_t fragmentFlags);
    P2PBuffer data;
    uint64_t sequence;
    uint8_t flags;
};

class P2PRecvFlow : public P2PFlow {
public:
    enum Flags : uint32_t {
        kAccepting = 0x1,
        kRefused = 0x2,
        kFinalKnown = 0x4,
        kComplete = 0x8,
        kNotOffered = 0x10,
        kDataAfterRefusal = 0x20,
        kHoldsMetadata = 0x40,
    };
    enum Mode : int32_t { kInOrder = 0, kWholeMessages = 1, kHold = 2 };
    static constexpr uint32_t kCompleteLinger = 120000;
    static constexpr uint64_t kUnitsCeiling = 0x3fffff;

    P2PRecvFlow(P2PSession* session, uint64_t peerFlowId, P2PFlowDescriptor* metadata);
    ~P2PRecvFlow() override;

    // Only while not yet offered or accepted.
    bool accept(uint64_t capacity, void* context, int32_t mode);
    void setDeliveryMode(int32_t mode);
    int32_t deliveryMode() const { return m_mode; }
    const P2PFlowDescriptor* metadata() const { return m_metadata; }
    P2PSendFlow* associatedFlow() const;
    void setAssociatedFlow(P2PSendFlow* flow);
    uint64_t peerFlowId() const { return m_peerFlowId; }
    uint32_t flags() const { return m_flags; }
    uint64_t cumulative() const { return m_cumulative; }
    const P2PRangeSet& receivedRanges() const { return m_received; }
    uint32_t heldFragments() const { return m_fragments.count(); }
    uint64_t bufferedBytes() const { return m_bufferedBytes; }
    uint64_t lastAdvertised() const { return m_lastAdvertised; }
    // The buffer left, in 1024-byte units.
    uint64_t bufferUnits() const;

    bool isOpen() const override { return m_flags & kAccepting; }
    void close() override;
    void onAddressChanged() override;

    // The session's creation step offers it (or closes a refused one).
    void offer(bool refused);
    // One fragment (S) and the forward sequence number (F).
    void dataArrived(const uint8_t* data, uint32_t length, uint8_t fragmentFlags, uint64_t seq,
        uint64_t forward, uint32_t now);
    // Into the session's open packet: false when nothing fits.
    bool writeAcknowledgement();
    // The session closing: an accepting flow ends, aborted.
    void sessionClosing();
    // Work kind 12.
    void runModeChange();

private:
    static void exceptionFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void lingerEnded(P2PTimer* timer, uint32_t now, P2PObject* user);
    void insertFragment(P2PRecvFragment* fragment);
    void deliver();
    // The message starting at handle h: its last handle, or 0 when not
    // whole yet; *lastSeq the last consecutive sequence number seen.
    int32_t messageEnd(int32_t h, uint64_t* lastSeq) const;
    void deliverMessage(int32_t first, int32_t last);
    void dropThrough(int32_t last);
    void sendException();

    uint64_t m_peerFlowId;
    P2PFlowDescriptor* m_metadata;
    P2PSendFlow* m_associated = nullptr;
    uint64_t m_cumulative = 0;
    P2PRangeSet m_received;
    P2PList m_fragments;
    uint64_t m_bufferedBytes = 0;
    uint64_t m_capacity = 0;
    uint64_t m_lastAdvertised = 0;
    uint64_t m_final = 0;
    uint32_t m_exceptionCode = 0;
    int32_t m_mode = kInOrder;
    uint32_t m_flags = kNotOffered;
    P2PTimer* m_exceptionTimer = nullptr;
    P2PTimer* m_linger = nullptr;
};

} // namespace p2p
