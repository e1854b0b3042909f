// net/p2p/base/P2PList.cpp
#include "net/p2p/base/P2PList.h"

#include "runtime/gc/FixedMalloc.h"

#include <cstring>

namespace p2p {

// Keeps item pointers in an array of nodes linked by index, so a change of order rewrites only
// neighbouring indices through unlink and linkAfter. insert takes a node from the free ring; when
// that is empty, obtainNodes opens unused nodes, calling reserve first if the array is full. The
// retain and release callbacks run after the links and the count are settled, so one that calls
// back into the list finds it consistent.
P2PList::P2PList(P2PItemCallback retain, P2PItemCallback release)
    : m_retain(retain ? retain : p2pIdentityItem)
    , m_release(release ? release : p2pIdentityItem)
    , m_nodes(m_inline)
{
    m_inline[0] = { 0, 0, nullptr, false };
    m_inline[1] = { 1, 1, nullptr, true };
}

P2PList::~P2PList()
{
    // The items must go while the nodes still exist. During destruction the virtual remove
    // resolves to this class's own, not to a subclass's override.
    clear();
    if (m_nodes != m_inline)
        VHgc::libraryFreeHook(m_nodes);
}

// Leaves the node's own links stale, so a linkAfter for the same node has to follow.
void P2PList::unlink(int32_t h)
{
    Node& node = m_nodes[h];
    m_nodes[node.previous].next = node.next;
    m_nodes[node.next].previous = node.previous;
}

void P2PList::linkAfter(int32_t h, int32_t at)
{
    Node& node = m_nodes[h];
    node.previous = at;
    node.next = m_nodes[at].next;
    m_nodes[node.next].previous = h;
    m_nodes[at].next = h;
}

int P2PList::reserve(int32_t request)
{
    if (m_capacity >= int64_t(request) + 2)
        return 1;
    const int64_t wanted = request < 14 ? 16 : int64_t(request) + 2;
    // The limit is on bytes, not nodes, and keeps the new capacity well inside int32_t.
    if (wanted > INT32_MAX / int64_t(sizeof(Node)))
        return 0;
    const size_t bytes = size_t(wanted) * sizeof(Node);
    Node* grown;
    // The inline nodes are part of the object and cannot be reallocated, so the first growth
    // copies them out.
    if (m_nodes == m_inline) {
        grown = static_cast<Node*>(VHgc::libraryCallocHook(size_t(wanted), sizeof(Node)));
        if (grown)
            std::memcpy(grown, m_inline, sizeof(m_inline));
    } else {
        grown = static_cast<Node*>(VHgc::libraryReallocHook(m_nodes, bytes));
    }
    if (!grown)
        return 0;
    m_nodes = grown;
    m_capacity = int32_t(wanted);
    return 1;
}

int P2PList::obtainNodes()
{
    if (m_used == m_capacity && !reserve(int32_t(int64_t(m_capacity) * 3 / 2)))
        return 0;
    // Opens at most 16 nodes at a time: the used count goes from 2 to 4, 16, 26, 41 and then, at
    // capacity 63, to 57 before 63.
    const int32_t end = m_capacity - m_used < kNodesPerRefill ? m_capacity : m_used + kNodesPerRefill;
    for (int32_t j = m_used; j < end; ++j) {
        m_nodes[j] = { j + 1, j - 1, nullptr, true };
        linkAfter(j, m_nodes[1].previous); // the end of the free ring
    }
    m_used = end;
    return 1;
}

int32_t P2PList::insert(void* item, int32_t h, bool after)
{
    if (h < 0 || h >= m_used || (h != 0 && m_nodes[h].isFree))
        return -1;
    if (m_nodes[1].next == 1 && !obtainNodes())
        return -1;
    const int32_t node = m_nodes[1].next;
    unlink(node);
    m_nodes[node].isFree = false;
    m_nodes[node].item = item;
    linkAfter(node, after ? h : m_nodes[h].previous);
    ++m_count;
    m_retain(item);
    return node;
}

int P2PList::remove(int32_t h)
{
    if (h <= 1 || h >= m_used || m_nodes[h].isFree)
        return 0;
    unlink(h);
    --m_count;
    void* item = m_nodes[h].item;
    m_nodes[h].item = nullptr;
    m_nodes[h].isFree = true;
    linkAfter(h, m_nodes[1].previous);
    m_release(item);
    return 1;
}

int P2PList::appendAll(const P2PList* other)
{
    if (!other)
        return 0;
    // A count taken first: a list appended to itself doubles once.
    int32_t h = other->nextHandle(0);
    for (uint32_t left = other->count(); left > 0; --left) {
        const int32_t next = other->nextHandle(h);
        // Items appended before a failure stay in the list.
        if (append(other->itemAt(h)) < 0)
            return 0;
        h = next;
    }
    return 1;
}

void P2PList::clear()
{
    while (m_count)
        remove(m_nodes[0].next);
}

int32_t P2PList::handleOf(const void* item) const
{
    for (int32_t h = m_nodes[0].next; h > 0; h = m_nodes[h].next)
        if (m_nodes[h].item == item)
            return h;
    return -1;
}

int P2PList::moveToFront(int32_t h)
{
    if (h == 0)
        return 1;
    if (h < 2 || !isValidHandle(h))
        return 0;
    unlink(h);
    linkAfter(h, 0);
    return 1;
}

int P2PList::moveToBack(int32_t h)
{
    if (h == 0)
        return 1;
    if (h < 2 || !isValidHandle(h))
        return 0;
    unlink(h);
    // The last node is read after the unlink: if h was already last, reading it earlier would link
    // h to itself.
    linkAfter(h, m_nodes[0].previous);
    return 1;
}

int P2PList::rotateToLast(int32_t h)
{
    if (h == 0)
        return 1;
    if (h < 2 || !isValidHandle(h))
        return 0;
    unlink(0);
    // Moving only the sentinel turns A B C D, with h naming B, into C D A B.
    linkAfter(0, h);
    return 1;
}

} // namespace p2p
