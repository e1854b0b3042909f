// net/access/PlatformSocket.cpp
#include "net/access/PlatformSocket.h"

#include <algorithm>

// Turns a queue of received blocks into bounded reads: queueing only appends, and poll later
// empties the queue from the front into the subclass's data operation, which may call back into
// these methods.
void PlatformSocket::poll()
{
    // A data operation may close the socket or queue more; both are seen
    // at the next block.
    while (!m_closed && !m_received.empty()) {
        // Moved out and popped before the callbacks run, because close clears the queue and would
        // otherwise free bytes still being read.
        Block block = std::move(m_received.front());
        m_received.pop_front();
        if (block.failed) {
            onSocketData(true, nullptr, 0);
            continue;
        }
        for (size_t at = 0; at < block.bytes.size() && !m_closed; at += kReadSize) {
            const size_t count = std::min(kReadSize, block.bytes.size() - at);
            onSocketData(false, block.bytes.data() + at, int32_t(count));
        }
    }
}

void PlatformSocket::queueReceived(const uint8_t* bytes, size_t count)
{
    if (m_closed || count == 0)
        return;
    m_received.push_back({ false, std::vector<uint8_t>(bytes, bytes + count) });
}

void PlatformSocket::queueReadFailure()
{
    if (!m_closed)
        m_received.push_back({ true, {} });
}

void PlatformSocket::close()
{
    m_closed = true;
    m_received.clear();
}
