// net/p2p/group/P2PFlowSync.cpp
#include "net/p2p/group/P2PFlowSync.h"

#include "net/p2p/P2PRecvFlow.h"

namespace p2p {

P2PFlowSyncMember::P2PFlowSyncMember(P2PRecvFlow* flow)
    : m_flow(flow)
    , m_savedMode(flow->deliveryMode())
{
    m_flow->retain();
    // A flow that delivers as messages come is left to do so; only an
    // in-order flow is held back for its set.
    if (m_savedMode == P2PRecvFlow::kInOrder)
        m_flow->setDeliveryMode(P2PRecvFlow::kHold);
}

P2PFlowSyncMember::~P2PFlowSyncMember()
{
    // Something else may have changed the mode meanwhile; that choice is
    // kept.
    if (m_flow->deliveryMode() == P2PRecvFlow::kHold)
        m_flow->setDeliveryMode(m_savedMode);
    m_flow->release();
}

void P2PFlowSyncEntry::releaseMembers()
{
    while (!m_members.empty()) {
        P2PFlowSyncMember* member = *m_members.begin();
        m_members.erase(m_members.begin());
        member->release();
    }
}

P2PFlowSyncTable::~P2PFlowSyncTable()
{
    for (auto& [identifier, entry] : m_entries)
        entry->release();
}

const P2PFlowSyncEntry* P2PFlowSyncTable::entry(uint32_t identifier) const
{
    auto found = m_entries.find(identifier);
    return found == m_entries.end() ? nullptr : found->second;
}

bool P2PFlowSyncTable::synchronize(P2PRecvFlow* flow, uint32_t identifier, uint32_t count)
{
    if (!flow)
        return false;
    auto found = m_entries.find(identifier);
    if (found == m_entries.end())
        found = m_entries.emplace(identifier, new P2PFlowSyncEntry(count)).first;
    P2PFlowSyncEntry* entry = found->second;
    entry->add(new P2PFlowSyncMember(flow));
    if (entry->memberCount() >= entry->expectedCount()) {
        m_entries.erase(found);
        entry->releaseMembers();
        entry->release();
    }
    return true;
}

} // namespace p2p
