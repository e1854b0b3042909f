// tools/debug/DebuggerSocketEventQueue.cpp
#include "tools/debug/DebuggerSocketEventQueue.h"

// A null event is dropped, so a null from pop can only mean that the queue was empty.
void DebuggerSocketEventQueue::push(std::unique_ptr<DebuggerEvent> event)
{
    if (!event)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_events.push_back(std::move(event));
    m_pushed.notify_all();
}

std::unique_ptr<DebuggerEvent> DebuggerSocketEventQueue::pop()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_events.empty())
        return nullptr;
    std::unique_ptr<DebuggerEvent> event = std::move(m_events.front());
    // The front slot holds only an emptied pointer by now: the move above handed the event to the
    // caller, who alone decides when it is destroyed.
    m_events.pop_front();
    return event;
}

size_t DebuggerSocketEventQueue::size() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_events.size();
}

void DebuggerSocketEventQueue::clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_events.clear();
}
