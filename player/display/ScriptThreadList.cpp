// player/display/ScriptThreadList.cpp
#include "player/display/ScriptThreadList.h"

// Lets threads be added or removed in the middle of a walk. An iterator joins the list's chain
// when built and leaves it when destroyed; remove() goes through that chain so that no position is
// left on a freed node.
ScriptThreadList::~ScriptThreadList()
{
    for (ScriptThreadListIterator* it = m_iterators; it; it = it->m_nextIterator)
        it->m_position = nullptr;
    while (Node* node = m_head) {
        m_head = node->next;
        delete node;
    }
}

// Duplicates are not checked: a thread added twice takes two remove() calls. A walk under way does
// not meet the new head unless it is rewound.
void ScriptThreadList::add(ScriptThread* thread)
{
    m_head = new Node { thread, m_head };
}

void ScriptThreadList::remove(ScriptThread* thread)
{
    for (Node** link = &m_head; *link; link = &(*link)->next) {
        Node* node = *link;
        if (node->thread != thread)
            continue;
        // Must come before the delete. With C, B, A listed and an iterator about to return B,
        // removing B makes it return A next.
        for (ScriptThreadListIterator* it = m_iterators; it; it = it->m_nextIterator)
            if (it->m_position == node)
                it->m_position = node->next;
        *link = node->next;
        delete node;
        return;
    }
}

bool ScriptThreadList::contains(const ScriptThread* thread) const
{
    for (const Node* node = m_head; node; node = node->next)
        if (node->thread == thread)
            return true;
    return false;
}

ScriptThreadListIterator::ScriptThreadListIterator(ScriptThreadList& list)
    : m_list(&list)
    , m_nextIterator(list.m_iterators)
    , m_position(list.m_head)
{
    list.m_iterators = this;
}

ScriptThreadListIterator::~ScriptThreadListIterator()
{
    // Wherever it stands in the chain: iterations need not end in order.
    for (ScriptThreadListIterator** link = &m_list->m_iterators; *link; link = &(*link)->m_nextIterator)
        if (*link == this) {
            *link = m_nextIterator;
            return;
        }
}

ScriptThread* ScriptThreadListIterator::next()
{
    if (!m_position)
        return nullptr;
    ScriptThread* thread = m_position->thread;
    // Stepping on first lets the caller remove the returned thread without disturbing this walk.
    m_position = m_position->next;
    return thread;
}

void ScriptThreadListIterator::rewind()
{
    m_position = m_list->m_head;
}
