// platform/ios/sensors/MainQueue.cpp
#include "platform/ios/sensors/MainQueue.h"

// Blocks wait in one mutex-guarded deque. A drain swaps the whole deque out under the lock and
// runs it after letting go, so a running block may itself post.
MainQueue& MainQueue::shared()
{
    static MainQueue queue;
    return queue;
}

void MainQueue::post(Block block)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_blocks.push_back(std::move(block));
}

size_t MainQueue::drain()
{
    std::deque<Block> due;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        due.swap(m_blocks);
    }
    for (Block& block : due)
        block();
    return due.size();
}

size_t MainQueue::pending()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_blocks.size();
}
