// net/p2p/crypto/P2PKeyingComponent.cpp
#include "net/p2p/crypto/P2PKeyingComponent.h"

#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2POptionReader.h"

namespace p2p {

namespace {

// The group varint at the start of a value, or null.
const P2PDhGroup* readGroup(const uint8_t* value, uint32_t length, size_t* used)
{
    uint64_t group = 0;
    *used = p2pVarintDecode(value, &group, value + length);
    // Tested before the cast: 4294967298 (2^32 + 2) would otherwise narrow to 2 and pass as group
    // 2.
    if (!*used || group > INT32_MAX)
        return nullptr;
    return p2pFindDhGroup(int32_t(group));
}

} // namespace

// The public value is not copied: it points into the input, which must outlive the result.
int p2pParseKeyingComponent(const uint8_t* bytes, uint32_t length, P2PKeyingComponent* out)
{
    if (!out)
        return 0;
    *out = {};
    // Tested before the null check, so null bytes with length 0 count as an empty component.
    if (!length)
        return 1;
    if (!bytes)
        return 0;
    // Filled apart from *out, so a failure midway leaves the caller an empty result and not half
    // of one.
    P2PKeyingComponent parsed;
    P2POptionReader reader(bytes, length);
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kEnd)
            break;
        if (result == P2POptionReader::kMalformed)
            return 0;
        if (reader.isMarker())
            continue;
        const uint8_t* value = reader.value();
        const uint32_t valueLength = reader.valueLength();
        switch (reader.type()) {
        case kP2PKeyingEphemeralKey:
        case kP2PKeyingStaticGroup: {
            // One test for both types, so 0x0d together with 0x1d is refused as well as either one
            // twice.
            if (parsed.group)
                return 0;
            size_t used = 0;
            parsed.group = readGroup(value, valueLength, &used);
            if (!parsed.group)
                return 0;
            if (reader.type() == kP2PKeyingEphemeralKey) {
                // The rest after the group varint: with 257 bytes and a one-byte varint, 256 are
                // left.
                parsed.publicValue = value + used;
                parsed.publicValueLength = uint32_t(valueLength - used);
            }
            break;
        }
        case kP2PKeyingHmac: {
            if (!valueLength)
                return 0;
            const uint8_t flags = value[0];
            uint64_t hmacLength = 0;
            if (!p2pVarintDecode(value + 1, &hmacLength, value + valueLength))
                return 0;
            const bool sends = flags & (kP2PSendsWhenAsked | kP2PSends);
            // Flags 0x04 with length 10 pass and with 3 fail; flags 0x01 pass only with length 0.
            if (sends ? hmacLength < 4 || hmacLength > 32 : hmacLength != 0)
                return 0;
            parsed.hmacFlags = flags;
            parsed.hmacLength = uint32_t(hmacLength);
            break;
        }
        case kP2PKeyingSequence:
            if (!valueLength)
                return 0;
            // Only the first byte counts, and a later option of this type replaces an earlier one.
            parsed.sequenceFlags = value[0];
            break;
        default:
            break;
        }
    }
    *out = parsed;
    return 1;
}

} // namespace p2p
