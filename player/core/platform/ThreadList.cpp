// player/core/platform/ThreadList.cpp
#include "player/core/platform/ThreadList.h"

#include "platform/ios/TSafeThread.h"

void ThreadList::add(TSafeThread* thread)
{
    TMutex::Hold hold(m_lock);
    // A full list drops the thread without telling the caller. The array has 32 slots and the
    // limit is 31, so the last slot stays null.
    if (m_count >= kMaxEntries)
        return;
    m_items[m_count++] = thread;
}

void ThreadList::remove(TSafeThread* thread)
{
    TMutex::Hold hold(m_lock);
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] != thread)
            continue;
        // Shifting down keeps the order of adding: removing a from a, b, c gives b, c, and the
        // freed last slot is nulled.
        for (int32_t j = i + 1; j < m_count; ++j)
            m_items[j - 1] = m_items[j];
        m_items[--m_count] = nullptr;
        return;
    }
}

bool ThreadList::contains(const TSafeThread* thread)
{
    TMutex::Hold hold(m_lock);
    for (int32_t i = 0; i < m_count; ++i)
        if (m_items[i] == thread)
            return true;
    return false;
}

void ThreadList::suspendAll()
{
    TMutex::Hold hold(m_lock);
    // The lock spans the calls, so a thread removing itself waits until the loop is done.
    for (int32_t i = 0; i < m_count; ++i)
        m_items[i]->markForSuspend();
}

void ThreadList::resumeAll()
{
    TMutex::Hold hold(m_lock);
    for (int32_t i = 0; i < m_count; ++i)
        m_items[i]->resume();
}

int32_t ThreadList::count()
{
    TMutex::Hold hold(m_lock);
    return m_count;
}
