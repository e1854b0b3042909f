// net/p2p/P2PInterface.cpp
#include "net/p2p/P2PInterface.h"

#include "net/p2p/P2PPacketEndpoint.h"
#include "net/p2p/base/P2PKeyFunctions.h"

namespace p2p {

// Schedules senders on one interface by strict priority and, within a priority, in turn. enqueue
// adds a sender to a queue and its matching set, and leave takes it out of both, so the two hold
// the same senders between calls. sendOpportunity walks from priority 7 down, asking the sender at
// the front to transmit until a datagram has gone out or no sender is left. What transmit returns
// decides whether the sender moves to the back or leaves.
P2PInterface::P2PInterface(P2PInstance* instance, int32_t kind)
    : m_instance(instance)
    , m_kind(kind)
    , m_queues { P2PList(p2pRetainItem, p2pReleaseItem), P2PList(p2pRetainItem, p2pReleaseItem),
        P2PList(p2pRetainItem, p2pReleaseItem), P2PList(p2pRetainItem, p2pReleaseItem),
        P2PList(p2pRetainItem, p2pReleaseItem), P2PList(p2pRetainItem, p2pReleaseItem),
        P2PList(p2pRetainItem, p2pReleaseItem), P2PList(p2pRetainItem, p2pReleaseItem) }
{
    for (P2PSortedSet*& set : m_members)
        set = new P2PSortedSet(p2pLessByIdentity, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem);
}

P2PInterface::~P2PInterface()
{
    for (P2PSortedSet* set : m_members)
        p2pRelease(set);
}

bool P2PInterface::isQueued(P2PPacketEndpoint* sender, int32_t priority) const
{
    return priority >= 0 && priority < kPriorities && m_members[priority]->contains(sender);
}

bool P2PInterface::enqueue(P2PPacketEndpoint* sender, int32_t priority)
{
    if (!sender || priority < 0 || priority >= kPriorities)
        return false;
    if (m_members[priority]->contains(sender))
        return true;
    if (m_queues[priority].append(sender) < 0)
        return false;
    // The append is undone when the set does not take the sender: a sender in the queue but not in
    // the set could be queued twice.
    if (!m_members[priority]->insert(sender)) {
        m_queues[priority].removeLast();
        return false;
    }
    return true;
}

void P2PInterface::leave(int32_t priority, int32_t handle, P2PPacketEndpoint* sender)
{
    // The queue's reference may be the last one while the set's remains.
    m_members[priority]->removeExact(sender);
    m_queues[priority].remove(handle);
}

bool P2PInterface::sendOpportunity(int32_t handle, bool* sent)
{
    *sent = false;
    // Retained for the pass: a sender's transmit may end the interface's
    // last other reference.
    retain();
    bool more = false;
    bool passEnded = false;
    for (int32_t priority = kPriorities - 1; priority >= 0 && !passEnded; --priority) {
        P2PList& queue = m_queues[priority];
        while (queue.count()) {
            const int32_t first = queue.nextHandle(0);
            P2PPacketEndpoint* sender = static_cast<P2PPacketEndpoint*>(queue.itemAt(first));
            sender->retain();
            const int result = sender->transmit(handle, m_kind, priority);
            // transmit may have changed the queue: find the sender again.
            const int32_t at = queue.handleOf(sender);
            if (result == P2PPacketEndpoint::kSentMore) {
                if (at > 0)
                    queue.moveToBack(at);
                *sent = true;
                more = true;
                passEnded = true;
            } else if (at > 0) {
                // Reached for kNothingSent and kSentFinished. After kNothingSent the pass goes on:
                // when a sender at priority 5 had nothing, one at 3 may still transmit in the same
                // call.
                leave(priority, at, sender);
            }
            sender->release();
            if (result == P2PPacketEndpoint::kSentFinished) {
                *sent = true;
                // Counting starts at this priority because the queues above were found empty on
                // the way down.
                for (int32_t lower = priority; lower >= 0; --lower)
                    more = more || m_queues[lower].count() != 0;
                passEnded = true;
            }
            if (passEnded)
                break;
        }
    }
    release();
    return more;
}

} // namespace p2p
