// net/p2p/group/P2PFlowSync.h
//
// P2PFlowSyncTable: flows of one session that the server wants released
// together. The server sends the same synchronisation control (an
// identifier and the number of flows in the set) on each flow of the set;
// the connection glue calls synchronize for each. A flow that delivered in
// order is held (nothing delivered) until the set is complete, then every
// flow of the set gets its own delivery mode back in one step.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>
#include <map>
#include <set>

namespace p2p {

class P2PRecvFlow;

// One flow of a set, with the delivery mode it had when it joined.
class P2PFlowSyncMember : public P2PObject {
public:
    explicit P2PFlowSyncMember(P2PRecvFlow* flow);
    ~P2PFlowSyncMember() override;
    P2PRecvFlow* flow() const { return m_flow; }
    int32_t savedMode() const { return m_savedMode; }

private:
    P2PRecvFlow* m_flow;
    int32_t m_savedMode;
};

class P2PFlowSyncEntry : public P2PObject {
public:
    explicit P2PFlowSyncEntry(uint32_t expectedCount)
        : m_expected(expectedCount)
    {
    }
    ~P2PFlowSyncEntry() override { releaseMembers(); }
    uint32_t expectedCount() const { return m_expected; }
    uint32_t memberCount() const { return uint32_t(m_members.size()); }
    void add(P2PFlowSyncMember* member) { m_members.insert(member); }
    // Every member gives its flow back (in set order) and leaves the set.
    void releaseMembers();

private:
    uint32_t m_expected;
    std::set<P2PFlowSyncMember*> m_members;
};

class P2PFlowSyncTable : public P2PObject {
public:
    ~P2PFlowSyncTable() override;
    // Joins the flow to the set of that identifier (made with this count
    // when new; a later count is ignored). False, and nothing held, when
    // there is no flow.
    bool synchronize(P2PRecvFlow* flow, uint32_t identifier, uint32_t count);
    uint32_t entryCount() const { return uint32_t(m_entries.size()); }
    const P2PFlowSyncEntry* entry(uint32_t identifier) const;

private:
    std::map<uint64_t, P2PFlowSyncEntry*> m_entries;
};

} // namespace p2p
