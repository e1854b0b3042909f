// net/p2p/overlay/P2POverlay.h
//
// P2POverlay: the ring overlay of one group. Members sit on a 256-bit ring
// by the digest of their peer id; each keeps links (P2PGroupNeighbour) with
// a chosen set of them, routes messages toward ring positions, floods
// postings, replicates numbered objects and carries multicast streams
// (P2PGroupStream). It reports to its owner through P2POverlayListener.
//
// Tables: the neighbours by peer id, the known peers (P2PKnownPeer) by peer
// id, the ring list of connected neighbours by clockwise distance from the
// own position, the postings (P2PPostingEntry) by their 8-byte id, the
// streams by their 32-byte id, and the have, want and fetching sets of
// object indices.
//
// Timers: the heartbeat (connects wanted peers, exchanges peer lists,
// trims surplus links), the prune pass over unconnected peers, and the
// posting fetch, gossip and expiry timers. Every timer ends itself once the
// overlay closes.
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PCountedRangeSet.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/overlay/P2POverlayRing.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace p2p {

class P2PGroupNeighbour;
class P2PGroupStream;
class P2PGroupStreamPublisher;
class P2PInstance;
class P2POverlay;
class P2POverlayRegistry;
class P2PRecvFlow;
class P2PTimer;

using P2PBytes = std::vector<uint8_t>;

// What an overlay tells its owner, in slot order after the destructor.
class P2POverlayListener {
public:
    virtual ~P2POverlayListener() = default;
    virtual void onClosed(P2POverlay* overlay) { (void)overlay; }
    virtual void onNeighborConnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId)
    {
        (void)overlay, (void)address, (void)peerId;
    }
    virtual void onNeighborDisconnected(
        P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId)
    {
        (void)overlay, (void)address, (void)peerId;
    }
    virtual void onCoverageChanged(P2POverlay* overlay) { (void)overlay; }
    // from: the own position with fromLocal set, else the sending
    // neighbour's.
    virtual void onRoutedMessage(P2POverlay* overlay, const P2PRingPosition& from, bool fromLocal,
        const uint8_t* bytes, uint32_t length)
    {
        (void)overlay, (void)from, (void)fromLocal, (void)bytes, (void)length;
    }
    // False cancels the request.
    virtual bool onFetchSending(P2POverlay* overlay, uint64_t index)
    {
        (void)overlay, (void)index;
        return true;
    }
    virtual void onFetchFailed(P2POverlay* overlay, uint64_t index) { (void)overlay, (void)index; }
    // Answer with writeRequestedObject or denyRequestedObject (the default
    // denies at once).
    virtual void onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request);
    // False puts the index back into the want set.
    virtual bool onObjectReceived(P2POverlay* overlay, uint64_t index, const uint8_t* bytes, uint32_t length)
    {
        (void)overlay, (void)index, (void)bytes, (void)length;
        return true;
    }
    // The default closes the stream.
    virtual void onStreamAnnounced(P2POverlay* overlay, P2PGroupStream* stream);
    // A whole message of a stream this node receives.
    virtual void onStreamData(P2POverlay* overlay, P2PGroupStream* stream, const uint8_t* bytes,
        uint32_t length, uint64_t firstNumber, uint32_t fragments)
    {
        (void)overlay, (void)stream, (void)bytes, (void)length, (void)firstNumber, (void)fragments;
    }
    virtual void onStreamRemoved(P2POverlay* overlay, P2PGroupStream* stream) { (void)overlay, (void)stream; }
    // The stream ended: by its end marker, or silent past its idle limit.
    virtual void onStreamNotice(P2POverlay* overlay, P2PGroupStream* stream, bool timedOut)
    {
        (void)overlay, (void)stream, (void)timedOut;
    }
    virtual void onUpstreamFetch(P2POverlay* overlay, P2PGroupStream* stream, uint64_t number)
    {
        (void)overlay, (void)stream, (void)number;
    }
    // Whether to pass the posting on (the default: below 16385 bytes).
    virtual bool onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length)
    {
        (void)overlay, (void)bytes;
        return length < 16385;
    }
};

class P2PKnownPeer : public P2PObject {
public:
    enum Flags : uint8_t { kWasConnected = 0x01, kSeen = 0x02, kPinned = 0x04, kHint = 0x08 };
    ~P2PKnownPeer() override;
    void setCandidates(const std::vector<P2PAddress*>& addresses);

    P2PBytes peerId;
    P2PRingPosition address;
    P2PGroupNeighbour* neighbour = nullptr;
    std::vector<P2PAddress*> candidates;
    uint64_t lastSeen = 0;
    uint64_t connectedSince = 0;
    uint64_t lastFailed = 0;
    uint32_t backOff = kP2PFirstBackOff;
    uint8_t flags = 0;
};

class P2PPostingEntry : public P2PObject {
public:
    ~P2PPostingEntry() override;
    bool fetchWanted(uint32_t now) const;

    P2POverlay* overlay = nullptr;
    P2PBytes id;
    P2PBytes payload;
    bool known = false;
    bool queued = false;
    uint32_t created = 0;
    P2PGroupNeighbour* fetchingFrom = nullptr;
    P2PTimer* fetchTimer = nullptr;
    std::set<P2PGroupNeighbour*> holders;
};

class P2POverlay : public P2PObject {
public:
    enum Send : int32_t { kSuccessor = 0, kPredecessor = 1, kAll = 2 };
    enum Strategy : uint32_t { kLowestFirst = 0, kHighestFirst = 1, kRarestFirst = 2 };
    enum PeerKind : int32_t { kNeighbourPeer = 1, kHintPeer = 2 };
    static constexpr uint32_t kWantedCount = 6;
    static constexpr uint32_t kHeartbeat = 15000;
    static constexpr uint32_t kPrunePeriod = 16381;
    static constexpr uint32_t kPostingLifetime = 300000;
    static constexpr uint32_t kFetchDelay = 350;
    static constexpr uint32_t kGossipBase = 100;
    static constexpr uint32_t kFetchableFor = 120000;

    // A new overlay registered with the instance's registry (made on the
    // first overlay), or null: no group id or listener, an instance that is
    // closing, or a group of that id already joined. The instance keeps a
    // reference until the overlay closes; the caller owns the one returned.
    static P2POverlay* create(P2PInstance* instance, const uint8_t* groupId, uint32_t groupIdLength,
        const uint8_t* authorisation, uint32_t authorisationLength, P2POverlayListener* listener);
    ~P2POverlay() override;

    void close();
    bool isClosing() const { return m_closing; }
    P2PInstance* instance() const { return m_instance; }
    P2POverlayRegistry* registry() const { return m_registry; }
    P2POverlayListener* listener() const { return m_listener; }
    const P2PBytes& groupId() const { return m_groupId; }
    const P2PBytes* authorisation() const { return m_hasAuthorisation ? &m_authorisation : nullptr; }
    void* ownerGroup() const { return m_owner; }
    void setOwnerGroup(void* group) { m_owner = group; }
    const P2PRingPosition& ownRingPosition() const;

    // Membership.
    void addOwnAddress(const P2PAddress* address);
    const std::vector<P2PAddress*>& ownAddresses() const { return m_ownAddresses; }
    bool addKnownPeer(
        const uint8_t* peerId, uint32_t length, const std::vector<P2PAddress*>& addresses, int32_t kind);
    P2PKnownPeer* knownPeer(const P2PBytes& peerId) const;
    P2PKnownPeer* findOrCreateKnownPeer(const P2PBytes& peerId);
    bool touchKnownPeer(P2PKnownPeer* peer, uint64_t seconds);
    uint32_t peerRecordCount() const { return uint32_t(m_known.size()); }
    void setNearestMode(bool nearest);
    bool nearestMode() const { return m_nearest; }
    void setKnownPeerExpiry(uint32_t ms) { m_expiry = ms; }
    uint32_t knownPeerExpiry() const { return m_expiry; }
    uint32_t neighbourCount() const { return uint32_t(m_ring.size()); }
    double estimatedMemberCount() const;
    void coverageBounds(P2PRingPosition* start, P2PRingPosition* end) const;
    bool manyNeighbours() const { return m_manyNeighbours; }

    // Routing: 1 delivered here, 0 handed to a neighbour, -1 no route, -2
    // closing or a send that failed.
    int32_t routeToNearest(const P2PRingPosition& target, const P2PRingPosition& start,
        const P2PRingPosition& end, const uint8_t* bytes, uint32_t length);
    int32_t sendToNeighbor(int32_t mode, const uint8_t* bytes, uint32_t length);

    // Neighbour selection around target (connected: only linked ones).
    bool selectNeighbours(const P2PRingPosition& target, bool connected, std::set<P2PKnownPeer*>* selected);

    // Called by the neighbours.
    P2PGroupNeighbour* neighbourFor(const P2PBytes& peerId, P2PRecvFlow* incomingControl);
    P2PGroupNeighbour* neighbour(const P2PBytes& peerId) const;
    void neighbourConnected(P2PGroupNeighbour* neighbour);
    void neighbourRemoved(P2PGroupNeighbour* neighbour, bool wasConnected);
    void refreshNeighbours();
    void noteRefreshAfterPeerList();
    const std::vector<P2PGroupNeighbour*>& ringList() const { return m_ring; }

    // Postings.
    bool post(const uint8_t* bytes, uint32_t length, bool storeOnly);
    int32_t receivePosting(const uint8_t* bytes, uint32_t length, P2PGroupNeighbour* from, bool storeOnly);
    P2PPostingEntry* findOrCreatePosting(const uint8_t* id, uint32_t length);
    void queueFetch(P2PPostingEntry* entry);
    void retryFetch(P2PPostingEntry* entry);
    std::vector<P2PPostingEntry*> postingsFetchedFrom(P2PGroupNeighbour* neighbour) const;
    uint32_t postingCount() const { return uint32_t(m_postings.size()); }
    bool gossipArmed() const { return m_gossip != nullptr; }
    uint32_t gossipDue() const;

    // Object replication.
    void updateHaveRanges(uint64_t first, uint64_t last, bool add);
    void updateWantRanges(uint64_t first, uint64_t last, bool add);
    void writeRequestedObject(int32_t request, const uint8_t* bytes, uint32_t length);
    void denyRequestedObject(int32_t request);
    void setStrategy(uint32_t strategy);
    uint32_t strategy() const { return m_strategy; }
    const P2PRangeSet& haveSet() const { return m_have; }
    const P2PRangeSet& wantSet() const { return m_want; }
    P2PRangeSet& fetchingSet() { return m_fetching; }
    bool wantSetEmpty() const { return m_want.isEmpty(); }
    // Called by the neighbours.
    void objectRequested(P2PGroupNeighbour* neighbour, uint64_t index);
    void objectDenied(P2PGroupNeighbour* neighbour, uint64_t index);
    void objectDelivered(P2PGroupNeighbour* neighbour, uint64_t index, const uint8_t* bytes, uint32_t length);
    void refreshAvailability();
    const P2PCountedRangeSet& availability() const { return m_availability; }
    // Whether the index may be requested now (the listener's word).
    bool requestAllowed(uint64_t index);
    void dropWant(uint64_t index);
    P2PPostingEntry* findPosting(const uint8_t* id, uint32_t length) const;
    void forgetHolder(P2PGroupNeighbour* neighbour);
    void receiveModeChanged();

    // Streams.
    P2PGroupStreamPublisher* createPublisherStream(const uint8_t* name, uint32_t length);
    P2PGroupStream* streamAnnounced(
        const uint8_t* bytes, uint32_t length, P2PGroupNeighbour* from, P2PRecvFlow* flow);
    // A stream a server describes (its announcement bytes, without a
    // neighbour): the one of that identifier, or a new receiver made from
    // it; none when the bytes name none or the listener refused it.
    P2PGroupStream* streamFromDescriptor(const uint8_t* bytes, uint32_t length);
    P2PGroupStream* findStream(const uint8_t* id, uint32_t length) const;
    void removeStream(P2PGroupStream* stream);
    const std::map<P2PBytes, P2PGroupStream*>& streams() const { return m_streams; }

    // Traffic: posting send data and control, posting receive data and
    // control, routing send and receive, replication send and receive.
    void statistics(double out[8]) const;

    // Random draws of the registry's generator.
    uint32_t randomInteger() const;
    double randomFraction() const;

private:
    P2POverlay(P2PInstance* instance, P2POverlayRegistry* registry, P2POverlayListener* listener);
    static void heartbeatFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void pruneFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void gossipFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void fetchFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void expiryFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    void heartbeat(uint32_t now);
    void prune();
    void gossip();
    void fetchPass(uint32_t now);
    void expire(uint32_t now);
    void recomputeCoverage();
    std::vector<P2PRingEntry> ringEntries() const;
    bool usable(const P2PKnownPeer* peer, bool connected) const;
    void tellNeighboursWantChanged();
    void removeHave(uint64_t first, uint64_t last);
    void cancelTimer(P2PTimer** timer);

    struct Request {
        P2PGroupNeighbour* neighbour;
        uint64_t index;
    };

    P2PInstance* m_instance;
    P2POverlayRegistry* m_registry;
    P2POverlayListener* m_listener;
    void* m_owner = nullptr;
    P2PBytes m_groupId;
    P2PBytes m_authorisation;
    bool m_hasAuthorisation = false;
    std::map<P2PBytes, P2PGroupNeighbour*> m_neighbours;
    std::map<P2PBytes, P2PKnownPeer*> m_known;
    std::vector<P2PGroupNeighbour*> m_ring;
    std::vector<P2PAddress*> m_ownAddresses;
    uint32_t m_lastHeartbeat = 0;
    uint64_t m_refreshCount = 0;
    uint32_t m_expiry = 3600000;
    bool m_closing = false;
    bool m_manyNeighbours = false;
    bool m_nearest = true;
    P2PRingPosition m_coverageStart;
    P2PRingPosition m_coverageEnd;

    P2PRangeSet m_want;
    P2PRangeSet m_have;
    P2PRangeSet m_fetching;
    std::map<int32_t, Request> m_requests;
    int32_t m_nextRequest = 1;
    uint32_t m_strategy = kLowestFirst;
    P2PCountedRangeSet m_availability;
    uint32_t m_availabilityTime = 0;
    bool m_availabilityComputed = false;

    std::map<P2PBytes, P2PGroupStream*> m_streams;
    std::map<P2PBytes, P2PPostingEntry*> m_postings;
    std::vector<P2PPostingEntry*> m_fetchList;
    std::vector<P2PPostingEntry*> m_arrivals;
    std::vector<P2PGroupNeighbour*> m_fetchNeighbours;
    std::vector<P2PGroupNeighbour*> m_announceNeighbours;
    P2PTimer* m_heartbeat = nullptr;
    P2PTimer* m_prune = nullptr;
    P2PTimer* m_fetch = nullptr;
    P2PTimer* m_gossip = nullptr;
    P2PTimer* m_expiryTimer = nullptr;
};

} // namespace p2p
