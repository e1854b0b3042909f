// runtime/gc/tests/HeapStatusTest.cpp: soft limit, status changes and the
// listeners.
#include "runtime/gc/tests/HeapFixture.h"

namespace VHgc {
namespace {

using Change = std::pair<int, int>;

class HeapStatusTest : public HeapFixture { };

TEST_F(HeapStatusTest, SoftLimitComesAndGoesWithListenersTold)
{
    GCHeapSettings settings = defaultSettings();
    // The test needs a fresh heap to stay under this limit and 100 more external blocks to cross
    // it, so a change to the heap's starting size can break the expectations below.
    settings.softLimit = 600;
    GCHeap* h = makeHeap(settings);
    RecordingListener a, b;
    h->addOOMListener(&a);
    h->addOOMListener(&b);

    h->signalExternalAllocation(100 * kBlockSize);
    EXPECT_EQ(h->status(), MemoryStatus::SoftLimit);
    for (RecordingListener* l : { &a, &b }) {
        // The size is asserted first because back() on an empty vector is undefined. Only the
        // newest change is compared, Normal (1) to SoftLimit (2), so earlier entries would not
        // fail the test.
        ASSERT_GE(l->changes.size(), 1u);
        EXPECT_EQ(l->changes.back(), Change(1, 2));
    }
    EXPECT_EQ(h->allocBlocks(1, GCHeap::kExpand | GCHeap::kCanFail), nullptr)
        << "may-fail allocations are refused at the soft limit";

    // Emptied so that the whole-vector comparisons below prove exactly one change on the way back.
    a.changes.clear();
    b.changes.clear();
    h->signalExternalDeallocation(100 * kBlockSize);
    EXPECT_EQ(h->status(), MemoryStatus::Normal);
    EXPECT_EQ(a.changes, std::vector<Change> { Change(2, 1) });
    EXPECT_EQ(b.changes, std::vector<Change> { Change(2, 1) });
    EXPECT_NE(h->allocBlocks(1, GCHeap::kExpand | GCHeap::kCanFail), nullptr);
    // The listeners are locals of the test while the heap lives until TearDown, so they are
    // deregistered before they go out of scope.
    h->removeOOMListener(&a);
    h->removeOOMListener(&b);
}

TEST_F(HeapStatusTest, ZeroSoftLimitDisablesTheSoftRules)
{
    GCHeap* h = makeHeap();
    RecordingListener listener;
    h->addOOMListener(&listener);
    h->signalExternalAllocation(10000 * kBlockSize);
    EXPECT_EQ(h->status(), MemoryStatus::Normal);
    EXPECT_TRUE(listener.changes.empty());
    h->signalExternalDeallocation(10000 * kBlockSize);
    h->removeOOMListener(&listener);
}

// Removes itself from the heap the first time it is told anything.
class SelfRemovingListener : public RecordingListener {
public:
    explicit SelfRemovingListener(GCHeap* heap)
        : m_heap(heap)
    {
    }
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) override
    {
        // Recorded before leaving, so the one call that triggers the removal still shows in
        // changes.
        RecordingListener::memoryStatusChange(oldStatus, newStatus);
        // This runs inside the heap's own notification pass, so the heap has to cope with its
        // listener list shrinking while it walks it.
        m_heap->removeOOMListener(this);
    }

private:
    GCHeap* m_heap;
};

TEST_F(HeapStatusTest, ListenerRemovingItselfIsNotCalledAgain)
{
    GCHeapSettings settings = defaultSettings();
    settings.softLimit = 600;
    GCHeap* h = makeHeap(settings);
    RecordingListener first, last;
    // Registered between two others: if the removal made the pass skip a neighbour, last would
    // stay empty.
    SelfRemovingListener middle(h);
    h->addOOMListener(&first);
    h->addOOMListener(&middle);
    h->addOOMListener(&last);

    // One notification: the free-memory request (0, 0). The middle listener
    // leaves during it; the others hear it once.
    h->signalFreeMemoryRequest(0xFFFFFFFFu);
    EXPECT_EQ(first.changes, std::vector<Change> { Change(0, 0) });
    EXPECT_EQ(middle.changes, std::vector<Change> { Change(0, 0) });
    EXPECT_EQ(last.changes, std::vector<Change> { Change(0, 0) });

    // Later notifications reach only those still registered.
    first.changes.clear();
    last.changes.clear();
    h->signalExternalAllocation(200 * kBlockSize);
    h->signalExternalDeallocation(200 * kBlockSize);
    // middle was not cleared, so its single entry is still the (0, 0) from the request above.
    EXPECT_EQ(middle.changes.size(), 1u);
    EXPECT_EQ(first.changes.back(), Change(2, 1));
    EXPECT_EQ(last.changes.back(), Change(2, 1));
    h->removeOOMListener(&first);
    h->removeOOMListener(&last);
}

// Gives back external memory when asked to free some.
class ReleasingListener : public OOMListener {
public:
    ReleasingListener(GCHeap* heap, size_t blocks)
        : m_heap(heap)
        , m_blocks(blocks)
    {
    }
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus) override
    {
        // Ordinary status changes are ignored, so calls counts free-memory requests only.
        if (oldStatus != MemoryStatus::FreeMemoryRequest)
            return;
        ++calls;
        // Reported from within the callback, which lets the heap see the progress before it
        // decides whether to ask the next listener.
        m_heap->signalExternalDeallocation(m_blocks * kBlockSize);
    }
    int calls = 0;

private:
    GCHeap* m_heap;
    size_t m_blocks;
};

TEST_F(HeapStatusTest, FreeRequestStopsWhenEnoughCameBackAndRotates)
{
    GCHeap* h = makeHeap();
    ReleasingListener l1(h, 50), l2(h, 50), l3(h, 50);
    h->addOOMListener(&l1);
    h->addOOMListener(&l2);
    h->addOOMListener(&l3);
    // Covers everything the listeners hand back: five calls of 50 blocks over the three requests,
    // 250 of these 1000.
    h->signalExternalAllocation(1000 * kBlockSize);

    h->signalFreeMemoryRequest(40 * kBlockSize);
    EXPECT_EQ(l1.calls, 1);
    EXPECT_EQ(l2.calls, 0) << "50 blocks came back, more than the 40 wanted";
    h->signalFreeMemoryRequest(40 * kBlockSize);
    EXPECT_EQ(l2.calls, 1) << "the next request starts after the last listener called";
    EXPECT_EQ(l3.calls, 0);
    // The pass resumes at l3 and wraps round to l1 and l2; after two listeners only 100 of the 120
    // blocks are back, so the third is needed.
    h->signalFreeMemoryRequest(120 * kBlockSize);
    EXPECT_EQ(l3.calls, 1);
    EXPECT_EQ(l1.calls, 2);
    EXPECT_EQ(l2.calls, 2) << "50, 100, then 150 blocks: more than 120";
}

} // namespace
} // namespace VHgc
