// net/p2p/overlay/P2PGroupNeighbour.h
//
// P2PGroupNeighbour: this node's link with one other member of an overlay:
// a control flow each way (the join, hello, receive mode, peer exchange and
// prune hint travel on them) and a flow per group protocol (routed
// messages, object replication, posting control and data), all but the
// outgoing control flow opened on the session of the incoming one and
// associated with it. It holds the replication state toward the neighbour
// (its have set, what this node awaits from it, its pending requests) and
// the postings waiting to be announced to it.
//
// made → join sent → linked (both control flows, within 120 s) → torn down.
// A torn-down neighbour stays until its overlay lets it go.
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PRingPosition.h"

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace p2p {

class P2PFlow;
class P2POverlay;
class P2PPostingEntry;
class P2PRecvFlow;
class P2PSendFlow;
class P2PTimer;

class P2PGroupNeighbour : public P2PObject {
public:
    enum Flags : uint16_t {
        kLinked = 0x1,
        kTornDown = 0x2,
        kJoinSent = 0x4,
        kHelloSent = 0x8,
        kSurplus = 0x10,
        kNearest = 0x20,
        kInterested = 0x40,
        kPeerInterested = 0x80,
        kGranted = 0x100,
        kMayRequest = 0x200,
        kWithHost = 0x400,
    };
    static constexpr uint32_t kLinkLimit = 120000;
    static constexpr uint32_t kPruneAfter = 45;
    static constexpr uint32_t kPruneHintEvery = 90;
    static constexpr uint32_t kDrainWait = 30000;
    static constexpr double kDrainRate = 128;
    static constexpr uint32_t kMaxAwaited = 3;
    static constexpr uint32_t kMaxDenials = 2;

    P2PGroupNeighbour(P2POverlay* overlay, const uint8_t* peerId, uint32_t length);
    ~P2PGroupNeighbour() override;

    // Opens the outgoing control flow: on the incoming one's session, or
    // toward the peer id at the addresses given. False tears down.
    bool connect(P2PRecvFlow* incomingControl, const std::vector<P2PAddress*>& addresses);
    void adoptIncomingControl(P2PRecvFlow* flow);
    bool acceptFlow(P2PRecvFlow* flow, uint32_t kind);

    // Flow events (dispatched by the registry).
    void controlWritable();
    void controlMessage(const uint8_t* bytes, uint32_t length);
    void routedMessage(const uint8_t* bytes, uint32_t length);
    void replicationMessage(const uint8_t* bytes, uint32_t length);
    bool replicationWritable();
    void postingControlMessage(const uint8_t* bytes, uint32_t length);
    void postingDataMessage(const uint8_t* bytes, uint32_t length);
    void flowEnded(P2PFlow* flow);

    // The overlay's requests.
    bool sendRouted(const uint8_t* bytes, uint32_t length, const int32_t* lifetimes);
    void sendPeerExchange(bool answerWanted);
    void sendPruneHint();
    void dropIfIdle();
    void sendReceiveMode();
    void tearDown();

    // Replication.
    void haveChanged(uint64_t first, uint64_t last, bool added);
    void checkInterest();
    void grant();
    void withdraw();
    void issueRequests();
    void writeObject(uint64_t index, const uint8_t* bytes, uint32_t length);
    void denyRequest(uint64_t index);
    // The awaited indices return to the overlay (replication flow gone).
    void releaseAwaited();

    // Postings.
    void queueAnnouncement(P2PPostingEntry* entry);
    bool sendAnnouncements();
    bool fetchPosting(P2PPostingEntry* entry);
    void forgetFetch(P2PPostingEntry* entry);

    P2POverlay* overlay() const { return m_overlay; }
    const std::vector<uint8_t>& peerId() const { return m_peerId; }
    const P2PRingPosition& address() const { return m_address; }
    uint16_t flags() const { return m_flags; }
    bool isLinked() const { return (m_flags & (kLinked | kTornDown)) == kLinked; }
    bool isNearest() const { return m_flags & kNearest; }
    bool hasSurplus() const { return m_flags & kSurplus; }
    P2PSendFlow* controlFlow() const { return m_outControl; }
    P2PRecvFlow* incomingControl() const { return m_inControl; }
    P2PSendFlow* replicationSendFlow() const { return m_outReplication; }
    P2PRecvFlow* replicationRecvFlow() const { return m_inReplication; }
    uint32_t smoothedRtt() const;
    uint32_t draw() const { return m_draw; }
    void redraw();
    const P2PAddress* advertisedAddress() const { return m_advertised; }
    const P2PRangeSet& haveSet() const { return m_peerHave; }
    const P2PRangeSet& awaited() const { return m_awaited; }
    uint32_t denials() const { return m_denials; }
    uint64_t linkedSince() const { return m_linkedAt; }
    // Rates of routed out, routed in, replication out and in, posting
    // control out and in, posting data out and in.
    void rates(double out[8]) const;

private:
    static void linkLimitFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void drainFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void postingFetchFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    void checkLink();
    void sendHello();
    void readPeerExchange(const uint8_t* bytes, uint32_t length);
    bool openReplication();
    bool sendReplication(const uint8_t* bytes, uint32_t length);
    bool sendReplicationType(uint8_t type);
    void serveNext();
    P2PSendFlow* openGroupFlow(uint64_t index, int32_t priority);
    void closeIncomingReplication();

    P2POverlay* m_overlay;
    std::vector<uint8_t> m_peerId;
    P2PRingPosition m_address;
    uint16_t m_flags = 0;
    uint32_t m_draw = 0;
    uint64_t m_createdAt = 0;
    uint64_t m_linkedAt = 0;
    uint64_t m_lastPruneHint = 0;
    P2PSendFlow* m_outControl = nullptr;
    P2PRecvFlow* m_inControl = nullptr;
    P2PSendFlow* m_outRouted = nullptr;
    std::vector<P2PRecvFlow*> m_inRouted;
    P2PSendFlow* m_outReplication = nullptr;
    P2PRecvFlow* m_inReplication = nullptr;
    P2PSendFlow* m_outPostingControl = nullptr;
    P2PRecvFlow* m_inPostingControl = nullptr;
    P2PSendFlow* m_outPostingData = nullptr;
    P2PRecvFlow* m_inPostingData = nullptr;
    std::vector<P2PRecvFlow*> m_inAnnouncements;
    P2PAddress* m_advertised = nullptr;
    P2PTimer* m_linkLimit = nullptr;
    P2PTimer* m_drain = nullptr;

    P2PRangeSet m_peerHave;
    P2PRangeSet m_awaited;
    std::deque<uint64_t> m_pending;
    uint32_t m_denials = 0;

    std::vector<P2PPostingEntry*> m_toAnnounce;
};

} // namespace p2p
