// net/p2p/base/P2PFlowDescriptor.h
//
// P2PFlowDescriptor: what a flow is for, as its opening's metadata
// signature says (P2PFlowMetadataCodec writes and reads the bytes).
//
// Kinds: 0 unset, 1 connection or stream flow (flag, optional stream
// identifier), 2 group control, 3 stream control, 4 stream data, -1 group
// replication (its identifier). An empty descriptor takes one kind later
// through setKind; kind 1 is made only with its fields.
#pragma once
#include "net/p2p/base/P2PObject.h"
#include <cstdint>

namespace p2p {

class P2PFlowDescriptor : public P2PObject {
public:
    enum Kind : int32_t {
        kUnset = 0,
        kConnection = 1,
        kGroupControl = 2,
        kStreamControl = 3,
        kStreamData = 4,
        kGroupReplication = -1,
    };

    // An empty descriptor (kind 0).
    P2PFlowDescriptor() = default;
    // A connection flow's descriptor, its identifier present.
    static P2PFlowDescriptor* connection(uint32_t flag, uint64_t identifier);
    static P2PFlowDescriptor* replication(uint64_t identifier);

    // Only while the kind is 0 and never to 1: the connection kind needs
    // the fields its constructor sets.
    bool setKind(int32_t kind);
    int32_t kind() const { return m_kind; }
    // The identifier, answering whether one is present.
    bool identifier(uint64_t* out) const;
    uint32_t flag() const { return m_flag; }
    bool hasIdentifier() const { return m_hasIdentifier; }

private:
    friend class P2PFlowMetadataCodec;

    int32_t m_kind = kUnset;
    uint64_t m_identifier = 0;
    uint32_t m_flag = 0;
    bool m_hasIdentifier = false;
};

} // namespace p2p
