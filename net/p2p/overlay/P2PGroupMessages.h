// net/p2p/overlay/P2PGroupMessages.h
//
// The messages of the group protocols, read and written apart from the
// state they change so that every reader of outside bytes is one function
// a fuzz target can drive: the group flow catalogue, the join request, the
// range lists of object replication, the posting messages, the stream
// control and data messages, the stream announcement, the peer exchange,
// and how a published message is cut into fragments.
//
// Every reader is bounded by its length and answers false on a malformed
// message; what a reader applied before the fault stays applied (a peer
// sent it, and the rest of the message cannot undo it).
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PRangeSet.h"

#include <cstdint>
#include <vector>

namespace p2p {

// What a group flow's index makes of the flow on arrival.
struct P2PGroupFlowClass {
    uint32_t kind;
    uint64_t capacity;
    int32_t mode;
};

namespace P2PGroupFlow {
enum Index : uint64_t {
    kStreamControl = 17,
    kStreamData = 18,
    kReplication = 21,
    kPostingControl = 24,
    kPostingData = 25,
    kLinkControl = 28,
    kRouting = 29,
};
enum Kind : uint32_t {
    kJoinKind = 256,
    kLinkKind = 272,
    kRoutingKind = 288,
    kReplicationKind = 304,
    kAnnouncementKind = 320,
    kStreamControlKind = 336,
    kStreamDataKind = 352,
    kPostingControlKind = 368,
    kPostingDataKind = 384,
};
constexpr uint64_t kSmallBuffer = 130048;
constexpr uint64_t kLargeBuffer = 16776192;
constexpr uint32_t kSendBufferLimit = 65536;
} // namespace P2PGroupFlow

// False for every index the group layer does not run (19, 20, 22, 23,
// 26, 27 and all outside 17 to 29).
bool p2pGroupFlowClass(uint64_t index, P2PGroupFlowClass* out);

// The join request: 0x01, then options (length, key, value) up to the
// end or a zero-length option. A later option replaces an earlier one of
// the same key; unknown keys are passed over.
struct P2PJoinRequest {
    const uint8_t* group = nullptr;
    uint32_t groupLength = 0;
    bool hasGroup = false;
    const uint8_t* proof = nullptr;
    uint32_t proofLength = 0;
    bool hasProof = false;
    const uint8_t* peer = nullptr;
    uint32_t peerLength = 0;
    bool hasPeer = false;
};
bool p2pReadJoinRequest(const uint8_t* bytes, uint32_t length, P2PJoinRequest* out);
// Options 0 and 3, with option 1 between them when a proof is given.
bool p2pWriteJoinRequest(const uint8_t* group, uint32_t groupLength, const uint8_t* proof,
    uint32_t proofLength, const uint8_t* peer, uint32_t peerLength, P2PBuffer* out);

// Range lists of the have and have-not messages: a varint N, then pairs
// (x, y): x + 1 indices from the position, then y + 1 passed over. N
// alone names N.
bool p2pReadRangeList(const uint8_t* bytes, uint32_t length, P2PRangeSet* into);
bool p2pWriteRangeSet(const P2PRangeSet& set, P2PBuffer* out);
bool p2pWriteRange(uint64_t first, uint64_t last, P2PBuffer* out);

namespace P2PReplicationMessage {
enum Type : uint8_t {
    kHave = 0x10,
    kHaveNot = 0x11,
    kInterested = 0x14,
    kNotInterested = 0x15,
    kStopRequesting = 0x16,
    kMayRequest = 0x17,
    kObject = 0x18,
    kDenied = 0x19,
    kRequest = 0x1a,
};
}
// A replication message's type and its index (object, denied, request)
// with what follows it; the range list of have and have-not stays in rest.
struct P2PReplicationRead {
    uint8_t type = 0;
    uint64_t index = 0;
    const uint8_t* rest = nullptr;
    uint32_t restLength = 0;
};
bool p2pReadReplication(const uint8_t* bytes, uint32_t length, P2PReplicationRead* out);

namespace P2PPostingMessage {
enum Type : uint8_t { kAnnounce = 0x30, kAnswered = 0x39, kFetch = 0x3a, kNotHere = 0x3e };
constexpr uint32_t kIdBytes = 8;
}
// The identifiers of an announce (8 bytes each, a shorter tail passed
// over) or the one identifier of the other types (the rest of the message).
struct P2PPostingRead {
    uint8_t type = 0;
    std::vector<const uint8_t*> ids;
    uint32_t idLength = 0;
};
bool p2pReadPosting(const uint8_t* bytes, uint32_t length, P2PPostingRead* out);

namespace P2PStreamMessage {
enum Type : uint8_t { kAvailability = 0x22, kPushMask = 0x23, kWindowStart = 0x2a, kFragmentRequest = 0x2b };
enum Flags : uint8_t { kEnd = 0x01, kMarker = 0x02, kMore = 0x10, kFirst = 0x20 };
constexpr uint32_t kMaxAvailabilityBits = 8192;
constexpr uint8_t kAnnouncement = 0x21;
constexpr uint32_t kFragmentBytes = 1024;
} // namespace P2PStreamMessage

// Availability: N, then a bitmap whose bit i (low bit first) holds
// N - 1 - i; bits past 8192 are ignored. into gains what it declares.
bool p2pReadAvailability(const uint8_t* bytes, uint32_t length, P2PRangeSet* into);
// The numbers of have above windowStart, from its highest down as far as
// the bitmap reaches; false for nothing to declare.
bool p2pWriteAvailability(const P2PRangeSet& have, uint64_t windowStart, P2PBuffer* out);
// Window start and fragment request: the type and one varint.
bool p2pReadStreamNumber(const uint8_t* bytes, uint32_t length, uint64_t* value);

struct P2PFragmentRead {
    uint8_t flags = 0;
    uint64_t number = 0;
    uint64_t further = 0;
    const uint8_t* payload = nullptr;
    uint32_t payloadLength = 0;
};
bool p2pReadFragment(const uint8_t* bytes, uint32_t length, P2PFragmentRead* out);
bool p2pWriteFragment(uint8_t flags, uint64_t number, uint64_t further, const uint8_t* payload,
    uint32_t payloadLength, P2PBuffer* out);
// The sizes of the fragments an n-byte message is cut into: ceiling(n /
// 1024) of them (one for an empty message), nearly equal, the last taking
// what remains.
void p2pCutMessage(uint32_t n, std::vector<uint32_t>* sizes);

// The stream announcement with its parameters taken into their bounds.
struct P2PStreamParameters {
    uint32_t windowDuration = 8000;
    uint32_t relayMargin = 2000;
    uint32_t idleLimit = 120000;
    uint32_t availabilityPeriod = 100;
    uint32_t fetchPeriod = 2500;
    uint32_t pushLimit = 0;
    bool sendToAll = false;
    static constexpr uint32_t kMinWindow = 40;
    static constexpr uint32_t kMaxIdle = 450000;
    static constexpr uint32_t kPushLimit = 4;
};
struct P2PAnnouncementRead {
    const uint8_t* opaque = nullptr;
    uint32_t opaqueLength = 0;
    bool hasOpaque = false;
    const uint8_t* name = nullptr;
    uint32_t nameLength = 0;
    P2PStreamParameters parameters;
};
// False without a name, with a second one, or with a malformed value.
bool p2pReadAnnouncement(const uint8_t* bytes, uint32_t length, P2PAnnouncementRead* out);
bool p2pWriteAnnouncement(const uint8_t* opaque, uint32_t opaqueLength, const uint8_t* name,
    uint32_t nameLength, const P2PStreamParameters& parameters, P2PBuffer* out);

// The neighbour control messages.
namespace P2PLinkMessage {
enum Type : uint8_t {
    kJoin = 0x01,
    kHello = 0x02,
    kPeerExchange = 0x0a,
    kPruneHint = 0x0c,
    kExact = 0x0e,
    kNearest = 0x0f,
};
enum Option : uint64_t { kAnswerWanted = 0x00, kOwnAddresses = 0x0a, kSeenAddress = 0x0d, kSurplus = 0x0f };
constexpr uint32_t kMaxAddresses = 8;
} // namespace P2PLinkMessage

// A peer exchange: the sender's address set starts with the address its
// session shows; its listed own addresses join while the set holds at most
// 7 (unequal ones only). Entries older than maxAge seconds are passed
// over; an entry keeps at most 8 addresses and no IPv6 link-local one.
struct P2PPeerEntry {
    std::vector<uint8_t> peerId;
    uint64_t age = 0;
    std::vector<P2PAddress*> addresses;
};
struct P2PPeerExchangeRead {
    P2PPeerExchangeRead() = default;
    P2PPeerExchangeRead(const P2PPeerExchangeRead&) = delete;
    P2PPeerExchangeRead& operator=(const P2PPeerExchangeRead&) = delete;
    ~P2PPeerExchangeRead();
    bool answerWanted = false;
    bool surplus = false;
    bool listedOwn = false;
    P2PAddress* seenAddress = nullptr;
    std::vector<P2PAddress*> senderAddresses;
    std::vector<P2PPeerEntry> entries;
};
bool p2pReadPeerExchange(const uint8_t* bytes, uint32_t length, const P2PAddress* sessionAddress,
    uint64_t maxAge, P2PPeerExchangeRead* out);
// The address list form (7 or 19 bytes each); never a link-local one.
bool p2pIsLinkLocal(const P2PAddress* address);

} // namespace p2p
