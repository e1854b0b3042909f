// bench/workers/MutexBench.cpp
//
// The script Mutex's native lock and unlock (MutexState: first come, first
// served through its waiter list) beside a plain glibc pthread mutex, alone
// and contended by 2 and 4 threads. Read the ratio of each pair's times:
// the price of fairness and of interruptible waits.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include "runtime/workers/MutexState.h"

namespace {

using tvmplus::FixedHeapRef;
using tvmplus::MutexState;

MutexState* sharedMutex()
{
    static FixedHeapRef<MutexState> state(new MutexState());
    return state.get();
}

pthread_mutex_t g_pthreadMutex = PTHREAD_MUTEX_INITIALIZER;
long g_counter = 0;

void BM_MutexLockUnlock(benchmark::State& state)
{
    MutexState* mutex = sharedMutex();
    for (auto _ : state) {
        mutex->lock(nullptr, nullptr);
        ++g_counter;
        mutex->unlock();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PthreadMutexLockUnlock(benchmark::State& state)
{
    for (auto _ : state) {
        pthread_mutex_lock(&g_pthreadMutex);
        ++g_counter;
        pthread_mutex_unlock(&g_pthreadMutex);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_MutexLockUnlock);
BENCHMARK(BM_PthreadMutexLockUnlock);
BENCHMARK(BM_MutexLockUnlock)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_PthreadMutexLockUnlock)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
