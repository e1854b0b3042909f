// net/p2p/group/P2PGroup.h
//
// P2PGroup: one group the local peer has joined, shared by every handle
// attached to it. It owns the group's overlay, keeps what handles need of
// it (the current neighbours, the local coverage texts, the multicast
// streams by name), fans every overlay event out to its handles, and speaks
// the group's local-network protocol: encrypted, authenticated member
// announcements on its IP multicast addresses.
//
// Local-network datagram: AES-128-CBC (zero initial vector) of an option
// list padded with zero bytes to whole blocks, then the first 8 bytes of
// HMAC-SHA256 over the ciphertext; 8 + 16k bytes, at most 8192. The cipher
// key is the first half of SHA-256 of the canonical specifier, the MAC key
// the canonical text itself, so only members who know the canonical
// specifier can read or forge announcements.
//
// Announcement timer: adding addresses (with member updates enabled) arms
// it after 20-79 ms with two fast announcements, each carrying the answer
// request (option 0x2a) one second apart; afterwards every 25-30 s. Another
// member's announcement defers it to 15-30 s unless a recent request asked
// this node to answer; a request brings it forward to 125-499 ms and makes
// the next five announcements of others leave the timer alone.
//
// Shutdown (the last handle leaves, or the manager closes): the overlay,
// the handles and the multicast sockets are closed and the manager forgets
// the group; the object goes when its last reference does.
#pragma once

#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/P2PHmacSha256.h"
#include "net/p2p/base/P2PObject.h"
#include "net/p2p/base/P2PRingPosition.h"
#include "net/p2p/group/P2PGroupFlowListener.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sockaddr;

namespace p2p {

class P2PFlow;
class P2PGroupHandle;
class P2PGroupManager;
class P2PGroupStream;
class P2PIpMulticastStats;
class P2PMulticastAddress;
class P2POverlay;
class P2PTimer;

// The handles of one stream: the set a stream's messages go to.
class P2PStreamHandles : public P2PObject {
public:
    std::set<P2PGroupHandle*> handles;
};

class P2PGroup : public P2PObject {
public:
    enum Enabled : uint32_t {
        kRouting = 0x01,
        kMulticast = 0x02,
        kReplication = 0x04,
        kPosting = 0x08,
        kMemberUpdates = 0x10,
    };
    static constexpr uint32_t kServerChannelQueue = 0x10000;
    static constexpr int32_t kServerChannelPriority = 3;
    static constexpr uint8_t kServerChannelGroup = 0x01;
    static constexpr uint64_t kServerChannelIdentifier = 0x15;
    static constexpr uint32_t kMaxDatagram = 8192;
    static constexpr uint32_t kTagBytes = 8;
    static constexpr uint32_t kMaxPassedPosting = 16384;
    static constexpr uint32_t kLanMemberConnects = 10;
    static constexpr uint32_t kFastAnnouncements = 2;
    static constexpr uint32_t kSuppressAfterRequest = 5;
    // The most streams bound to a group that a local-network descriptor
    // may still add to.
    static constexpr uint64_t kMaxLanStreams = 16;

    // LAN datagram option types.
    enum LanOption : uint64_t {
        kLanStreamId = 0x01,
        kLanFragment = 0x0d,
        kLanAnnouncement = 0x1a,
        kLanHint = 0x1b,
        kLanDescriptor = 0x21,
        kLanAnswerSoon = 0x2a,
    };

    P2PGroup(P2PGroupManager* manager, P2POverlay* overlay, const std::string& groupId, const char* specifier,
        uint64_t version, uint32_t enabled);
    ~P2PGroup() override;

    P2PGroupManager* manager() const { return m_manager; }
    P2POverlay* overlay() const { return m_overlay; }
    const std::string& groupId() const { return m_groupId; }
    const std::string& specifier() const { return m_specifier; }
    uint64_t version() const { return m_version; }
    bool isClosing() const { return m_closing; }
    bool enabled(Enabled flag) const { return (m_enabled & flag) != 0; }
    const char* coverageFrom() const { return m_coverageFrom.c_str(); }
    const char* coverageTo() const { return m_coverageTo.c_str(); }
    // Current neighbours: group address text to peer id text.
    const std::map<std::string, std::string>& neighbours() const { return m_neighbours; }
    // Stream names (as text) with their streams.
    const std::map<std::vector<uint8_t>, std::set<P2PGroupStream*>>& streamsByName() const
    {
        return m_byName;
    }
    uint64_t streamCount() const { return m_streamCount; }
    const std::set<P2PGroupHandle*>& handles() const { return m_handles; }
    bool isWaiting(P2PGroupHandle* handle) const { return m_waiting.count(handle) != 0; }
    const std::vector<P2PMulticastAddress*>& multicastAddresses() const { return m_addresses; }
    const std::vector<std::vector<uint8_t>>& pendingStreamDescriptors() const { return m_pendingDescriptors; }
    // What reached a bound stream by IP multicast; null for other streams.
    const P2PIpMulticastStats* ipMulticastStats(P2PGroupStream* stream) const;
    P2PTimer* announceTimer() const { return m_announceTimer; }
    uint32_t fastAnnouncements() const { return m_fastAnnouncements; }
    uint32_t suppressCount() const { return m_suppressCount; }
    uint32_t lanMemberCount() const { return m_lanMembers; }

    // The join's steps.
    bool setKeys(const uint8_t d1[32], const uint8_t* canonical, uint32_t length);
    void addMulticastAddresses(const std::vector<P2PMulticastAddress*>& addresses);
    // Kept, and made into streams by a zero-delay timer once the join is
    // through.
    void addStreamDescriptors(const std::set<std::vector<uint8_t>>& descriptors);
    // The timer's step: each descriptor becomes a stream that never waits
    // for silence, unless the group is closing.
    void processStreamDescriptors();
    // Introduces the peer at the server's address (mode 0 connect, 1
    // connect and mark, 2 hint only); false without a server flow.
    bool addBootstrapPeer(const uint8_t* peerId, uint32_t length, int32_t mode);
    // The group control flow to the server on the server flow's session,
    // whose first message names the group: 0x01, then option 0x15 with the
    // 32-byte identifier. Once; false without a server flow or when the
    // flow cannot be opened or written.
    bool openServerChannel(const uint8_t identifier[32]);
    P2PFlow* serverChannel() const { return m_serverChannel; }
    // The owner of the flows the server opens toward this group.
    P2PGroupFlowListener& flowListener() { return m_flowListener; }
    bool addHandle(P2PGroupHandle* handle);
    void removeHandle(P2PGroupHandle* handle);
    void addWaiting(P2PGroupHandle* handle);
    void removeWaiting(P2PGroupHandle* handle);
    void shutdown();

    // The local network.
    void receiveMulticast(const uint8_t* bytes, uint32_t length, const sockaddr* sender);
    // One announcement now, as the timer sends it (the tests' and the
    // timer's entry).
    void announce();
    // A 32-bit value of the adapter's random source.
    uint32_t random();

    // Overlay events, through the manager's event router.
    void onNeighbourConnected(const P2PRingPosition& position, const std::vector<uint8_t>& identity);
    void onNeighbourDisconnected(const P2PRingPosition& position, const std::vector<uint8_t>& identity);
    void onCoverageChanged();
    void onRoutedMessage(const P2PRingPosition& from, bool fromLocal, const uint8_t* bytes, uint32_t length);
    bool onPosting(const uint8_t* bytes, uint32_t length);
    // A stream became known (announced by a neighbour, or published here):
    // false when it is refused (no name, multicast off).
    bool onStreamAdded(P2PGroupStream* stream);
    void onStreamData(
        P2PGroupStream* stream, const uint8_t* bytes, uint32_t length, uint64_t first, uint32_t fragments);
    void onStreamRemoved(P2PGroupStream* stream);
    void onStreamNotice(P2PGroupStream* stream, uint64_t value);
    void fetchSendNotify(uint64_t index);
    // The stream wants a fragment no neighbour holds: its server relay
    // asks the server.
    void onUpstreamFetch(P2PGroupStream* stream, uint64_t index);
    void fetchFailed(uint64_t index);
    void replicationRequest(uint64_t index, int32_t request);
    void fetchResult(uint64_t index, const uint8_t* bytes, uint32_t length);

private:
    static void announceFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    static void descriptorsFired(P2PTimer* timer, uint32_t now, P2PObject* user);
    // A retained snapshot of the handles, for fan-outs that a listener may
    // disturb by closing a handle.
    std::vector<P2PGroupHandle*> snapshot() const;
    static void releaseAll(const std::vector<P2PGroupHandle*>& handles);
    void rescheduleAnnouncement(uint32_t delay);
    void keepIpMulticastStats(P2PGroupStream* stream);
    void introduceLanMember(const uint8_t* peerId, uint32_t length, const sockaddr* sender);
    bool isOwnPeer(const uint8_t* peerId, uint32_t length);
    static bool neighbourTexts(const P2PRingPosition& position, const std::vector<uint8_t>& identity,
        std::string* address, std::string* peerId);

    P2PGroupManager* m_manager;
    P2POverlay* m_overlay;
    std::string m_groupId;
    std::string m_specifier;
    uint64_t m_version;
    uint32_t m_enabled;
    bool m_closing = false;
    uint64_t m_streamCount = 0;
    uint32_t m_lanMembers = 0;
    P2PFlow* m_serverChannel = nullptr;
    P2PGroupFlowListener m_flowListener { this };
    P2PTimer* m_announceTimer = nullptr;
    uint32_t m_fastAnnouncements = 0;
    uint32_t m_suppressCount = 0;
    std::vector<std::vector<uint8_t>> m_pendingDescriptors;
    P2PTimer* m_descriptorTimer = nullptr;
    // Each retained; the keys are the bound streams (retained by the name
    // sets).
    std::map<P2PGroupStream*, P2PIpMulticastStats*> m_ipStats;
    std::set<P2PGroupHandle*> m_handles;
    std::set<P2PGroupHandle*> m_waiting;
    std::map<std::vector<uint8_t>, std::set<P2PGroupStream*>> m_byName;
    std::string m_coverageFrom;
    std::string m_coverageTo;
    // Sorted by P2PMulticastAddress::compare; each retained.
    std::vector<P2PMulticastAddress*> m_addresses;
    std::map<std::string, std::string> m_neighbours;
    P2PHmacSha256 m_lanMac;
    P2PAes m_lanEncrypt;
    P2PAes m_lanDecrypt;
    bool m_keyed = false;
    uint8_t m_scratch[kMaxDatagram];
};

} // namespace p2p
