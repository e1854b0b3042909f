// net/p2p/overlay/P2PGroupMessages.cpp
#include "net/p2p/overlay/P2PGroupMessages.h"

#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2POptionReader.h"

namespace p2p {

// Looks up the kind, buffer size and third setting of a flow by its index. That last number is 1
// for the two data flows and 0 for the rest. An unknown index gives false and leaves *out
// untouched.
bool p2pGroupFlowClass(uint64_t index, P2PGroupFlowClass* out)
{
    using namespace P2PGroupFlow;
    switch (index) {
    case kLinkControl:
        *out = { kJoinKind, kSmallBuffer, 0 };
        return true;
    case kRouting:
        *out = { kRoutingKind, kLargeBuffer, 0 };
        return true;
    case kReplication:
        *out = { kReplicationKind, kLargeBuffer, 0 };
        return true;
    case kStreamControl:
        *out = { kAnnouncementKind, kSmallBuffer, 0 };
        return true;
    case kStreamData:
        *out = { kStreamDataKind, kLargeBuffer, 1 };
        return true;
    case kPostingControl:
        *out = { kPostingControlKind, kLargeBuffer, 0 };
        return true;
    case kPostingData:
        *out = { kPostingDataKind, kLargeBuffer, 1 };
        return true;
    default:
        return false;
    }
}

// Reads the type byte and then options until the end or a marker. The pointers stored in *out lead
// into bytes, so the caller must keep that memory while using them. Only the group is required; a
// repeated option replaces the earlier one and unknown types are skipped. After a false return
// *out may be partly filled.
bool p2pReadJoinRequest(const uint8_t* bytes, uint32_t length, P2PJoinRequest* out)
{
    *out = P2PJoinRequest();
    // The single byte 1 carries nothing to join by.
    if (!bytes || length < 2 || bytes[0] != 1)
        return false;
    P2POptionReader reader(bytes + 1, length - 1);
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kMalformed)
            return false;
        if (result == P2POptionReader::kEnd || reader.isMarker())
            break;
        switch (reader.type()) {
        case 0:
            out->group = reader.value(), out->groupLength = reader.valueLength(), out->hasGroup = true;
            break;
        case 1:
            out->proof = reader.value(), out->proofLength = reader.valueLength(), out->hasProof = true;
            break;
        case 3:
            out->peer = reader.value(), out->peerLength = reader.valueLength(), out->hasPeer = true;
            break;
        default:
            break;
        }
    }
    return out->hasGroup;
}

// A null proof leaves its option out, while the group and the peer are written in each request.
// The chain stops at the first append that fails and takes nothing back, so after false the buffer
// may hold the start of a message.
bool p2pWriteJoinRequest(const uint8_t* group, uint32_t groupLength, const uint8_t* proof,
    uint32_t proofLength, const uint8_t* peer, uint32_t peerLength, P2PBuffer* out)
{
    const uint8_t type = P2PLinkMessage::kJoin;
    return out->append(&type, 1) && p2pOptionAppend(0, group, groupLength, out)
        && (!proof || p2pOptionAppend(1, proof, proofLength, out))
        && p2pOptionAppend(3, peer, peerLength, out);
}

// Reads a first number, then in turn the length of a run (last minus first) and the gap to the
// next one. The list 3, 2, 2, 0 gives 3 to 5, then 5 + 2 + 2 = 9, alone. Ranges read before an
// error stay in the set.
bool p2pReadRangeList(const uint8_t* bytes, uint32_t length, P2PRangeSet* into)
{
    const uint8_t* at = bytes;
    const uint8_t* end = bytes + length;
    uint64_t position = 0;
    size_t used = p2pVarintDecode(at, &position, end);
    if (!used)
        return false;
    at += used;
    // A lone number is a complete list, the short form p2pWriteRange uses when first equals last.
    if (at == end) {
        into->add(position);
        return true;
    }
    while (at < end) {
        uint64_t x = 0;
        if (!(used = p2pVarintDecode(at, &x, end)))
            return false;
        at += used;
        // A run past the top of the numbers is no list a writer makes.
        if (x > UINT64_MAX - position)
            return false;
        into->addRange(position, position + x);
        if (at == end)
            return true;
        uint64_t y = 0;
        if (!(used = p2pVarintDecode(at, &y, end)))
            return false;
        at += used;
        const uint64_t last = position + x;
        // The first test keeps UINT64_MAX - 2 - y from wrapping, and the second then guarantees
        // that last + y + 2 fits.
        if (y > UINT64_MAX - 2 || last > UINT64_MAX - 2 - y)
            return false;
        // Two runs have at least one missing number between them, or they would be one run, so the
        // gap is stored less 2. After a run ending at 5, y = 0 means 7, with only 6 missing.
        position = last + y + 2;
    }
    return true;
}

// Writes the form p2pReadRangeList reads: 3 to 5 and 9 become 3, 2, 2, 0. An empty set gives false
// with nothing written.
bool p2pWriteRangeSet(const P2PRangeSet& set, P2PBuffer* out)
{
    const P2PRange* first = set.firstRange();
    if (!first || !p2pVarintAppend(first->low(), out))
        return false;
    const P2PList& ranges = set.ranges();
    // Handles are positive, and asking for the one after 0 gives the first.
    for (int32_t h = ranges.nextHandle(0); h > 0; h = ranges.nextHandle(h)) {
        const P2PRange* range = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(h)));
        if (!p2pVarintAppend(range->high() - range->low(), out))
            return false;
        const int32_t next = ranges.nextHandle(h);
        if (next > 0) {
            const P2PRange* after
                = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(next)));
            // This needs ascending ranges with a missing number between them; touching or
            // overlapping ones would make the unsigned subtraction wrap.
            if (!p2pVarintAppend(after->low() - range->high() - 2, out))
                return false;
        }
    }
    return true;
}

bool p2pWriteRange(uint64_t first, uint64_t last, P2PBuffer* out)
{
    if (last < first || !p2pVarintAppend(first, out))
        return false;
    return last == first || p2pVarintAppend(last - first, out);
}

// The first six types are complete with their type byte, and the next three must carry an index.
// rest points into bytes, past what was read: a 10-byte request with a 2-byte index leaves
// restLength 7.
bool p2pReadReplication(const uint8_t* bytes, uint32_t length, P2PReplicationRead* out)
{
    using namespace P2PReplicationMessage;
    *out = P2PReplicationRead();
    if (!bytes || !length)
        return false;
    out->type = bytes[0];
    out->rest = bytes + 1;
    out->restLength = length - 1;
    switch (out->type) {
    case kHave:
    case kHaveNot:
    case kInterested:
    case kNotInterested:
    case kStopRequesting:
    case kMayRequest:
        return true;
    case kObject:
    case kDenied:
    case kRequest: {
        const size_t used = p2pVarintDecode(out->rest, &out->index, bytes + length);
        if (!used)
            return false;
        out->rest += used;
        out->restLength -= uint32_t(used);
        return true;
    }
    default:
        return false;
    }
}

// Collects pointers into bytes, not copies of the ids, so the message must outlive *out.
bool p2pReadPosting(const uint8_t* bytes, uint32_t length, P2PPostingRead* out)
{
    using namespace P2PPostingMessage;
    out->ids.clear();
    out->idLength = 0;
    if (!bytes || !length)
        return false;
    out->type = bytes[0];
    switch (out->type) {
    case kAnnounce:
        out->idLength = kIdBytes;
        // Takes whole ids only; a shorter tail is ignored, and an announcement without ids is
        // still valid, with an empty list.
        for (uint32_t at = 1; at + kIdBytes <= length; at += kIdBytes)
            out->ids.push_back(bytes + at);
        return true;
    case kFetch:
    case kNotHere:
    case kAnswered:
        if (length < 2)
            return false;
        // These types carry one id, which is everything after the type byte, so its length varies
        // and is at least 1.
        out->idLength = length - 1;
        out->ids.push_back(bytes + 1);
        return true;
    default:
        return false;
    }
}

// The message gives the highest number held, then a bitmap going down from it, lowest bit first:
// bit i stands for highest - 1 - i. With highest 20 and a map byte of 0x05, the set gains 20, 19
// and 17.
bool p2pReadAvailability(const uint8_t* bytes, uint32_t length, P2PRangeSet* into)
{
    if (!bytes || length < 2 || bytes[0] != P2PStreamMessage::kAvailability)
        return false;
    const uint8_t* end = bytes + length;
    uint64_t highest = 0;
    const size_t used = p2pVarintDecode(bytes + 1, &highest, end);
    if (!used)
        return false;
    into->add(highest);
    const uint8_t* map = bytes + 1 + used;
    const uint32_t bits = uint32_t(end - map) * 8;
    const uint32_t limit
        = bits < P2PStreamMessage::kMaxAvailabilityBits ? bits : P2PStreamMessage::kMaxAvailabilityBits;
    // i < highest stops the count at number 0: with highest 2, bits 0 and 1 mean 1 and 0, and
    // further bits are ignored. So are bits past the limit.
    for (uint32_t i = 0; i < limit && i < highest; ++i) {
        if (map[i / 8] & (1u << (i % 8)))
            into->add(highest - 1 - i);
    }
    return true;
}

// Numbers up to and including windowStart are not told. If none lies above it, the result is false
// and nothing is written.
bool p2pWriteAvailability(const P2PRangeSet& have, uint64_t windowStart, P2PBuffer* out)
{
    const uint64_t highest = have.highestValue();
    if (have.isEmpty() || highest <= windowStart)
        return false;
    uint8_t map[P2PStreamMessage::kMaxAvailabilityBits / 8] = {};
    uint32_t used = 0;
    for (uint32_t i = 0; i < P2PStreamMessage::kMaxAvailabilityBits && i + 1 <= highest; ++i) {
        const uint64_t number = highest - 1 - i;
        // The numbers only fall from here, so the first one outside the window ends the map.
        if (number <= windowStart)
            break;
        if (have.contains(number)) {
            map[i / 8] |= uint8_t(1u << (i % 8));
            // Remembers the map length up to the last set bit, so trailing zero bytes are not
            // sent. Holding 17, 19 and 20 needs one byte, 0x05; holding only 20 needs none.
            used = i / 8 + 1;
        }
    }
    const uint8_t type = P2PStreamMessage::kAvailability;
    return out->append(&type, 1) && p2pVarintAppend(highest, out) && (!used || out->append(map, used));
}

// The type byte is skipped without a look, so the caller must already know which message this is.
bool p2pReadStreamNumber(const uint8_t* bytes, uint32_t length, uint64_t* value)
{
    return bytes && length >= 2 && p2pVarintDecode(bytes + 1, value, bytes + length) != 0;
}

// Layout: flags, number, a second number only when kMore is set, then the payload. The payload may
// be empty and points into bytes.
bool p2pReadFragment(const uint8_t* bytes, uint32_t length, P2PFragmentRead* out)
{
    *out = P2PFragmentRead();
    if (!bytes || length < 2)
        return false;
    const uint8_t* end = bytes + length;
    out->flags = bytes[0];
    const uint8_t* at = bytes + 1;
    size_t used = p2pVarintDecode(at, &out->number, end);
    if (!used)
        return false;
    at += used;
    if (out->flags & P2PStreamMessage::kMore) {
        if (!(used = p2pVarintDecode(at, &out->further, end)))
            return false;
        at += used;
    }
    out->payload = at;
    out->payloadLength = uint32_t(end - at);
    return true;
}

// Writes what p2pReadFragment reads. Without kMore in flags, further is not sent.
bool p2pWriteFragment(uint8_t flags, uint64_t number, uint64_t further, const uint8_t* payload,
    uint32_t payloadLength, P2PBuffer* out)
{
    return out->append(&flags, 1) && p2pVarintAppend(number, out)
        && (!(flags & P2PStreamMessage::kMore) || p2pVarintAppend(further, out))
        && (!payloadLength || out->append(payload, payloadLength));
}

void p2pCutMessage(uint32_t n, std::vector<uint32_t>* sizes)
{
    const uint32_t room = P2PStreamMessage::kFragmentBytes;
    sizes->clear();
    // Rounds up, and an empty message still makes one fragment, of size 0. If room were 10, n = 29
    // would give count 3, base 9 and spread 2. The sum goes 2, then 4, which exceeds 3, so the
    // sizes are 9, 10 and a rest of 10.
    const uint32_t count = n ? (n + room - 1) / room : 1;
    const uint32_t base = n / count;
    const uint32_t spread = n % count;
    uint32_t remaining = n;
    uint32_t sum = 0;
    // The remainder is spread as it accumulates, so the sizes differ by at
    // most one and the last takes the rest.
    while (remaining > room) {
        uint32_t size = base;
        sum += spread;
        if (sum > count) {
            ++size;
            sum -= count;
        }
        sizes->push_back(size);
        remaining -= size;
    }
    sizes->push_back(remaining);
}

// The name is required and may appear only once; for other options the last one counts. Name and
// opaque point into bytes. On false, *out may hold what was read so far.
bool p2pReadAnnouncement(const uint8_t* bytes, uint32_t length, P2PAnnouncementRead* out)
{
    *out = P2PAnnouncementRead();
    if (!bytes || !length || bytes[0] != P2PStreamMessage::kAnnouncement)
        return false;
    P2POptionReader reader(bytes + 1, length - 1);
    bool named = false;
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kMalformed)
            return false;
        if (result == P2POptionReader::kEnd || reader.isMarker())
            break;
        const uint8_t* value = reader.value();
        const uint32_t valueLength = reader.valueLength();
        uint64_t number = 0;
        const uint64_t key = reader.type();
        if (key == 3 || key == 4 || key == 5 || key == 7) {
            // Bytes left over after the number, or a number beyond 32 bits, refuse the whole
            // announcement.
            if (p2pVarintDecode(value, &number, value + valueLength) != valueLength || number > UINT32_MAX)
                return false;
        }
        P2PStreamParameters& p = out->parameters;
        switch (key) {
        case 0:
            out->opaque = value, out->opaqueLength = valueLength, out->hasOpaque = true;
            break;
        case 1:
            if (named)
                return false;
            named = true;
            out->name = value, out->nameLength = valueLength;
            break;
        case 2:
            // The option counts by its presence; its value is not read.
            p.pushLimit = P2PStreamParameters::kPushLimit;
            break;
        case 3:
            // Out-of-range durations are adjusted, not refused: a window is raised to the minimum,
            // an idle limit lowered to the maximum.
            p.windowDuration = number < P2PStreamParameters::kMinWindow ? P2PStreamParameters::kMinWindow
                                                                        : uint32_t(number);
            break;
        case 4:
            p.idleLimit
                = number > P2PStreamParameters::kMaxIdle ? P2PStreamParameters::kMaxIdle : uint32_t(number);
            break;
        case 5:
            p.availabilityPeriod = uint32_t(number);
            break;
        case 6:
            p.sendToAll = true;
            break;
        case 7:
            p.fetchPeriod = uint32_t(number);
            break;
        default:
            break;
        }
    }
    return named;
}

namespace {

// The number is encoded aside first because the option needs its length along with its bytes.
bool appendNumberOption(uint64_t key, uint64_t value, P2PBuffer* out)
{
    uint8_t bytes[kP2PVarintMaxBytes];
    const size_t used = p2pVarintEncode(value, bytes);
    return p2pOptionAppend(key, bytes, uint32_t(used), out);
}

} // namespace

// A null opaque is left out, and the two switches are sent as options without a value. Any
// non-zero pushLimit therefore reads back as kPushLimit.
bool p2pWriteAnnouncement(const uint8_t* opaque, uint32_t opaqueLength, const uint8_t* name,
    uint32_t nameLength, const P2PStreamParameters& p, P2PBuffer* out)
{
    const uint32_t before = out->length();
    const uint8_t type = P2PStreamMessage::kAnnouncement;
    const bool ok = out->append(&type, 1) && (!opaque || p2pOptionAppend(0, opaque, opaqueLength, out))
        && p2pOptionAppend(1, name, nameLength, out) && (!p.pushLimit || p2pOptionAppend(2, nullptr, 0, out))
        && (!p.sendToAll || p2pOptionAppend(6, nullptr, 0, out))
        && appendNumberOption(3, p.windowDuration, out) && appendNumberOption(4, p.idleLimit, out)
        && appendNumberOption(5, p.availabilityPeriod, out) && appendNumberOption(7, p.fetchPeriod, out);
    // Cuts the buffer back to its old length, so a failed write leaves no partial announcement
    // after earlier content.
    if (!ok)
        out->setLength(before);
    return ok;
}

// Tests for the IPv6 prefix fe80::/10, whose second byte runs from 0x80 to 0xbf: fe9a:: matches,
// fec0:: does not. An IPv4 address gives false.
bool p2pIsLinkLocal(const P2PAddress* address)
{
    if (address->addressLength() != 16)
        return false;
    const uint8_t* bytes = address->addressBytes();
    return bytes[0] == 0xfe && bytes[1] >= 0x80 && bytes[1] <= 0xbf;
}

// The struct owns one reference to each address in it, so a reader that fails midway can leave
// what it stored for this destructor.
P2PPeerExchangeRead::~P2PPeerExchangeRead()
{
    p2pRelease(seenAddress);
    for (P2PAddress* address : senderAddresses)
        p2pRelease(address);
    for (P2PPeerEntry& entry : entries) {
        for (P2PAddress* address : entry.addresses)
            p2pRelease(address);
    }
}

namespace {

// A linear search is enough, as the list it serves is capped at kMaxAddresses.
bool holds(const std::vector<P2PAddress*>& set, const P2PAddress* address)
{
    for (const P2PAddress* held : set) {
        if (held->equals(address))
            return true;
    }
    return false;
}

// One address of a list, or null when the bytes do not hold one.
P2PAddress* readAddress(const uint8_t** at, const uint8_t* end)
{
    // The reference made here passes to the caller, who must store or release it. *at moves only
    // on success.
    P2PAddress* address = new P2PAddress();
    const uint32_t used = address->readWireForm(*at, end);
    if (!used) {
        address->release();
        return nullptr;
    }
    *at += used;
    return address;
}

// The options up to the terminator; false when malformed.
template <typename Visit> bool readOptions(const uint8_t** at, const uint8_t* end, Visit visit)
{
    // Each option is a length, then a type and value filling that length: 3 may cover one type
    // byte and two of value. Length 0 ends the list, and running out of bytes before it is an
    // error.
    for (;;) {
        if (*at >= end)
            return false;
        uint32_t length = 0;
        const size_t prefix = p2pVarintDecodeLength(*at, &length, end);
        if (!prefix)
            return false;
        // *at moves past the option before the visitor runs, so whatever the visitor leaves unread
        // is skipped.
        const uint8_t* field = *at + prefix;
        *at = field + length;
        if (!length)
            return true;
        uint64_t type = 0;
        const size_t typeBytes = p2pVarintDecode(field, &type, *at);
        if (!typeBytes || !visit(type, field + typeBytes, *at))
            return false;
    }
}

} // namespace

// Reads the sender's own options, then peer entries until the bytes end. *out is added to and not
// cleared, so pass a fresh one. False means malformed, and *out keeps what was read before the
// error.
bool p2pReadPeerExchange(const uint8_t* bytes, uint32_t length, const P2PAddress* sessionAddress,
    uint64_t maxAge, P2PPeerExchangeRead* out)
{
    using namespace P2PLinkMessage;
    if (!bytes || !length || bytes[0] != kPeerExchange)
        return false;
    if (sessionAddress) {
        // A separate object takes the origin mark, since the session's address is const. It goes
        // in first, so it has its place before the cap applies and a listed duplicate of it is
        // dropped.
        P2PAddress* own = new P2PAddress();
        own->assign(sessionAddress);
        own->setOrigin(2);
        out->senderAddresses.push_back(own);
    }
    const uint8_t* at = bytes + 1;
    const uint8_t* end = bytes + length;
    const bool options = readOptions(
        &at, end, [&](uint64_t type, const uint8_t* value, const uint8_t* valueEnd) {
            switch (type) {
            case kAnswerWanted:
                out->answerWanted = true;
                return true;
            case kSurplus:
                out->surplus = true;
                return true;
            case kSeenAddress: {
                P2PAddress* seen = readAddress(&value, valueEnd);
                if (!seen)
                    return false;
                seen->setOrigin(2);
                // A repeated option replaces the earlier address, whose reference has to be given
                // back first.
                p2pRelease(out->seenAddress);
                out->seenAddress = seen;
                return true;
            }
            case kOwnAddresses:
                out->listedOwn = true;
                while (value < valueEnd) {
                    P2PAddress* address = readAddress(&value, valueEnd);
                    if (!address)
                        return false;
                    // Surplus and duplicate addresses are released, but parsing goes on, so a
                    // malformed address later in the list still fails the message.
                    if (out->senderAddresses.size() < kMaxAddresses && !holds(out->senderAddresses, address))
                        out->senderAddresses.push_back(address);
                    else
                        address->release();
                }
                return true;
            default:
                return true;
            }
        });
    if (!options)
        return false;
    while (at < end) {
        P2PPeerEntry entry;
        uint32_t idLength = 0;
        size_t used = p2pVarintDecodeLength(at, &idLength, end);
        if (!used)
            return false;
        entry.peerId.assign(at + used, at + used + idLength);
        at += used + idLength;
        // Failing up to here leaks nothing, as the entry takes its first address only in the
        // options below.
        if (!(used = p2pVarintDecode(at, &entry.age, end)))
            return false;
        at += used;
        const bool ok
            = readOptions(&at, end, [&](uint64_t type, const uint8_t* value, const uint8_t* valueEnd) {
                  if (type != kOwnAddresses)
                      return true;
                  while (value < valueEnd) {
                      P2PAddress* address = readAddress(&value, valueEnd);
                      if (!address)
                          return false;
                      // Another peer's link-local address means nothing outside its own link, so
                      // it is dropped here, though the sender's own list may contain one.
                      if (entry.addresses.size() < kMaxAddresses && !p2pIsLinkLocal(address))
                          entry.addresses.push_back(address);
                      else
                          address->release();
                  }
                  return true;
              });
        // Moving the entry hands its address references to *out, whose destructor releases them.
        // An age equal to maxAge is still accepted.
        if (ok && entry.age <= maxAge) {
            out->entries.push_back(std::move(entry));
            continue;
        }
        // A malformed or too old entry never reaches *out, so its addresses are released here. Age
        // alone does not fail the message: the loop goes on to the next entry.
        for (P2PAddress* address : entry.addresses)
            address->release();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace p2p
