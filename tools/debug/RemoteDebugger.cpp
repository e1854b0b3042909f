// tools/debug/RemoteDebugger.cpp
#include "tools/debug/RemoteDebugger.h"

#include "tools/debug/DebuggerSocket.h"

#include <chrono>
#include <thread>

RemoteDebugger::RemoteDebugger()
    : m_connection(kThreadKind)
{
}

RemoteDebugger::~RemoteDebugger()
{
    stop();
    // A thread that does not end in time is left to end on its own; it
    // holds nothing of this object once it saw the socket closed.
    m_connection.thread().waitForStop(kStopWaitMs);
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    m_socket.reset();
}

bool RemoteDebugger::start(DebuggerSocketEventQueue* queue, int descriptor)
{
    TSafeThread& thread = m_connection.thread();
    if (thread.isRunning()) {
        stop();
        thread.waitForStop(kStopWaitMs);
    }
    std::unique_lock<std::recursive_mutex> hold(m_monitor);
    m_startQueue = queue;
    m_startDescriptor = descriptor;
    m_socketMade = false;
    m_threadRunning.store(true, std::memory_order_release);
    if (!m_connection.startConnectionThread(&RemoteDebugger::connectionThread, this)) {
        m_threadRunning.store(false, std::memory_order_release);
        return false;
    }
    m_ready.wait(hold, [this] { return m_socketMade; });
    return m_socket != nullptr;
}

void RemoteDebugger::connectionThread(void* self)
{
    static_cast<RemoteDebugger*>(self)->runConnection();
}

void RemoteDebugger::runConnection()
{
    TSafeThread& thread = m_connection.thread();
    {
        std::lock_guard<std::recursive_mutex> hold(m_monitor);
        auto socket = std::make_unique<DebuggerSocket>(m_startDescriptor);
        socket->setQueue(m_startQueue);
        socket->setIsolateSelector(m_selectIsolate);
        m_socket = std::move(socket);
        // An accepted connection is already up.
        if (m_startDescriptor >= 0)
            m_socket->reportConnected();
        m_socketMade = true;
        m_ready.notify_all();
    }
    for (;;) {
        if (thread.isStopRequested())
            break;
        {
            std::lock_guard<std::recursive_mutex> hold(m_monitor);
            if (!m_socket || m_socket->state() == DebuggerSocket::kClosed)
                break;
            m_socket->pump();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpIntervalMs));
    }
    m_threadRunning.store(false, std::memory_order_release);
}

void RemoteDebugger::connect(const std::string& host, uint16_t port)
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_socket)
        m_socket->connectTo(host, port);
}

void RemoteDebugger::send(uint32_t isolate, const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (!m_socket)
        return;
    if (isolate != 0 && isolate != m_lastIsolate) {
        const uint8_t frame[12] = { 4, 0, 0, 0, uint8_t(kMessageIsolate), 0, 0, 0, uint8_t(isolate),
            uint8_t(isolate >> 8), uint8_t(isolate >> 16), uint8_t(isolate >> 24) };
        m_socket->queueOutput(frame, sizeof frame);
        m_lastIsolate = isolate;
    }
    m_socket->queueOutput(bytes, length);
}

void RemoteDebugger::flushSocket()
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_socket)
        m_socket->flushOutput();
}

int RemoteDebugger::socketState()
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    return m_socket ? int(m_socket->state()) : DebuggerSocket::kNoSocket;
}

void RemoteDebugger::stop()
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_socket) {
        // A connect under way gives up.
        m_socket->stop();
        m_socket->close();
    }
}

void RemoteDebugger::pump()
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_socket)
        m_socket->pump();
}

void RemoteDebugger::setQueue(DebuggerSocketEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_socket)
        m_socket->setQueue(queue);
}

void RemoteDebugger::forgetQueue(DebuggerSocketEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    if (m_startQueue == queue)
        m_startQueue = nullptr;
    if (m_socket && m_socket->queue() == queue)
        m_socket->setQueue(nullptr);
}

void RemoteDebugger::setIsolateSelector(std::function<void(uint32_t)> selector)
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    m_selectIsolate = selector;
    if (m_socket)
        m_socket->setIsolateSelector(std::move(selector));
}

uint32_t RemoteDebugger::lastIsolateSent()
{
    std::lock_guard<std::recursive_mutex> hold(m_monitor);
    return m_lastIsolate;
}
