// net/p2p/overlay/P2PGroupStream.h
//
// P2PGroupStream: a multicast stream of an overlay, the engine shared by
// its two ends. Every member keeps a sliding window of numbered fragments,
// tells its stream neighbours (P2PStreamNeighbour, one per linked group
// neighbour) which it holds, asks some of them to push fragments of chosen
// residues, fetches the missing ones from holders, and relays what it has.
//
// P2PGroupStreamPublisher cuts the host's messages into fragments (with
// keepalive and end markers); P2PGroupStreamReceiver is made from a
// neighbour's announcement and puts fragments back together into messages
// for the host, in order or as each completes, and notices the end of the
// stream or its silence.
//
// Timers (each ends itself once the stream is closed): window (moves the
// delivery point past what is too old to wait for), relay (lets old
// fragments go), fetch, availability, push mask, idle close; the receiver's
// idle check and the publisher's keepalive.
#pragma once

#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/overlay/P2PGroupMessages.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace p2p {

class P2PGroupNeighbour;
class P2PGroupStream;
class P2POverlay;
class P2PRecvFlow;
class P2PSendFlow;
class P2PTimer;

class P2PStreamNeighbour : public P2PObject {
public:
    P2PStreamNeighbour(P2PGroupStream* stream, P2PGroupNeighbour* neighbour);
    ~P2PStreamNeighbour() override;
    void adoptControlFlow(P2PRecvFlow* flow);
    void adoptDataFlow(P2PRecvFlow* flow);
    void controlMessage(const uint8_t* bytes, uint32_t length);
    void dataMessage(const uint8_t* bytes, uint32_t length);
    void close();

    P2PGroupStream* stream;
    P2PGroupNeighbour* neighbour;
    P2PSendFlow* controlSend = nullptr;
    P2PRecvFlow* controlRecv = nullptr;
    P2PSendFlow* dataSend = nullptr;
    P2PRecvFlow* dataRecv = nullptr;
    // The residues it asks this node to push, and this node's toward it.
    std::vector<uint8_t> pushMask;
    uint8_t ownMask = 0;
    uint64_t windowStart = 0;
    P2PRangeSet have;
    uint64_t haveCountSent = 0;
    // When its announcement arrived.
    uint32_t announcedAt = 0;
    bool announced = false;
    bool closed = false;
};

class P2PStreamFragment : public P2PObject {
public:
    ~P2PStreamFragment() override;
    uint64_t number = 0;
    uint8_t flags = 0;
    uint64_t further = 0;
    bool hasPayload = false;
    bool delivered = false;
    std::vector<uint8_t> payload;
    std::set<P2PStreamNeighbour*> holders;
    uint32_t firstKnown = 0;
    P2PStreamNeighbour* asked = nullptr;
    P2PTimer* requestTimer = nullptr;
    std::set<P2PStreamNeighbour*> askedSet;
    bool gaveUp = false;
    P2PGroupStream* stream = nullptr;
};

class P2PGroupStream : public P2PObject {
public:
    static constexpr uint32_t kTeardown = 900000;
    static constexpr uint32_t kPushMaskPeriod = 1950;
    static constexpr uint32_t kWindowCap = 32768;

    ~P2PGroupStream() override;

    P2POverlay* overlay() const { return m_overlay; }
    const std::vector<uint8_t>& id() const { return m_id; }
    const std::vector<uint8_t>& name() const { return m_name; }
    void* userContext() const { return m_context; }
    void setUserContext(void* context) { m_context = context; }
    bool isClosed() const { return m_closed; }
    bool isPublisher() const { return m_publisher; }
    virtual void close();
    void closeAllNeighbours();
    void startIdleClose();

    // Parameters; each setter answers whether the stream is closed.
    const P2PStreamParameters& parameters() const { return m_parameters; }
    bool setWindowDuration(uint32_t ms);
    bool setRelayMargin(uint32_t ms);
    bool setAvailabilityPeriod(uint32_t ms);
    bool setFetchPeriod(uint32_t ms);
    bool setPushLimit(uint32_t count);
    bool setSendToAll(bool on);
    bool setUpstreamMargin(uint32_t ms);
    // How long a played stream may stay silent before it waits; 0: it
    // never does (a stream the group was told of at its join).
    bool setIdleLimit(uint32_t ms);
    uint32_t upstreamMargin() const { return m_upstreamMargin; }

    // Neighbours (the overlay's calls).
    void addNeighbour(P2PGroupNeighbour* neighbour);
    void dropNeighbour(P2PGroupNeighbour* neighbour);
    void bindControlReceive(P2PGroupNeighbour* neighbour, P2PRecvFlow* flow);
    uint32_t neighbourCount() const { return uint32_t(m_neighbours.size()); }
    P2PStreamNeighbour* streamNeighbour(P2PGroupNeighbour* neighbour) const;

    // The engine.
    // 0 new, 1 already held, -1 refused.
    int32_t fragmentArrived(P2PStreamNeighbour* from, uint8_t flags, uint64_t number, uint64_t further,
        const uint8_t* payload, uint32_t length);
    void controlMessage(P2PStreamNeighbour* from, const uint8_t* bytes, uint32_t length);
    virtual void onNeighbourAvailability(P2PStreamNeighbour* from);
    // Outside the links (a server): it holds that fragment. The fetch pass
    // finds no neighbour holding it and asks upstream.
    void outsideHolds(uint64_t number);
    virtual void onFragmentReady(P2PStreamFragment* fragment) { (void)fragment; }
    void sendFragment(P2PStreamNeighbour* to, P2PStreamFragment* fragment);
    void neighbourClosed(P2PStreamNeighbour* neighbour);

    uint64_t windowStart() const { return m_windowStart; }
    uint64_t deliveryPoint() const { return m_delivery; }
    uint64_t highestSeen() const { return m_highest; }
    const P2PRangeSet& haveSet() const { return m_have; }
    uint32_t windowSize() const { return uint32_t(m_window.size()); }
    P2PStreamFragment* fragment(uint64_t number) const;
    uint64_t duplicates() const { return m_duplicates; }
    // Bytes and fragments pushed to peers, requested by peers, pushed from
    // peers, requested from peers.
    const uint64_t* counters() const { return m_counters; }
    // Data send, control send, data receive, control receive.
    void rates(double out[4]) const;

protected:
    P2PGroupStream(P2POverlay* overlay, const std::vector<uint8_t>& id);
    void enumerateNeighbours();
    P2PStreamFragment* record(uint64_t number);
    void startPushMaskTimer();
    bool buildAnnouncement();
    void armTimer(P2PTimer** timer, uint32_t delay, void (*fired)(P2PTimer*, uint32_t, P2PObject*));
    static void cancel(P2PTimer** timer);

    P2POverlay* m_overlay;
    std::vector<uint8_t> m_id;
    std::vector<uint8_t> m_name;
    void* m_context = nullptr;
    P2PBuffer m_announcement;
    bool m_announcementBuilt = false;
    P2PStreamParameters m_parameters;
    uint32_t m_upstreamMargin = 0;
    std::map<P2PGroupNeighbour*, P2PStreamNeighbour*> m_neighbours;
    std::vector<P2PStreamNeighbour*> m_pushList;
    std::vector<P2PStreamNeighbour*> m_pushMaskList;
    std::vector<P2PStreamNeighbour*> m_requestList;
    std::vector<P2PStreamNeighbour*> m_availabilityList;
    std::map<uint64_t, P2PStreamFragment*> m_window;
    P2PRangeSet m_have;
    uint64_t m_windowStart = 0;
    uint64_t m_delivery = 1;
    uint64_t m_highest = 0;
    uint64_t m_haveCount = 0;
    bool m_closed = false;
    bool m_enumerated = false;
    bool m_publisher = false;
    bool m_pushPending = false;
    uint32_t m_pushSlot = 0;
    uint32_t m_lastFragment = 0;
    uint64_t m_counters[8] = {};
    uint64_t m_duplicates = 0;
    P2PTimer* m_windowTimer = nullptr;
    P2PTimer* m_relayTimer = nullptr;
    P2PTimer* m_fetchTimer = nullptr;
    P2PTimer* m_availabilityTimer = nullptr;
    P2PTimer* m_pushMaskTimer = nullptr;
    P2PTimer* m_idleClose = nullptr;

private:
    static void windowFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void relayFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void fetchFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void availabilityFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void pushMaskFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void idleCloseFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void requestFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    void push(P2PStreamFragment* fragment);
    void sendAvailability(P2PStreamNeighbour* to);
    void sendPushMask(P2PStreamNeighbour* to);
    void request(P2PStreamFragment* fragment, uint32_t now);
    void windowPass(uint32_t now);
    void relayPass(uint32_t now);
    void fetchPass(uint32_t now);
    void availabilityPass();
    void pushMaskPass();
    void cutWindowBelow(uint64_t number);
};

class P2PGroupStreamPublisher : public P2PGroupStream {
public:
    P2PGroupStreamPublisher(
        P2POverlay* overlay, const std::vector<uint8_t>& id, const uint8_t* name, uint32_t length);
    ~P2PGroupStreamPublisher() override;
    bool publish(const uint8_t* bytes, uint32_t length);
    void setKeepalive(uint32_t interval, bool marker);
    void unpublish();
    bool isActive() const { return m_active; }
    uint64_t nextNumber() const { return m_next; }
    void close() override;
    void onNeighbourAvailability(P2PStreamNeighbour* from) override;

private:
    static void keepaliveFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    bool addLocal(uint8_t flags, uint64_t further, const uint8_t* bytes, uint32_t length);
    bool m_active = true;
    uint64_t m_next = 1;
    uint32_t m_keepaliveInterval = 0;
    bool m_marker = true;
    P2PTimer* m_keepalive = nullptr;
    uint32_t m_lastPublish = 0;
    bool m_published = false;
};

class P2PGroupStreamReceiver : public P2PGroupStream {
public:
    // An offer arriving this soon after its sender's announcement was sent
    // with it.
    static constexpr uint32_t kWithAnnouncement = 20;
    enum Mode : int32_t { kInOrder = 0, kAsComplete = 1 };
    P2PGroupStreamReceiver(P2POverlay* overlay, const std::vector<uint8_t>& id,
        const P2PAnnouncementRead& read, const uint8_t* bytes, uint32_t length);
    ~P2PGroupStreamReceiver() override;
    // The host plays the stream (once).
    bool open(void* context, int32_t mode);
    void start();
    void close() override;
    bool isActive() const { return m_active; }
    bool hasEnded() const { return m_ended; }
    uint64_t deliveredCount() const { return m_deliveredCount; }
    const std::vector<uint8_t>& announcement() const { return m_announcementBytes; }
    void onNeighbourAvailability(P2PStreamNeighbour* from) override;
    void onFragmentReady(P2PStreamFragment* fragment) override;

private:
    static void idleFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    // The message that fragment belongs to, delivered when whole; false
    // while it is not.
    bool assemble(P2PStreamFragment* fragment, uint64_t* next);
    void deliverInOrder();
    bool m_active = false;
    bool m_ended = false;
    bool m_started = false;
    bool m_notOpened = true;
    int32_t m_mode = kInOrder;
    uint64_t m_deliveredCount = 0;
    std::vector<uint8_t> m_announcementBytes;
    P2PTimer* m_idle = nullptr;
};

} // namespace p2p
