// media/video/SubscriberList.cpp: the subscribers of a media source.
#include "media/video/SubscriberList.h"

#include "runtime/gc/SystemAlloc.h"

namespace {

// Clears the subscriber's pointer, if it gave one, before freeing. The caller must have unlinked
// the entry or read its next.
void drop(SubscriberList::Entry* entry)
{
    if (entry->backref)
        *entry->backref = nullptr;
    VHgc::systemFree(entry);
}

} // namespace

// A key already listed keeps its first backref; the new one is ignored. New entries go to the
// front.
void SubscriberList::add(void* key, void** backref)
{
    if (contains(key))
        return;
    auto* entry = static_cast<Entry*>(VHgc::systemAlloc(sizeof(Entry)));
    *entry = { m_head, key, backref };
    m_head = entry;
}

void SubscriberList::remove(void* key)
{
    // Walking the links instead of the entries lets the head be removed like any other.
    for (Entry** link = &m_head; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Entry* entry = *link;
            *link = entry->next;
            drop(entry);
            return;
        }
    }
}

void SubscriberList::clear()
{
    while (m_head) {
        // Read first, because drop frees the entry.
        Entry* next = m_head->next;
        drop(m_head);
        m_head = next;
    }
}

bool SubscriberList::contains(void* key) const
{
    for (const Entry* e = m_head; e; e = e->next)
        if (e->key == key)
            return true;
    return false;
}
