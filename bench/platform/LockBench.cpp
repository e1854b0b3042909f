// bench/platform/LockBench.cpp
//
// The player's recursive lock (PlatformCriticalSection through its scoped
// locker, which also counts its holds for the out-of-memory abort when the
// thread is inside a heap entry frame) beside std::recursive_mutex under a
// lock_guard: one hold, three nested holds, and one hold contended by 2
// and 4 threads. Read the ratio of each pair: the price of the abort's
// bookkeeping.
#include <benchmark/benchmark.h>

#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GCHeap.h"

#include <mutex>

namespace {

long g_counter = 0;

PlatformCriticalSection& sharedSection()
{
    static PlatformCriticalSection section;
    return section;
}

std::recursive_mutex& sharedMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void BM_PlatformCriticalSection(benchmark::State& state)
{
    PlatformCriticalSection& section = sharedSection();
    for (auto _ : state) {
        CriticalSectionLocker hold(&section);
        ++g_counter;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RecursiveMutex(benchmark::State& state)
{
    std::recursive_mutex& mutex = sharedMutex();
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> hold(mutex);
        ++g_counter;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Inside a heap entry frame: the first hold links the lock into the frame.
void BM_PlatformCriticalSectionInFrameNested(benchmark::State& state)
{
    VHgc::GCHeapSettings settings;
    VHgc::GCHeap::create(settings);
    PlatformCriticalSection section;
    {
        VHgc::EnterFrame frame;
        frame.run([&] {
            for (auto _ : state) {
                CriticalSectionLocker first(&section);
                CriticalSectionLocker second(&section);
                CriticalSectionLocker third(&section);
                ++g_counter;
            }
        });
    }
    VHgc::GCHeap::destroy();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RecursiveMutexNested(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> first(mutex);
        std::lock_guard<std::recursive_mutex> second(mutex);
        std::lock_guard<std::recursive_mutex> third(mutex);
        ++g_counter;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_PlatformCriticalSection);
BENCHMARK(BM_RecursiveMutex);
BENCHMARK(BM_PlatformCriticalSectionInFrameNested);
BENCHMARK(BM_RecursiveMutexNested);
BENCHMARK(BM_PlatformCriticalSection)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_RecursiveMutex)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
