// player/core/platform/ThreadList.h
//
// ThreadList: the threads a player suspends while it is paused (media
// threads, the script-timeout watchdog). At most kMaxEntries; an add beyond
// that is dropped. Every operation holds the list's own lock, since the
// threads add and remove themselves.
#pragma once

#include "platform/ios/TSafeThread.h"
#include "player/core/base/TMutex.h"

#include <cstdint>

class ThreadList final : public ThreadRegistry {
public:
    static constexpr int32_t kMaxEntries = 31;

    void add(TSafeThread* thread) override;
    // Removes the first entry equal to thread, closing the gap.
    void remove(TSafeThread* thread) override;
    bool contains(const TSafeThread* thread);
    void suspendAll();
    void resumeAll();
    int32_t count();

private:
    TMutex m_lock;
    TSafeThread* m_items[32] = {};
    int32_t m_count = 0;
};
