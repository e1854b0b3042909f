// runtime/workers/tests/WorkerTestSupport.h
//
// Helpers of the worker tests: a one-shot event, a script thread stand-in
// that polls its interrupt word as a VM does, and an isolate whose work a
// test supplies.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/vm/core/SafepointParking.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus::testing {

class Event {
public:
    void set()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_set = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_condition.wait(hold, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_set = false;
};

// What a VM's interrupt check does with a safepoint request: take the word
// and park while the request is served.
inline void pollInterruptWord(std::atomic<int32_t>& word, SafepointRecordAccess* record)
{
    if (word.load(std::memory_order_seq_cst) == kNoInterrupt)
        return;
    if (word.exchange(kNoInterrupt) == kSafepointRequest && record->safepointInProgress())
        runWithRegistersSpilled(
            [](void* position, void* argument) {
                parkAtSafepoint(static_cast<SafepointRecordAccess*>(argument), position);
            },
            record);
}

// Spins (yielding) until condition holds.
template <class Condition> void waitUntil(Condition condition)
{
    while (!condition())
        sched_yield();
}

class TestIsolate : public WorkerIsolate {
public:
    using WorkerIsolate::WorkerIsolate;

    void doRun() override
    {
        ran.store(true);
        if (work)
            work(*this);
        aggregate()->isolateFinished(this);
    }
    void stateChanged(int32_t state) override
    {
        if (onState)
            onState(state);
    }

    std::function<void(TestIsolate&)> work;
    std::function<void(int32_t)> onState;
    std::atomic<bool> ran { false };
};

inline FixedHeapRef<Aggregate> makeAggregate()
{
    return FixedHeapRef<Aggregate>(new Aggregate([](int32_t id, int32_t parentId, Aggregate* aggregate) {
        return new TestIsolate(id, parentId, aggregate);
    }));
}

inline TestIsolate* asTest(const FixedHeapRef<WorkerIsolate>& isolate)
{
    return static_cast<TestIsolate*>(isolate.get());
}

} // namespace tvmplus::testing
