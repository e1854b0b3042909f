// net/p2p/base/P2PFlowMetadataCodec.h
//
// P2PFlowMetadataCodec: the metadata signature a flow's opening carries,
// encoded from and decoded into a P2PFlowDescriptor. The sessions treat
// the signature as opaque bytes; the host creates the codec and hands it
// to the protocol instance, which encodes for every flow it opens and
// decodes for every flow a peer opens.
//
// Signatures ("VLU" a varint):
//   kind 1   "TC", a flags byte (0x01 flag is 1, 0x04 identifier follows),
//            the identifier as VLU when 0x04 is set
//   kind 2   "GC"      kind 3  "FC"      kind 4  "FD"
//   kind -1  "GR", the identifier as VLU
// Bytes after a signature are ignored. The group kinds (2, 3, 4) decode
// only when group support is on.
//
// Not reference counted: the host owns it for the instance's lifetime.
#pragma once
#include "net/p2p/base/P2PFlowDescriptor.h"
#include <cstdint>

namespace p2p {

class P2PFlowMetadataCodec {
public:
    explicit P2PFlowMetadataCodec(uint64_t groupSupport = 1)
        : m_groupSupport(groupSupport)
    {
    }
    virtual ~P2PFlowMetadataCodec() = default;

    // A block of exactly the signature's length from the host allocation
    // hook, which the caller frees with the host free hook. 0 for a missing
    // descriptor or output, or a kind that has no signature.
    virtual int encode(const P2PFlowDescriptor* descriptor, uint8_t** bytes, uint32_t* length);
    // A new descriptor the caller owns (one reference), or null.
    virtual P2PFlowDescriptor* decode(const uint8_t* bytes, uint32_t length);
    virtual void release(P2PFlowDescriptor* descriptor);
    // The identifier of a group replication descriptor; false for any
    // other kind.
    virtual bool replicationIdentifier(const P2PFlowDescriptor* descriptor, uint64_t* identifier);
    virtual P2PFlowDescriptor* makeReplicationDescriptor(uint64_t identifier);
    // The interface's second release entry.
    virtual void releaseDescriptor(P2PFlowDescriptor* descriptor) { release(descriptor); }

    uint64_t groupSupport() const { return m_groupSupport; }

private:
    uint64_t m_groupSupport;
};

} // namespace p2p
