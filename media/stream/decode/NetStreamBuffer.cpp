// media/stream/decode/NetStreamBuffer.cpp
#include "media/stream/decode/NetStreamBuffer.h"

#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/ThreadEvent.h"

int NetStreamBuffer::kindOf(const MediaMessageBuffer& message)
{
    switch (message.type()) {
    case 8:
        return kAudio;
    case 9:
        return kVideo;
    case 23:
        return kAggregate;
    default:
        return kOther;
    }
}

void NetStreamBuffer::push(std::shared_ptr<MediaMessageBuffer> message)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const int kind = kindOf(*message);
        m_queues[size_t(kind)].push_back(std::move(message));
    }
    if (m_wake)
        m_wake->signal();
}

MediaMessageBuffer* NetStreamBuffer::peek(int kind) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.empty() ? nullptr : queue.front().get();
}

const std::shared_ptr<MediaMessageBuffer>& NetStreamBuffer::peekShared(int kind) const
{
    static const std::shared_ptr<MediaMessageBuffer> none;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.empty() ? none : queue.front();
}

void NetStreamBuffer::removeHead(int kind)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto& queue = m_queues[size_t(kind)];
    if (!queue.empty())
        queue.pop_front();
}

void NetStreamBuffer::clear()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& queue : m_queues)
        queue.clear();
    m_end = false;
    m_buffering = true;
}

MediaMessageBuffer* NetStreamBuffer::firstNonEmpty(int kind) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const auto& message : m_queues[size_t(kind)])
        if (message->dataSize() > 0)
            return message.get();
    return nullptr;
}

MediaMessageBuffer* NetStreamBuffer::second(int kind) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto& queue = m_queues[size_t(kind)];
    return queue.size() < 2 ? nullptr : queue[1].get();
}

void NetStreamBuffer::pushFront(std::shared_ptr<MediaMessageBuffer> message)
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const int kind = kindOf(*message);
        m_queues[size_t(kind)].push_front(std::move(message));
    }
    if (m_wake)
        m_wake->signal();
}
