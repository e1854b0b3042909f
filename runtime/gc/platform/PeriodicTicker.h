// runtime/gc/platform/PeriodicTicker.h
//
// A thread that calls a target's tick() every interval, until stopped. The
// sampler uses it with 1000 microseconds; the tick only sets a flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace tvmplus {

// The receiver of the ticks. tick() runs on the ticker thread.
class PeriodicTickTarget {
public:
    virtual void tick() = 0;

protected:
    ~PeriodicTickTarget() = default;
};

struct PeriodicTicker {
    // Microseconds between ticks; 0 tells the thread to end. Written by the
    // stopping thread, read by the ticker thread; the join makes the end
    // certain.
    std::atomic<uint32_t> intervalMicros { 0 };
    PeriodicTickTarget* target = nullptr;
    pthread_t thread {};
    bool threadStarted = false;
};

// The interval must be below 1,000,000 microseconds (it goes whole into the
// nanoseconds of one sleep); larger values are clamped to 999,999. Returns
// null when the record cannot be allocated; a record whose thread could not
// be started never ticks and is still stopped with stopPeriodicTicker.
PeriodicTicker* startPeriodicTicker(uint32_t intervalMicros, PeriodicTickTarget* target);

// Returns after the ticker thread has finished its last tick and ended;
// frees the record. Null is ignored.
void stopPeriodicTicker(PeriodicTicker* ticker);

} // namespace tvmplus
