// tools/debug/RemoteDebugger.h
//
// RemoteDebugger: the one connection of a process's debugger sessions to
// the debugger host. It owns the connection thread, which makes the socket,
// pumps it every millisecond and posts what arrives to the current
// isolate's queue, and the socket itself. Every socket operation made
// through it takes the monitor's lock, so the player's thread and the
// connection thread never use the socket at once.
//
// Messages of several isolates share the connection: before the bytes of
// an isolate other than the last one that sent, message 62 carries the new
// isolate number. The last number is 0 at first and outlives connections.
#pragma once

#include "platform/ios/services/IOSDebuggerConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class DebuggerSocket;
class DebuggerSocketEventQueue;

class RemoteDebugger {
public:
    static constexpr uint32_t kMessageIsolate = 62;
    // The connection thread's kind.
    static constexpr int kThreadKind = 110;
    static constexpr int kPumpIntervalMs = 1;
    static constexpr int kStopWaitMs = 2000;

    RemoteDebugger();
    ~RemoteDebugger();
    RemoteDebugger(const RemoteDebugger&) = delete;
    RemoteDebugger& operator=(const RemoteDebugger&) = delete;

    // Starts the connection thread with a socket around descriptor (-1: a
    // new unconnected one) that posts to queue, and returns once the thread
    // has made it; true when a socket exists. A connection still up is
    // closed first.
    bool start(DebuggerSocketEventQueue* queue, int descriptor);
    // Connects the socket; the outcome arrives as a connect-result event.
    void connect(const std::string& host, uint16_t port);
    // Keeps the bytes for the host, after message 62 when isolate is not 0
    // and another isolate sent last.
    void send(uint32_t isolate, const uint8_t* bytes, size_t length);
    void flushSocket();
    // 0 without a socket, else the socket's state (3 connected).
    int socketState();
    // Closes the socket; the thread then leaves its loop.
    void stop();
    void pump();
    // Points the socket at another session's queue.
    void setQueue(DebuggerSocketEventQueue* queue);
    // A queue that goes away: the socket posts to it no more.
    void forgetQueue(DebuggerSocketEventQueue* queue);
    // What command 54 runs on the connection thread (the agent's choice of
    // isolate).
    void setIsolateSelector(std::function<void(uint32_t)> selector);
    uint32_t lastIsolateSent();
    // Whether the connection thread runs its loop.
    bool threadRunning() const { return m_threadRunning.load(std::memory_order_acquire); }

private:
    static void connectionThread(void* self);
    void runConnection();

    IOSDebuggerConnection m_connection;
    std::recursive_mutex m_monitor;
    std::condition_variable_any m_ready;
    std::unique_ptr<DebuggerSocket> m_socket;
    std::function<void(uint32_t)> m_selectIsolate;
    // What the thread starts with.
    DebuggerSocketEventQueue* m_startQueue = nullptr;
    int m_startDescriptor = -1;
    bool m_socketMade = false;
    std::atomic<bool> m_threadRunning { false };
    uint32_t m_lastIsolate = 0;
};
