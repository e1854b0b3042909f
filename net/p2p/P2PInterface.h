// net/p2p/P2PInterface.h
//
// P2PInterface: one of the host's network interfaces (the glue's kinds:
// 1 IPv4, 2 IPv6, 3 relay) with eight send queues, priority 7 highest.
// Each queue is a round-robin list of senders, with a set of the same
// senders beside it for membership tests; both hold a reference.
#pragma once

#include "net/p2p/base/P2PList.h"
#include "net/p2p/base/P2PSortedSet.h"

#include <cstdint>

namespace p2p {

class P2PInstance;
class P2PPacketEndpoint;

class P2PInterface : public P2PObject {
public:
    static constexpr int32_t kPriorities = 8;

    P2PInterface(P2PInstance* instance, int32_t kind);
    ~P2PInterface() override;

    P2PInstance* instance() const { return m_instance; }
    int32_t kind() const { return m_kind; }
    // Appends when not yet queued at that priority.
    bool enqueue(P2PPacketEndpoint* sender, int32_t priority);
    // One pass of send scheduling (at most one datagram); true when a
    // sender is still queued and the host should call again.
    bool sendOpportunity(int32_t handle, bool* sent);
    bool isQueued(P2PPacketEndpoint* sender, int32_t priority) const;
    uint32_t queuedCount(int32_t priority) const { return m_queues[priority].count(); }

private:
    void leave(int32_t priority, int32_t handle, P2PPacketEndpoint* sender);

    P2PInstance* m_instance;
    int32_t m_kind;
    P2PList m_queues[kPriorities];
    P2PSortedSet* m_members[kPriorities];
};

} // namespace p2p
