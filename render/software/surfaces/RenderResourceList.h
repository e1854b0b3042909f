// render/software/surfaces/RenderResourceList.h
//
// RenderResourceNode and RenderResourceList: an object that owns render
// resources (filters, textures, GPU caches) finds and releases every
// holder registered with it. A node joins its owner's list at the end when
// it is made and leaves it when it is destroyed or removed, so the list is
// whole whatever order nodes go in.
//
// Invariants (checkLinks() walks them; the tests call it):
//  1. first's previous and last's next are null; walking next from first
//     reaches last, and each node's previous is the node before it.
//  2. Every node on a list names that list as its owner; a node on no list
//     has no owner and no links.
//  3. A node being registered on another thread sets its owner link last
//     (release order); the list's destructor waits for it (acquire).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class RenderResourceList;

class RenderResourceNode {
public:
    // Joins owner's list at the end; no owner: joins none.
    explicit RenderResourceNode(RenderResourceList* owner);
    virtual ~RenderResourceNode();
    RenderResourceNode(const RenderResourceNode&) = delete;
    RenderResourceNode& operator=(const RenderResourceNode&) = delete;

    // Frees the resources this node holds.
    virtual void release() = 0;
    // Whether the resources are usable (restored after a loss).
    virtual bool ready() = 0;
    // Bytes held.
    virtual size_t size() { return 0; }

    RenderResourceList* owner() const { return m_owner.load(std::memory_order_acquire); }
    RenderResourceNode* previous() const { return m_previous; }
    RenderResourceNode* next() const { return m_next; }

private:
    friend class RenderResourceList;
    void clearLinks()
    {
        m_previous = nullptr;
        m_next = nullptr;
        m_owner.store(nullptr, std::memory_order_release);
    }

    RenderResourceNode* m_previous = nullptr;
    RenderResourceNode* m_next = nullptr;
    std::atomic<RenderResourceList*> m_owner { nullptr };
};

class RenderResourceList {
public:
    RenderResourceList() = default;
    // Unlinks every node from the end; the nodes stay alive.
    virtual ~RenderResourceList();
    RenderResourceList(const RenderResourceList&) = delete;
    RenderResourceList& operator=(const RenderResourceList&) = delete;

    // Appends a node that has no owner; a node of this list is left alone
    // (and one of another list too: it must leave that one first).
    void adopt(RenderResourceNode* node);
    // Unlinks node when it belongs to this list.
    void remove(RenderResourceNode* node);

    virtual void releaseAll();
    // Stops at the first node that is not ready.
    virtual bool allReady();
    virtual size_t totalSize();

    RenderResourceNode* first() const { return m_first; }
    RenderResourceNode* last() const { return m_last; }
    // Invariants 1 and 2; false at the first broken link.
    bool checkLinks() const;

private:
    void append(RenderResourceNode* node);

    RenderResourceNode* m_last = nullptr;
    RenderResourceNode* m_first = nullptr;
};
