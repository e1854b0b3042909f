// net/access/sockets/PlatformSocket.cpp
#include "net/access/sockets/PlatformSocket.h"

#include "net/access/ASyncManager.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

namespace {
// Connects a TCP socket on a worker thread and moves everything else forward in poll. The worker
// hands over through two atomics: m_pendingResult, where -1 means no news and otherwise the state
// to enter, and then m_threadFinished. poll takes the result once, enforces the connect limit on a
// steady clock, and when connected flushes, then reads at most one block. Blocks queued by the
// owner wait in m_received, which has no lock and belongs to the polling thread.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The registry closes a socket it cancels through this (it sits below the
// sockets and knows them only by name).
const bool g_closerInstalled = [] {
    ASyncManager::setSocketCloser([](PlatformSocket* socket) { socket->close(); });
    return true;
}();
}

PlatformSocket::PlatformSocket(const void* player)
    : SocketBase(player, kClosed)
{
    (void)g_closerInstalled;
}

// No worker runs for an accepted connection: the pending result stays -1 and the first poll goes
// straight to sending and reading.
PlatformSocket::PlatformSocket(const void* player, int acceptedDescriptor)
    : SocketBase(player, kConnected)
{
    if (m_tcp.adopt(acceptedDescriptor))
        m_tcp.makeNonBlocking();
    m_target = m_tcp.remoteAddress();
}

PlatformSocket::~PlatformSocket()
{
    m_tcp.stop();
    m_tcp.close();
    // The worker looks at the stop flag every connect slice; one still in
    // a name lookup after the wait is cancelled.
    if (m_thread.waitForStop(2000) == 0)
        m_thread.cancel();
}

void PlatformSocket::stopWorker()
{
    // The flag is set before the wake-up, so a worker roused by the shutdown finds it. shutdown
    // ends both directions but keeps the descriptor number taken.
    m_tcp.stop();
    // Wakes a worker that waits on the connection.
    if (const int descriptor = m_tcp.handle(); descriptor >= 0)
        ::shutdown(descriptor, SHUT_RDWR);
    if (m_thread.waitForStop(2000) == 0)
        m_thread.cancel();
}

bool PlatformSocket::startWorker(int32_t state)
{
    setState(state, false);
    // Both resets must come before the thread starts, or they could wipe out the result of a quick
    // worker.
    m_pendingResult.store(-1);
    m_threadFinished.store(false);
    // Timed from here, not from the worker's first step, so a worker slow
    // to start cannot make the limit look already spent or not yet begun.
    m_connectStart = nowMs();
    if (!m_thread.start(&PlatformSocket::runWorker, this, "socket connect")) {
        // A thread that cannot start is treated as a failed connect: the next poll takes the 0 and
        // enters kClosed, while this call still answers true.
        m_threadFinished.store(true);
        m_pendingResult.store(0);
    }
    return true;
}

bool PlatformSocket::connectToHost(const std::string& host, int32_t port)
{
    // The range check protects the later cast to uint16_t, which would turn 65536 into 0. A
    // refused call leaves the stored host and port as they were.
    if (state() != kClosed || isClosed() || port < 0 || port > 65535)
        return false;
    m_host = host;
    m_port = port;
    m_connectToAddress = false;
    return startWorker(kResolving);
}

bool PlatformSocket::connectToAddress(const SocketAddress& address, const std::string& host, int32_t port)
{
    if (state() != kClosed || isClosed() || port < 0 || port > 65535)
        return false;
    m_host = host;
    m_port = port;
    // Written before the worker starts, because the worker reads it.
    m_target.copyWithPort(address, uint16_t(port));
    m_connectToAddress = true;
    return startWorker(kConnecting);
}

void PlatformSocket::runWorker(void* argument)
{
    auto* self = static_cast<PlatformSocket*>(argument);
    bool connected;
    if (self->m_connectToAddress) {
        connected = self->m_tcp.connectToAddress(self->m_target);
    } else {
        connected = self->m_tcp.connect(self->m_host, uint16_t(self->m_port), 0);
        if (connected)
            self->m_target = self->m_tcp.remoteAddress();
    }
    int result = 0;
    if (connected)
        result = self->m_tcp.makeNonBlocking() && self->secureConnection() ? kConnected : 0;
    // The release store publishes the target address written above to the acquiring exchange in
    // poll. The finished flag follows, so whoever sees it set can count on a result having been
    // stored.
    self->m_pendingResult.store(result, std::memory_order_release);
    self->m_threadFinished.store(true, std::memory_order_release);
}

void PlatformSocket::deliverQueued()
{
    // onData may close the socket or queue more; both are seen at the next
    // block.
    const size_t size = readSize();
    while (!isClosed() && !m_received.empty()) {
        // The block is moved out first, so an onData that closes the socket and clears the queue,
        // or queues more, cannot invalidate the bytes being delivered.
        Block block = std::move(m_received.front());
        m_received.pop_front();
        if (block.failed) {
            onData(true, nullptr, 0);
            continue;
        }
        // A 2500-byte block with a read size of 1024 arrives as 1024, 1024 and 452 bytes.
        for (size_t at = 0; at < block.bytes.size() && !isClosed(); at += size)
            onData(false, block.bytes.data() + at, int32_t(std::min(size, block.bytes.size() - at)));
    }
}

void PlatformSocket::poll()
{
    deliverQueued();
    if (isClosed())
        return;
    const int pending = m_pendingResult.exchange(-1, std::memory_order_acq_rel);
    if (pending != -1) {
        // A successful connect by name still passes through kConnecting, so the states run 1, 2,
        // 3; a failure goes from 1 straight to 0.
        if (pending == kConnected && state() == kResolving)
            setState(kConnecting, false);
        setState(pending, false);
        if (isClosed())
            return;
    }
    const int32_t now = state();
    if (now == kResolving || now == kConnecting) {
        // The worker may finish just after the exchange above. Checking the flag keeps such a
        // result from being timed out; the next poll takes it.
        if (!m_threadFinished.load(std::memory_order_acquire)
            && nowMs() - m_connectStart > m_connectTimeLimit)
            setState(kClosed, false);
        return;
    }
    if (now != kConnected)
        return;
    if (m_tcp.pendingError() < 0) {
        m_tcp.close();
        setState(kClosed, false);
        return;
    }
    flushSendBuffer();
    // Flushing can change the state, so it is checked again before reading.
    if (state() != kConnected)
        return;
    const int readable = transportReadable();
    if (readable < 0) {
        onData(true, nullptr, 0);
        return;
    }
    if (readable == 0)
        return;
    std::vector<uint8_t> buffer(readSize());
    const int64_t got = transportReceive(buffer.data(), buffer.size());
    // The two special codes are negative, so they must be handled before the test for got <= 0,
    // which closes the socket.
    if (got == kNothingYet)
        return;
    if (got == kReceiveFailed) {
        onData(true, nullptr, 0);
        return;
    }
    if (got <= 0) {
        m_tcp.close();
        setState(kClosed, false);
        return;
    }
    onData(false, buffer.data(), int32_t(got));
}

int32_t PlatformSocket::rawSend(const uint8_t* bytes, uint32_t count)
{
    const int64_t sent = m_tcp.send(bytes, count);
    // A failed send looks the same to the caller as one that took no bytes.
    return sent < 0 ? 0 : int32_t(sent);
}

void PlatformSocket::shutdownTransport()
{
    m_tcp.stop();
    m_tcp.close();
}

void PlatformSocket::onClose()
{
    shutdownTransport();
    m_received.clear();
}

// The text and port are filled in even when the answer is false.
bool PlatformSocket::getLocalAddress(std::string& text, int32_t& port) const
{
    text = m_tcp.localAddressText();
    port = m_tcp.localPort();
    return m_tcp.localAddress().isValid();
}

bool PlatformSocket::getRemoteAddress(std::string& text, int32_t& port) const
{
    text = m_tcp.remoteAddressText();
    port = m_tcp.remotePort();
    return m_tcp.remoteAddress().isValid();
}

// Copies the bytes, so the caller may reuse its buffer at once.
void PlatformSocket::queueReceived(const uint8_t* bytes, size_t count)
{
    if (isClosed() || count == 0)
        return;
    m_received.push_back({ false, std::vector<uint8_t>(bytes, bytes + count) });
}

// The failure keeps its place in the queue: bytes queued earlier are delivered first.
void PlatformSocket::queueReadFailure()
{
    if (!isClosed())
        m_received.push_back({ true, {} });
}
