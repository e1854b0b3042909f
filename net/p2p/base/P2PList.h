// net/p2p/base/P2PList.h
//
// P2PList: the library's ordered sequence (queues, neighbour and member
// lists, snapshots for safe iteration, the storage of range sets). Items are
// opaque pointers addressed by small integer handles that name the same item
// until it is removed, so an item can remove or move itself in constant time.
//
// Nodes live in one array, the handle being the index; two rings run through
// it. Node 0 is the sentinel of the item ring (its next is the first item,
// its previous the last); node 1 is the sentinel of the free ring and is
// marked free. Item handles are therefore >= 2.
//
// Invariants:
//  1. Every node below the used count is in exactly one ring; free nodes
//     carry the free flag and no item.
//  2. Freed nodes join the end of the free ring and inserts take its head,
//     so a released handle is reused only after every other free node.
//  3. The array starts as the four inline nodes; growth moves it to storage
//     from the library's hooks (capacities 4, 16, 26, 41, 63, ...).
//  4. Each inserted item got the retain callback once and each removed one
//     the release callback once; the destructor removes what is left.
//
// Iteration: h = nextHandle(0); while h > 0: use itemAt(h); h = nextHandle(h).
// The current item may be removed once its next handle has been read.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PList : public P2PObject {
public:
    // Null callbacks are the identity (the list owns nothing).
    explicit P2PList(P2PItemCallback retain = nullptr, P2PItemCallback release = nullptr);
    ~P2PList() override;

    // The new handle, or -1 when h is outside the used nodes or names a free
    // node (0, the sentinel, is allowed), or when no node can be obtained.
    virtual int32_t insert(void* item, int32_t h, bool after);
    // 1, or 0 for h <= 0, beyond the used nodes or naming a free node.
    virtual int remove(int32_t h);

    int32_t insertAfter(void* item, int32_t h) { return insert(item, h, true); }
    int32_t insertBefore(void* item, int32_t h) { return insert(item, h, false); }
    int32_t append(void* item) { return insert(item, 0, false); }
    int32_t pushFront(void* item) { return insert(item, 0, true); }
    // 1, or 0 for a null list or at the first failed insert.
    int appendAll(const P2PList* other);

    int removeFirst() { return m_count ? remove(m_nodes[0].next) : 0; }
    int removeLast() { return m_count ? remove(m_nodes[0].previous) : 0; }
    void clear();

    uint32_t count() const { return m_count; }
    int32_t capacity() const { return m_capacity; }
    void* firstItem() const { return m_count ? m_nodes[m_nodes[0].next].item : nullptr; }
    void* lastItem() const { return m_count ? m_nodes[m_nodes[0].previous].item : nullptr; }
    void* itemAt(int32_t h) const { return h >= 2 && isValidHandle(h) ? m_nodes[h].item : nullptr; }
    // 0 at the sentinel, -1 for an invalid or free h.
    int32_t nextHandle(int32_t h) const { return isValidHandle(h) ? m_nodes[h].next : -1; }
    int32_t previousHandle(int32_t h) const { return isValidHandle(h) ? m_nodes[h].previous : -1; }
    // The first match from the front by identity, or -1.
    int32_t handleOf(const void* item) const;
    bool isValidHandle(int32_t h) const { return h >= 0 && h < m_used && !m_nodes[h].isFree; }

    // Relink h right after / right before the sentinel; h = 0 does nothing.
    int moveToFront(int32_t h);
    int moveToBack(int32_t h);
    // Relinks the sentinel after h: h becomes the last item and those that
    // followed it come first, in the same order; h = 0 does nothing.
    int rotateToLast(int32_t h);

protected:
    P2PItemCallback m_retain;
    P2PItemCallback m_release;

private:
    struct Node {
        int32_t next;
        int32_t previous;
        void* item;
        bool isFree;
    };
    static constexpr int32_t kInlineNodes = 4;
    static constexpr int32_t kNodesPerRefill = 16;

    int obtainNodes();
    int reserve(int32_t request);
    void unlink(int32_t h);
    void linkAfter(int32_t h, int32_t at);

    int32_t m_capacity = kInlineNodes;
    int32_t m_used = 2;
    uint32_t m_count = 0;
    Node* m_nodes;
    Node m_inline[kInlineNodes];
};

} // namespace p2p
