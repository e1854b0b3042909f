// tools/debug/DebuggerSocketEventQueue.h
//
// DebuggerEvent and DebuggerSocketEventQueue: what the debugger's
// connection thread hands a session. A received command arrives as a data
// event (its type and payload, without the length field); the socket's end
// and the outcome of a connection attempt arrive as their own events. The
// queue is first in, first out; the connection thread pushes and the
// thread that runs the player pops, so both ends take the queue's lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct DebuggerEvent {
    enum Kind : int { kData = 0, kClosed = 1, kConnectResult = 2 };
    explicit DebuggerEvent(Kind k)
        : kind(k)
    {
    }
    virtual ~DebuggerEvent() = default;
    Kind kind;
    // kData: the command's type and payload.
    std::vector<uint8_t> data;
    // kConnectResult: 0 when connected.
    uint8_t status = 0;
};

class DebuggerSocketEventQueue {
public:
    void push(std::unique_ptr<DebuggerEvent> event);
    // The oldest event; null when there is none.
    std::unique_ptr<DebuggerEvent> pop();
    size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();

private:
    mutable std::recursive_mutex m_lock;
    std::condition_variable_any m_pushed;
    std::deque<std::unique_ptr<DebuggerEvent>> m_events;
};
