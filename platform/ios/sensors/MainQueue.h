// platform/ios/sensors/MainQueue.h
//
// MainQueue: the main thread's queue of blocks. Any thread posts; the main
// thread drains it (the host once per turn of its loop, tests when they
// choose), running blocks in posting order. A block posted while the queue
// drains runs in the next drain, so a block that posts again cannot keep
// one drain going forever.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

class MainQueue {
public:
    using Block = std::function<void()>;

    static MainQueue& shared();

    void post(Block block);
    // Runs the blocks posted before the call; answers how many ran.
    size_t drain();
    size_t pending();

private:
    std::mutex m_mutex;
    std::deque<Block> m_blocks;
};
