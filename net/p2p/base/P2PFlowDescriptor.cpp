// net/p2p/base/P2PFlowDescriptor.cpp
#include "net/p2p/base/P2PFlowDescriptor.h"

namespace p2p {

// Builds descriptors whose kind and fields are set together, for connection and replication flows;
// the caller gets a new object. Other kinds are put on an empty descriptor later.
P2PFlowDescriptor* P2PFlowDescriptor::connection(uint32_t flag, uint64_t identifier)
{
    P2PFlowDescriptor* descriptor = new P2PFlowDescriptor;
    descriptor->m_kind = kConnection;
    descriptor->m_flag = flag;
    descriptor->m_identifier = identifier;
    descriptor->m_hasIdentifier = true;
    return descriptor;
}

P2PFlowDescriptor* P2PFlowDescriptor::replication(uint64_t identifier)
{
    P2PFlowDescriptor* descriptor = new P2PFlowDescriptor;
    descriptor->m_kind = kGroupReplication;
    descriptor->m_identifier = identifier;
    descriptor->m_hasIdentifier = true;
    return descriptor;
}

bool P2PFlowDescriptor::setKind(int32_t kind)
{
    // A kind is final once set. Passing 0 to an empty descriptor succeeds but leaves it open for a
    // later choice.
    if (m_kind != kUnset || kind == kConnection)
        return false;
    m_kind = kind;
    return true;
}

bool P2PFlowDescriptor::identifier(uint64_t* out) const
{
    if (!m_hasIdentifier)
        return false;
    if (out)
        *out = m_identifier;
    return true;
}

} // namespace p2p
