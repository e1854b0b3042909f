// media/video/frames/DisplayAttachmentList.cpp: the timelines a media
// source feeds.
#include "media/video/frames/DisplayAttachmentList.h"

#include "runtime/gc/SystemAlloc.h"

namespace {

// Takes the reference an entry owns; drop or retarget gives it back through releaseThreadHandle.
ScriptThread::Handle* retainHandle(ScriptThread* thread)
{
    ScriptThread::Handle* handle = ScriptThread::getThreadHandle(thread);
    ++handle->count;
    return handle;
}

// Frees the entry without unlinking it, so the caller must already have taken it out of the list
// or saved its next pointer.
void drop(DisplayAttachmentList::Entry* entry)
{
    if (entry->backref)
        *entry->backref = nullptr;
    ScriptThread::releaseThreadHandle(entry->handle);
    VHgc::systemFree(entry);
}

} // namespace

ScriptThread::Handle* DisplayAttachmentList::add(ScriptThread* thread, void** backref)
{
    if (!thread)
        return nullptr;
    // For a thread already listed the first entry wins and the new backref is not stored. Entries
    // whose thread is gone read null and cannot match, since thread is not null here.
    for (Entry* e = m_head; e; e = e->next)
        if (target(e) == thread)
            return e->handle;
    auto* entry = static_cast<Entry*>(VHgc::systemAlloc(sizeof(Entry)));
    *entry = { m_head, retainHandle(thread), backref };
    m_head = entry;
    return entry->handle;
}

void DisplayAttachmentList::remove(ScriptThread* thread)
{
    if (!thread)
        return;
    // Walking the links and not the entries lets the head be unlinked like any other entry.
    for (Entry** link = &m_head; *link; link = &(*link)->next) {
        if (target(*link) == thread) {
            Entry* entry = *link;
            *link = entry->next;
            drop(entry);
            return;
        }
    }
}

void DisplayAttachmentList::clear()
{
    while (m_head) {
        // Read before drop frees the entry that holds it.
        Entry* next = m_head->next;
        drop(m_head);
        m_head = next;
    }
}

ScriptThread* DisplayAttachmentList::target(const Entry* entry)
{
    return entry && entry->handle ? entry->handle->thread : nullptr;
}

void DisplayAttachmentList::retarget(Entry* entry, ScriptThread* thread)
{
    if (!entry || (entry->handle && entry->handle->thread == thread))
        return;
    // The entry gives up its old reference before taking the new one. With a null thread it stays
    // in the list without a handle, and its backref is left alone.
    ScriptThread::releaseThreadHandle(entry->handle);
    entry->handle = thread ? retainHandle(thread) : nullptr;
}
