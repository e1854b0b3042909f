// net/access/sockets/SocketBase.cpp
#include "net/access/sockets/SocketBase.h"

#include <algorithm>

// Queues outgoing bytes, feeds them to the transport when flushed, and turns state changes into
// callbacks. The send buffer and the sent count are shared by all three methods, and flushing does
// nothing until setState has reached the connected state.
void SocketBase::sendBytes(const uint8_t* bytes, size_t count)
{
    if (m_state == kClosed || count == 0)
        return;
    // The buffer's positions are 32-bit: a larger block goes in parts.
    while (count) {
        // A block of 2.5 GiB goes in as parts of 1, 1 and 0.5 GiB.
        const uint32_t part = uint32_t(std::min<size_t>(count, 1u << 30));
        if (!m_sendBuffer.write(bytes, part))
            return;
        bytes += part;
        count -= part;
    }
}

void SocketBase::flushSendBuffer()
{
    if (m_state != kConnected || m_sendBuffer.isEmpty())
        return;
    bool sent = false;
    while (!m_sendBuffer.isEmpty()) {
        const uint8_t* start = nullptr;
        const uint32_t offered = m_sendBuffer.contiguousAvailable(&start);
        const int32_t taken = rawSend(start, offered);
        if (taken <= 0)
            break;
        // Capped so that skip never passes the end of the run that was offered.
        const uint32_t took = std::min(uint32_t(taken), offered);
        m_sendBuffer.skip(took);
        m_sentTotal += took;
        sent = true;
        // The transport may have closed us inside rawSend.
        if (took < offered || m_state != kConnected)
            break;
    }
    if (sent)
        onSendProgress(m_state == kClosed ? 0 : m_sendBuffer.available(), m_sentTotal);
}

void SocketBase::setState(int32_t state, bool quiet)
{
    if (state == m_state)
        return;
    const int32_t old = m_state;
    switch (state) {
    case kClosed:
        // Set before the callbacks, so a callback that closes again returns at the equality check
        // above instead of notifying twice.
        m_state = kClosed;
        if (old == kConnected && !quiet)
            onPeerClosed();
        else if (old == kResolving || old == kConnecting)
            onConnectResult(1);
        shutdownTransport();
        close();
        return;
    case kResolving:
    case kConnecting:
        if (old == kClosed)
            m_sentTotal = 0;
        m_state = state;
        return;
    case kConnected:
        if (old == kClosed)
            m_sentTotal = 0;
        m_state = kConnected;
        onConnectResult(0);
        return;
    default:
        return;
    }
}
