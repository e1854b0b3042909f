// tools/debug/DebuggerSocket.cpp
#include "tools/debug/DebuggerSocket.h"

#include "tools/debug/DebuggerSocketEventQueue.h"

#include <cerrno>
#include <memory>

namespace {

// Carries framed debugger messages over a non-blocking TCP connection and reports what happens as
// queued events. A pump first sends pending output, then reads until nothing is left; received
// bytes gather in a buffer from which whole frames are cut and posted. State changes decide what
// is still allowed: output is accepted and pumped only while connected. The queue pointer is
// shared under its own lock.
uint32_t frameWordAt(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

constexpr size_t kReadChunk = 4096;

} // namespace

DebuggerSocket::DebuggerSocket(int descriptor)
{
    if (descriptor >= 0 && adopt(descriptor) && makeNonBlocking())
        m_state = kConnected;
}

void DebuggerSocket::setQueue(DebuggerSocketEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> hold(m_queueLock);
    m_queue = queue;
}

DebuggerSocketEventQueue* DebuggerSocket::queue()
{
    std::lock_guard<std::recursive_mutex> hold(m_queueLock);
    return m_queue;
}

void DebuggerSocket::post(int kind, uint8_t status)
{
    auto event = std::make_unique<DebuggerEvent>(DebuggerEvent::Kind(kind));
    event->status = status;
    // The lock is held through the push, so once setQueue returns, no push to the previous queue
    // is still running. Without a queue the event is dropped.
    std::lock_guard<std::recursive_mutex> hold(m_queueLock);
    if (m_queue)
        m_queue->push(std::move(event));
}

void DebuggerSocket::postData(const uint8_t* bytes, size_t length)
{
    auto event = std::make_unique<DebuggerEvent>(DebuggerEvent::kData);
    event->data.assign(bytes, bytes + length);
    std::lock_guard<std::recursive_mutex> hold(m_queueLock);
    if (m_queue)
        m_queue->push(std::move(event));
}

void DebuggerSocket::connectTo(const std::string& host, uint16_t port)
{
    // A repeated request on a live connection just reports success again and leaves the connection
    // alone.
    if (m_state == kConnected) {
        post(DebuggerEvent::kConnectResult, 0);
        return;
    }
    const bool up = connect(host, port, 0) && makeNonBlocking();
    // This also releases a socket that did connect but could not be made non-blocking.
    if (!up)
        TcpSocket::close();
    m_state = up ? kConnected : kUnconnected;
    post(DebuggerEvent::kConnectResult, up ? 0 : 1);
}

void DebuggerSocket::reportConnected()
{
    post(DebuggerEvent::kConnectResult, m_state == kConnected ? 0 : 1);
}

void DebuggerSocket::received(const uint8_t* bytes, size_t length)
{
    if (length && !m_received.append(bytes, length)) {
        // A frame longer than any buffer can hold: nothing after it can
        // be found again, so the connection ends.
        close();
        return;
    }
    // One read may bring several frames or only part of one, so the loop runs until the buffer
    // holds no whole frame.
    for (;;) {
        const size_t buffered = size_t(m_received.length());
        if (buffered < 4)
            return;
        // The length word counts the payload alone; 8 adds that word and the type word. A payload
        // of 5 bytes makes a frame of 13. The sum is 64-bit so that a length near 0xFFFFFFFF
        // cannot wrap to a small frame.
        const uint64_t frame = uint64_t(frameWordAt(m_received.data())) + 8;
        if (buffered < frame)
            return;
        const uint8_t* body = m_received.data() + 4;
        const size_t bodyLength = size_t(frame - 4);
        // The isolate number is read only if the body has 4 bytes after the type; otherwise 0 is
        // passed. The callback runs before the command is posted, so the selection comes first.
        if (frameWordAt(body) == kCommandSelectIsolate && m_selectIsolate)
            m_selectIsolate(bodyLength >= 8 ? frameWordAt(body + 4) : 0);
        postData(body, bodyLength);
        // The body points into this buffer, so the frame may be removed only after postData has
        // copied it.
        m_received.consume(size_t(frame));
    }
}

void DebuggerSocket::queueOutput(const uint8_t* bytes, size_t length)
{
    if (m_state != kConnected || !length)
        return;
    if (!m_output.append(bytes, length))
        close();
}

void DebuggerSocket::flushOutput()
{
    size_t written = 0;
    const size_t pending = size_t(m_output.length());
    while (m_state == kConnected && written < pending) {
        const int64_t sent = send(m_output.data() + written, pending - written);
        if (sent > 0) {
            written += size_t(sent);
            continue;
        }
        // A full send buffer or an interrupted call is no failure: the unsent bytes stay for the
        // next pump. Any other result that is not positive ends the connection.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        markClosed();
        return;
    }
    // After a partial send only the accepted bytes leave the buffer, so the next send continues at
    // the right byte.
    m_output.consume(written);
}

void DebuggerSocket::pump()
{
    if (m_state != kConnected)
        return;
    flushOutput();
    uint8_t chunk[kReadChunk];
    while (m_state == kConnected) {
        const int64_t got = receive(chunk, sizeof chunk);
        if (got > 0) {
            received(chunk, size_t(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        markClosed();
    }
}

void DebuggerSocket::markClosed()
{
    // This check keeps kClosed to one event per connection, however many paths notice the end.
    if (m_state != kConnected)
        return;
    m_state = kClosed;
    TcpSocket::close();
    post(DebuggerEvent::kClosed, 0);
}

bool DebuggerSocket::close()
{
    if (m_state == kConnected) {
        markClosed();
        return true;
    }
    // A socket that never connected becomes closed without posting an event.
    if (m_state == kUnconnected)
        m_state = kClosed;
    return TcpSocket::close();
}
