// runtime/gc/platform/PeriodicTicker.cpp
#include "runtime/gc/platform/PeriodicTicker.h"

#include "runtime/gc/platform/PlatformServices.h"

#include <ctime>
#include <new>

namespace tvmplus {

namespace {

// Runs a thread that alternates between sleeping and ticking its target; the atomic interval
// doubles as the stop signal. Clamping to this value keeps the sleep's nanosecond field at
// 999,999,000 at most, within its valid range.
constexpr uint32_t kMaxIntervalMicros = 999999;

void* tickerThreadMain(void* argument)
{
    PeriodicTicker* ticker = static_cast<PeriodicTicker*>(argument);
    for (;;) {
        const uint32_t interval = ticker->intervalMicros.load(std::memory_order_acquire);
        if (interval == 0)
            break;
        timespec pause { 0, long(interval) * 1000 };
        // The sleep starts after the previous tick returns, so the tick's own running time adds to
        // the period.
        nanosleep(&pause, nullptr);
        // Checked again after the sleep: a stop during the sleep ends the
        // thread without a further tick.
        if (ticker->intervalMicros.load(std::memory_order_acquire) == 0)
            break;
        ticker->target->tick();
    }
    return nullptr;
}

} // namespace

PeriodicTicker* startPeriodicTicker(uint32_t intervalMicros, PeriodicTickTarget* target)
{
    void* memory = platformAlloc(sizeof(PeriodicTicker));
    if (!memory)
        return nullptr;
    PeriodicTicker* ticker = new (memory) PeriodicTicker;
    ticker->intervalMicros.store(intervalMicros > kMaxIntervalMicros ? kMaxIntervalMicros : intervalMicros);
    // Set before the thread is created, which makes it visible there without being atomic.
    ticker->target = target;
    if (intervalMicros != 0 && target)
        ticker->threadStarted = pthread_create(&ticker->thread, nullptr, tickerThreadMain, ticker) == 0;
    return ticker;
}

void stopPeriodicTicker(PeriodicTicker* ticker)
{
    if (!ticker)
        return;
    if (ticker->threadStarted) {
        ticker->intervalMicros.store(0, std::memory_order_release);
        // Waits out a sleep in progress, up to one interval. The ticker thread still reads the
        // record until it ends, so freeing must follow the join.
        pthread_join(ticker->thread, nullptr);
    }
    ticker->~PeriodicTicker();
    platformFree(ticker);
}

} // namespace tvmplus
