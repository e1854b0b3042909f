// tools/debug/DebuggerSocket.h
//
// DebuggerSocket: the debugger's TCP connection to its host. It is made
// around a descriptor that was already accepted, or as a new socket that
// connectTo then connects. Received bytes are collected and cut into frames
// (a u32 payload length, then the type and payload); every complete frame
// becomes a data event of the queue the socket is given, and a frame cut
// over several chunks waits for the rest. Command 54 (choose an isolate) is
// applied here, before it is posted, so that it and every command after it
// go to the chosen isolate's queue.
//
// Written bytes are kept until the socket takes them: a flush writes what
// it can without waiting, and the connection thread's pump writes the rest.
//
// The queue pointer is guarded by the socket's own lock; everything else is
// used under the owning RemoteDebugger's monitor.
#pragma once

#include "net/access/sockets/TcpSocket.h"
#include "tools/debug/DataRecorder.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class DebuggerSocketEventQueue;

class DebuggerSocket : public TcpSocket {
public:
    // What RemoteDebugger::socketState reports.
    enum State : int { kNoSocket = 0, kUnconnected = 1, kConnected = 3, kClosed = 4 };
    static constexpr uint32_t kCommandSelectIsolate = 54;

    // A new unconnected socket.
    DebuggerSocket() = default;
    // Around an accepted connection (-1: a new unconnected socket).
    explicit DebuggerSocket(int descriptor);
    ~DebuggerSocket() override = default;

    void setQueue(DebuggerSocketEventQueue* queue);
    DebuggerSocketEventQueue* queue();
    // Called with the isolate number of a command 54 before it is posted;
    // it may point the socket at another queue.
    using IsolateSelector = std::function<void(uint32_t isolate)>;
    void setIsolateSelector(IsolateSelector selector) { m_selectIsolate = std::move(selector); }

    // Connects to host and port, then posts the connect result.
    void connectTo(const std::string& host, uint16_t port);
    // Posts connect result 0 (the connection of an accepted descriptor).
    void reportConnected();
    State state() const { return m_state; }

    // A received chunk: collected, cut into frames, each posted in order.
    // A stream that cannot be held any more is closed.
    void received(const uint8_t* bytes, size_t length);
    // Keeps bytes to send; flushOutput writes what the socket takes now.
    void queueOutput(const uint8_t* bytes, size_t length);
    void flushOutput();
    // Writes kept bytes and reads what arrived; a peer's end or an error
    // closes the socket and posts the closed event (once).
    void pump();
    // Closes and posts the closed event when the socket was connected.
    bool close() override;

private:
    void post(int kind, uint8_t status);
    void postData(const uint8_t* bytes, size_t length);
    void markClosed();

    std::recursive_mutex m_queueLock;
    DebuggerSocketEventQueue* m_queue = nullptr;
    IsolateSelector m_selectIsolate;
    DataRecorder m_received;
    DataRecorder m_output;
    State m_state = kUnconnected;
};
