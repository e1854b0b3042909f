// runtime/gc/tests/GCHeapFreeListModelTest.cpp
//
// The heap finds and places free runs through an index instead of walking its
// lists. These tests replay random allocations and frees against a plain model
// of the walk: 30 lists, lists 0 to 14 in insertion order, lists 15 to 29
// sorted by size (a run goes in before the first run of equal or larger
// size), an allocation taking the first run, from the list of its size
// upwards, that fits it with its alignment gap; freeing merges a run with free
// neighbours. After every step the heap's lists must equal the model's, run
// for run and in order.
#include "runtime/gc/tests/HeapFixture.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace VHgc {
namespace {

class FreeListModel {
public:
    struct Run {
        uintptr_t base;
        size_t blocks;
        bool operator==(const Run&) const = default;
    };

    explicit FreeListModel(GCHeap* heap)
    {
        for (int list = 0; list < kNumFreeLists; ++list) {
            heap->forEachFreeRun(list, [&](void* base, size_t blocks, bool) {
                m_lists[size_t(list)].push_back(Run { uintptr_t(base), blocks });
                m_free[uintptr_t(base)] = blocks;
            });
        }
    }

    // The base the walk chooses for count blocks, carved out as the heap
    // does (gap and tail back on the lists); 0 when nothing fits.
    uintptr_t alloc(size_t count, size_t alignment)
    {
        for (int list = GCHeap::freeListIndex(count); list < kNumFreeLists; ++list) {
            std::vector<Run>& runs = m_lists[size_t(list)];
            for (size_t i = 0; i < runs.size(); ++i) {
                const Run run = runs[i];
                const size_t gap = gapOf(run.base, alignment);
                if (run.blocks < count + gap)
                    continue;
                runs.erase(runs.begin() + std::ptrdiff_t(i));
                m_free.erase(run.base);
                if (gap != 0)
                    insert(Run { run.base, gap });
                const uintptr_t base = run.base + gap * kBlockSize;
                if (run.blocks - gap > count)
                    insert(Run { base + count * kBlockSize, run.blocks - gap - count });
                return base;
            }
        }
        return 0;
    }

    void free(uintptr_t base, size_t blocks)
    {
        auto after = m_free.lower_bound(base);
        if (after != m_free.begin()) {
            const Run before { std::prev(after)->first, std::prev(after)->second };
            if (before.base + before.blocks * kBlockSize == base) {
                remove(before);
                base = before.base;
                blocks += before.blocks;
            }
        }
        auto following = m_free.find(base + blocks * kBlockSize);
        if (following != m_free.end()) {
            const Run next { following->first, following->second };
            remove(next);
            blocks += next.blocks;
        }
        insert(Run { base, blocks });
    }

    const std::vector<Run>& list(int index) const { return m_lists[size_t(index)]; }

private:
    static size_t gapOf(uintptr_t base, size_t alignment)
    {
        const size_t number = base / kBlockSize;
        return (alignment - number % alignment) % alignment;
    }

    void insert(const Run& run)
    {
        const int index = GCHeap::freeListIndex(run.blocks);
        std::vector<Run>& runs = m_lists[size_t(index)];
        auto at = runs.end();
        if (index >= 15)
            at = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.blocks >= run.blocks; });
        runs.insert(at, run);
        m_free[run.base] = run.blocks;
    }

    void remove(const Run& run)
    {
        std::vector<Run>& runs = m_lists[size_t(GCHeap::freeListIndex(run.blocks))];
        runs.erase(std::find(runs.begin(), runs.end(), run));
        m_free.erase(run.base);
    }

    std::array<std::vector<Run>, kNumFreeLists> m_lists;
    std::map<uintptr_t, size_t> m_free;
};

class GCHeapFreeListModelTest : public HeapFixture {
protected:
    void expectListsMatch(GCHeap* h, const FreeListModel& model, int step)
    {
        for (int list = 0; list < kNumFreeLists; ++list) {
            std::vector<FreeListModel::Run> actual;
            h->forEachFreeRun(list, [&](void* base, size_t blocks, bool) {
                actual.push_back(FreeListModel::Run { uintptr_t(base), blocks });
            });
            ASSERT_EQ(actual, model.list(list)) << "list " << list << " after step " << step;
        }
    }
};

TEST_F(GCHeapFreeListModelTest, RandomAllocationsAndFreesChooseWhatTheWalkChooses)
{
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 16384;
    GCHeap* h = makeHeap(settings);
    FreeListModel model(h);
    std::mt19937 random(2718);
    struct Held {
        uintptr_t base;
        size_t blocks;
    };
    std::vector<Held> held;
    size_t heldBlocks = 0;
    const int steps = 6000;
    for (int step = 0; step < steps; ++step) {
        const bool allocate = held.empty() || (heldBlocks < 7000 && random() % 100 < 55);
        if (allocate) {
            // Mostly small runs, many of the sorted lists' sizes, a few large.
            const uint32_t kind = random() % 100;
            size_t count = kind < 45 ? 1 + random() % 15
                : kind < 90          ? 16 + random() % 112
                                     : 128 + random() % 120;
            const size_t alignment = random() % 10 < 8 ? 1 : size_t(1) << (1 + random() % 3);
            const uintptr_t expected = model.alloc(count, alignment);
            if (expected == 0)
                continue; // the heap would grow; the model keeps to what it has
            void* got = h->allocBlocks(count, GCHeap::kExpand, alignment);
            ASSERT_EQ(uintptr_t(got), expected)
                << "step " << step << ": " << count << " blocks aligned to " << alignment;
            held.push_back(Held { expected, count });
            heldBlocks += count;
        } else {
            const size_t i = random() % held.size();
            const Held run = held[i];
            held[i] = held.back();
            held.pop_back();
            heldBlocks -= run.blocks;
            h->freeBlocks(reinterpret_cast<void*>(run.base));
            model.free(run.base, run.blocks);
        }
        expectListsMatch(h, model, step);
        if (step % 500 == 0) {
            ASSERT_TRUE(h->checkConsistency()) << "step " << step;
        }
    }
    for (const Held& run : held)
        h->freeBlocks(reinterpret_cast<void*>(run.base));
    EXPECT_TRUE(h->checkConsistency());
}

TEST_F(GCHeapFreeListModelTest, TheIndexHoldsThroughDecommitPassesAndRecommits)
{
    // Decommitted runs stand between committed ones on the sorted lists and
    // on list 29; the consistency check compares the index with the lists.
    GCHeapSettings settings = defaultSettings();
    settings.initialSize = 64;
    GCHeap* h = makeHeap(settings);
    std::mt19937 random(31);
    std::vector<void*> held;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 60; ++i)
            held.push_back(h->allocBlocks(1 + random() % 150, GCHeap::kExpand, random() % 4 == 0 ? 4 : 1));
        for (int i = 0; i < 45; ++i) {
            const size_t k = random() % held.size();
            h->freeBlocks(held[k]);
            held[k] = held.back();
            held.pop_back();
        }
        h->decommit();
        ASSERT_TRUE(h->checkConsistency()) << "round " << round;
    }
    for (void* run : held)
        h->freeBlocks(run);
    h->decommit();
    EXPECT_TRUE(h->checkConsistency());
}

} // namespace
} // namespace VHgc
