// net/p2p/base/P2PFlowMetadataCodec.cpp
#include "net/p2p/base/P2PFlowMetadataCodec.h"

#include "net/p2p/base/P2PVarint.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>

namespace p2p {

namespace {

// Translates between flow descriptors and short byte signatures: two letters choose the kind, and
// some kinds add a flags byte or a varint. Encoding builds the signature on the stack and copies
// it to a heap block of the exact size. Decoding checks the length before each read and creates a
// descriptor only once the input has been accepted, so a refusal has nothing to release.
constexpr uint8_t kFlagOne = 0x01;
constexpr uint8_t kFlagIdentifier = 0x04;
// Two signature bytes, a flags byte and a varint.
constexpr size_t kLongestSignature = 3 + kP2PVarintMaxBytes;

} // namespace

int P2PFlowMetadataCodec::encode(const P2PFlowDescriptor* descriptor, uint8_t** bytes, uint32_t* length)
{
    if (!descriptor || !bytes || !length)
        return 0;
    uint8_t signature[kLongestSignature];
    // Starts past the two letters that each accepted kind writes below.
    size_t used = 2;
    switch (descriptor->kind()) {
    case P2PFlowDescriptor::kConnection: {
        signature[0] = 'T';
        signature[1] = 'C';
        uint8_t flags = 0;
        // Only the value 1 survives the trip: a flag of 5 is sent as a clear bit and decodes as 0.
        if (descriptor->m_flag == 1)
            flags |= kFlagOne;
        if (descriptor->m_hasIdentifier)
            flags |= kFlagIdentifier;
        // The flags byte goes before the identifier because the decoder needs it to know whether
        // one follows. Flag 1 with an identifier gives 0x01 | 0x04 = 0x05.
        signature[used++] = flags;
        if (descriptor->m_hasIdentifier)
            used += p2pVarintEncode(descriptor->m_identifier, signature + used);
        break;
    }
    case P2PFlowDescriptor::kGroupControl:
        signature[0] = 'G';
        signature[1] = 'C';
        break;
    case P2PFlowDescriptor::kStreamControl:
        signature[0] = 'F';
        signature[1] = 'C';
        break;
    case P2PFlowDescriptor::kStreamData:
        signature[0] = 'F';
        signature[1] = 'D';
        break;
    case P2PFlowDescriptor::kGroupReplication:
        signature[0] = 'G';
        signature[1] = 'R';
        used += p2pVarintEncode(descriptor->m_identifier, signature + used);
        break;
    default:
        // Kind 0 ends here, as does any number setKind took that has no signature.
        return 0;
    }
    uint8_t* block = static_cast<uint8_t*>(VHgc::libraryMallocHook(used));
    if (!block)
        return 0;
    // The outputs are written only from here on, so a failed call leaves the caller's variables
    // unchanged.
    std::memcpy(block, signature, used);
    *bytes = block;
    *length = uint32_t(used);
    return 1;
}

P2PFlowDescriptor* P2PFlowMetadataCodec::decode(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < 2)
        return nullptr;
    const uint8_t* end = bytes + length;
    // Group support is checked before allocating. Replication and connection signatures do not
    // pass through here and decode whatever that setting is.
    auto groupKind = [this](int32_t kind) -> P2PFlowDescriptor* {
        if (!m_groupSupport)
            return nullptr;
        P2PFlowDescriptor* descriptor = new P2PFlowDescriptor;
        descriptor->m_kind = kind;
        return descriptor;
    };
    switch (bytes[0]) {
    case 'F':
        if (bytes[1] == 'D')
            return groupKind(P2PFlowDescriptor::kStreamData);
        if (bytes[1] == 'C')
            return groupKind(P2PFlowDescriptor::kStreamControl);
        return nullptr;
    case 'G':
        if (bytes[1] == 'C')
            return groupKind(P2PFlowDescriptor::kGroupControl);
        if (bytes[1] == 'R' && length >= 3) {
            uint64_t identifier = 0;
            // The end pointer bounds the varint, so one cut short by the end of the input is
            // refused.
            if (!p2pVarintDecode(bytes + 2, &identifier, end))
                return nullptr;
            // Goes through the virtual maker, so a derived codec can supply its own descriptor.
            return makeReplicationDescriptor(identifier);
        }
        return nullptr;
    case 'T': {
        if (bytes[1] != 'C' || length < 3)
            return nullptr;
        const uint8_t flags = bytes[2];
        uint64_t identifier = 0;
        const bool hasIdentifier = flags & kFlagIdentifier;
        // With length 3, bytes + 3 equals end and the decoder gets an empty range. Without the
        // identifier bit nothing more is read and the identifier stays 0.
        if (hasIdentifier && !p2pVarintDecode(bytes + 3, &identifier, end))
            return nullptr;
        P2PFlowDescriptor* descriptor = new P2PFlowDescriptor;
        // Written directly as a friend, since setKind refuses the connection kind.
        descriptor->m_kind = P2PFlowDescriptor::kConnection;
        descriptor->m_flag = flags & kFlagOne;
        descriptor->m_identifier = identifier;
        descriptor->m_hasIdentifier = hasIdentifier;
        return descriptor;
    }
    default:
        return nullptr;
    }
}

void P2PFlowMetadataCodec::release(P2PFlowDescriptor* descriptor)
{
    p2pRelease(descriptor);
}

bool P2PFlowMetadataCodec::replicationIdentifier(const P2PFlowDescriptor* descriptor, uint64_t* identifier)
{
    // The kind must be checked first because connection descriptors use the same identifier field.
    if (!descriptor || descriptor->kind() != P2PFlowDescriptor::kGroupReplication)
        return false;
    if (identifier)
        *identifier = descriptor->m_identifier;
    return true;
}

P2PFlowDescriptor* P2PFlowMetadataCodec::makeReplicationDescriptor(uint64_t identifier)
{
    return P2PFlowDescriptor::replication(identifier);
}

} // namespace p2p
