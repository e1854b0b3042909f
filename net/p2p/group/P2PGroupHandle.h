// net/p2p/group/P2PGroupHandle.h
//
// P2PGroupHandle: one host object's attachment to a joined group (a
// script NetGroup, or a NetStream that plays or publishes in a group). It
// carries the permissions the specifier granted this attachment, the
// stream it publishes or plays, and the host's P2PGroupListener, through
// which every group event reaches the host while the handle is open.
//
// Made by P2PGroupManager::join; the caller owns the reference returned and
// releases it after close (the group holds its own until then).
//
// Replay gate: the first neighbour-connected or stream-published event, or
// the zero-delay timer the join schedules, whichever comes first, reports
// the group's whole current state (every neighbour, then every stream
// name) instead; later ones are reported one by one.
#pragma once

#include "net/p2p/base/P2PObject.h"
#include "net/p2p/overlay/P2PGroupMessages.h"

#include <cstdint>
#include <vector>

namespace p2p {

class P2PGroup;
class P2PGroupHandle;
class P2PGroupManager;
class P2PGroupStream;
class P2POverlay;
class P2PTimer;

// What the library reports to the host for one handle, always on the
// library's thread. Texts are zero-terminated; byte blocks are lent for the
// call only.
class P2PGroupListener {
public:
    virtual ~P2PGroupListener() = default;
    virtual void neighborConnected(
        P2PGroupHandle* handle, void* context, const char* groupAddress, const char* peerId)
    {
        (void)handle, (void)context, (void)groupAddress, (void)peerId;
    }
    virtual void neighborDisconnected(
        P2PGroupHandle* handle, void* context, const char* groupAddress, const char* peerId)
    {
        (void)handle, (void)context, (void)groupAddress, (void)peerId;
    }
    virtual void localCoverageChanged(P2PGroupHandle* handle, void* context) { (void)handle, (void)context; }
    virtual void streamPublished(P2PGroupHandle* handle, void* context, const char* name)
    {
        (void)handle, (void)context, (void)name;
    }
    virtual void streamUnpublished(P2PGroupHandle* handle, void* context, const char* name)
    {
        (void)handle, (void)context, (void)name;
    }
    virtual void streamMessage(P2PGroupHandle* handle, void* context, const uint8_t* bytes, uint32_t length,
        uint64_t firstFragment, uint32_t fragments)
    {
        (void)handle, (void)context, (void)bytes, (void)length, (void)firstFragment, (void)fragments;
    }
    virtual void streamStarted(P2PGroupHandle* handle, void* context) { (void)handle, (void)context; }
    virtual void streamNotice(P2PGroupHandle* handle, void* context, uint64_t value)
    {
        (void)handle, (void)context, (void)value;
    }
    virtual void postingReceived(P2PGroupHandle* handle, void* context, const uint8_t* bytes, uint32_t length)
    {
        (void)handle, (void)context, (void)bytes, (void)length;
    }
    virtual void routedMessageReceived(P2PGroupHandle* handle, void* context, const char* from,
        bool fromLocal, const uint8_t* bytes, uint32_t length)
    {
        (void)handle, (void)context, (void)from, (void)fromLocal, (void)bytes, (void)length;
    }
    virtual void fetchSendNotify(P2PGroupHandle* handle, void* context, uint64_t index)
    {
        (void)handle, (void)context, (void)index;
    }
    virtual void fetchFailed(P2PGroupHandle* handle, void* context, uint64_t index)
    {
        (void)handle, (void)context, (void)index;
    }
    virtual void replicationRequest(P2PGroupHandle* handle, void* context, uint64_t index, int32_t request)
    {
        (void)handle, (void)context, (void)index, (void)request;
    }
    virtual void fetchResult(
        P2PGroupHandle* handle, void* context, uint64_t index, const uint8_t* bytes, uint32_t length)
    {
        (void)handle, (void)context, (void)index, (void)bytes, (void)length;
    }
};

// The multicast statistics of a handle's current stream, in the order the
// host's NetStreamMulticastInfo lists them (rates in bytes per second).
struct P2PMulticastInfo {
    enum Field : uint32_t {
        kSendDataBytesPerSecond,
        kSendControlBytesPerSecond,
        kReceiveDataBytesPerSecond,
        kReceiveControlBytesPerSecond,
        kBytesPushedToPeers,
        kFragmentsPushedToPeers,
        kBytesRequestedByPeers,
        kFragmentsRequestedByPeers,
        kBytesPushedFromPeers,
        kFragmentsPushedFromPeers,
        kBytesRequestedFromPeers,
        kFragmentsRequestedFromPeers,
        kSendControlBytesPerSecondToServer,
        kReceiveDataBytesPerSecondFromServer,
        kBytesReceivedFromServer,
        kFragmentsReceivedFromServer,
        kReceiveDataBytesPerSecondFromIPMulticast,
        kBytesReceivedFromIPMulticast,
        kFragmentsReceivedFromIPMulticast,
        kFieldCount,
    };
    double values[kFieldCount] = {};
};

class P2PGroupHandle : public P2PObject {
public:
    static constexpr uint32_t kPublisherIdleLifetime = 300000;
    static constexpr uint32_t kPublisherKeepalive = 60000;
    static constexpr uint32_t kWatchdogMargin = 5000;

    P2PGroupHandle(P2PGroup* group, void* userContext, P2PGroupListener* listener, bool mayPublish,
        bool mayPost, bool mayRoute, bool mayReplicate);
    ~P2PGroupHandle() override;

    bool isOpen() const { return m_active; }
    bool mayPublish() const { return m_mayPublish; }
    bool mayPost() const { return m_mayPost; }
    bool mayRoute() const { return m_mayRoute; }
    bool mayReplicate() const { return m_mayReplicate; }
    void* userContext() const { return m_context; }
    P2PGroup* group() const { return m_group; }
    P2POverlay* overlay() const;
    P2PGroupManager* groupManager() const;

    // The script operations (see each for its refusals).
    void close();
    void stopPublishing();
    // Waits for a stream of exactly that name; none stops playing. False
    // without multicast or once closed.
    bool play(const uint8_t* name, uint32_t length);
    bool publish(const uint8_t* name, uint32_t length);
    bool sendToStream(const uint8_t* bytes, uint32_t length);
    bool post(const uint8_t* bytes, uint32_t length, bool storeOnly);
    // 1 delivered here, 0 forwarded, -1 no route, -2 refused or failed.
    int32_t sendToNearest(const uint8_t* bytes, uint32_t length, const char* groupAddress,
        const char* rangeStart, const char* rangeEnd);
    int32_t sendToNeighbor(const uint8_t* bytes, uint32_t length, int32_t mode);
    const char* localCoverageFrom() const;
    const char* localCoverageTo() const;
    bool isPlaying() const { return m_played != nullptr; }
    // The published stream, else the played one (null for neither).
    P2PGroupStream* currentStream() const { return m_publisher ? m_publisher : m_played; }
    // The peer (hexadecimal ID) introduced through the server's address: as
    // a neighbour to connect to, marked in its member record when mark is
    // set. False for an ID that does not parse or without a server flow.
    bool addPeer(const char* peerIdHex, bool mark);
    // The ring position of the peer's discriminator (its ID alone), most
    // significant byte first.
    bool groupAddressOfPeer(const char* peerIdHex, uint8_t out[32]) const;
    // Object replication; false once closed or without the right.
    bool updateHaveRanges(uint64_t first, uint64_t last, bool add);
    bool updateWantRanges(uint64_t first, uint64_t last, bool add);
    bool writeRequestedObject(int32_t request, const uint8_t* bytes, uint32_t length);
    bool denyRequestedObject(int32_t request);

    // The multicast parameters of the attached NetStream, in milliseconds
    // (the push limit a count); each setter also changes the current stream
    // (the published one, else the played one).
    uint32_t multicastPushNeighborLimit() const { return m_parameters.pushLimit; }
    uint32_t multicastWindowDuration() const { return m_parameters.windowDuration; }
    uint32_t multicastRelayMarginDuration() const { return m_parameters.relayMargin; }
    uint32_t multicastAvailabilityUpdatePeriod() const { return m_parameters.availabilityPeriod; }
    uint32_t multicastFetchPeriod() const { return m_parameters.fetchPeriod; }
    bool multicastAvailabilitySendToAll() const { return m_parameters.sendToAll; }
    void setMulticastPushNeighborLimit(uint32_t count);
    void setMulticastWindowDuration(uint32_t ms);
    void setMulticastRelayMarginDuration(uint32_t ms);
    void setMulticastAvailabilityUpdatePeriod(uint32_t ms);
    void setMulticastFetchPeriod(uint32_t ms);
    void setMulticastAvailabilitySendToAll(bool on);
    // False without a current stream; with one and no record, true (a
    // presence test); else the record is filled.
    bool multicastInfo(P2PMulticastInfo* record) const;

    // The group's calls.
    // The zero-delay timer of the join, after which the handle replays the
    // group's state if no event did it first.
    void armReady();
    void replay();
    void neighborConnected(const char* groupAddress, const char* peerId);
    void neighborDisconnected(const char* groupAddress, const char* peerId);
    void localCoverageChanged();
    void streamPublished(const char* name);
    void streamUnpublished(const char* name);
    void postingReceived(const uint8_t* bytes, uint32_t length);
    void routedMessageReceived(const char* from, bool fromLocal, const uint8_t* bytes, uint32_t length);
    void fetchSendNotify(uint64_t index);
    void fetchFailed(uint64_t index);
    void replicationRequest(uint64_t index, int32_t request);
    void fetchResult(uint64_t index, const uint8_t* bytes, uint32_t length);
    void streamNotice(P2PGroupStream* stream, uint64_t value);
    // Whether the handle plays this stream from now on (its wanted name,
    // byte for byte).
    bool attach(P2PGroupStream* stream);
    void streamMessage(
        P2PGroupStream* stream, const uint8_t* bytes, uint32_t length, uint64_t first, uint32_t fragments);
    void streamRemoved(P2PGroupStream* stream);

private:
    static void readyFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void watchdogFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    // True when the event is to be reported as itself (already replayed).
    bool passGate();
    void cancelWatchdog();
    static void applyParameters(P2PGroupStream* stream, const P2PStreamParameters& parameters);

    P2PGroup* m_group;
    void* m_context;
    P2PGroupListener* m_listener;
    P2PGroupStream* m_publisher = nullptr;
    P2PGroupStream* m_played = nullptr;
    P2PStreamParameters m_parameters;
    std::vector<uint8_t> m_wantedName;
    bool m_hasWantedName = false;
    P2PTimer* m_watchdog = nullptr;
    P2PTimer* m_ready = nullptr;
    bool m_active = true;
    bool m_replayed = false;
    bool m_streamChanged = false;
    bool m_mayPublish;
    bool m_mayPost;
    bool m_mayRoute;
    bool m_mayReplicate;
};

} // namespace p2p
