// render/software/surfaces/RenderResourceList.cpp
#include "render/software/surfaces/RenderResourceList.h"

#include <thread>

// Keeps nodes in a doubly linked list whose links live in the nodes, so joining and leaving
// allocate nothing and need no search. A node's constructor joins through adopt and its destructor
// leaves through remove; the owner pointer decides whether either does anything.
RenderResourceNode::RenderResourceNode(RenderResourceList* owner)
{
    if (owner)
        owner->adopt(this);
}

RenderResourceNode::~RenderResourceNode()
{
    if (RenderResourceList* owner = this->owner())
        owner->remove(this);
}

RenderResourceList::~RenderResourceList()
{
    while (RenderResourceNode* node = m_last) {
        // A node being registered on another thread names its list last.
        while (node->owner() != this)
            std::this_thread::yield();
        m_last = node->m_previous;
        // With its owner cleared, a node that outlives the list skips remove in its destructor and
        // never touches the dead list.
        node->clearLinks();
    }
    m_first = nullptr;
}

void RenderResourceList::append(RenderResourceNode* node)
{
    node->m_previous = m_last;
    node->m_next = nullptr;
    if (m_last)
        m_last->m_next = node;
    else
        m_first = node;
    m_last = node;
    node->m_owner.store(this, std::memory_order_release);
}

void RenderResourceList::adopt(RenderResourceNode* node)
{
    if (!node || node->owner())
        return;
    append(node);
}

void RenderResourceList::remove(RenderResourceNode* node)
{
    if (!node || node->owner() != this)
        return;
    // Taking B out of A, B, C links A to C both ways; taking out a sole node sets both ends to
    // null.
    if (node->m_previous)
        node->m_previous->m_next = node->m_next;
    else
        m_first = node->m_next;
    if (node->m_next)
        node->m_next->m_previous = node->m_previous;
    else
        m_last = node->m_previous;
    node->clearLinks();
}

void RenderResourceList::releaseAll()
{
    // The next link is read after release() returns, so release() must neither destroy its node
    // nor unlink it.
    for (RenderResourceNode* node = m_first; node; node = node->m_next)
        node->release();
}

bool RenderResourceList::allReady()
{
    for (RenderResourceNode* node = m_first; node; node = node->m_next)
        if (!node->ready())
            return false;
    return true;
}

size_t RenderResourceList::totalSize()
{
    size_t total = 0;
    for (RenderResourceNode* node = m_first; node; node = node->m_next)
        total += node->size();
    return total;
}

bool RenderResourceList::checkLinks() const
{
    if ((m_first == nullptr) != (m_last == nullptr))
        return false;
    if (m_first && m_first->m_previous)
        return false;
    const RenderResourceNode* previous = nullptr;
    for (const RenderResourceNode* node = m_first; node; node = node->m_next) {
        if (node->m_previous != previous || node->owner() != this)
            return false;
        previous = node;
    }
    // An empty list passes here, as both sides are null.
    return previous == m_last;
}
