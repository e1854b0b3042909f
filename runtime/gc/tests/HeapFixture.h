// runtime/gc/tests/HeapFixture.h: creates a process heap per test and
// destroys it afterwards, so that tests share nothing.
#pragma once

#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace VHgc {

// Records every status change it hears.
class RecordingListener : public OOMListener {
public:
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) override
    {
        changes.emplace_back(int(oldStatus), int(newStatus));
    }
    std::vector<std::pair<int, int>> changes;
};

class HeapFixture : public ::testing::Test {
protected:
    static GCHeapSettings defaultSettings()
    {
        GCHeapSettings settings;
        settings.hardLimit = ~size_t(0); // the environment must not leak in
        settings.softLimit = 0;
        // The pass's own arithmetic, without the free blocks a heap keeps
        // for the next cycle (their test sets them).
        settings.keptFreeBlocks = 0;
        return settings;
    }

    GCHeap* makeHeap(const GCHeapSettings& settings = defaultSettings())
    {
        m_heap = GCHeap::create(settings);
        EXPECT_NE(m_heap, nullptr);
        return m_heap;
    }

    void TearDown() override { GCHeap::destroy(); }

    GCHeap* heap() { return m_heap; }

private:
    GCHeap* m_heap = nullptr;
};

} // namespace VHgc
