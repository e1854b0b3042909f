// bench/gc/BenchHeap.h: the process heap for one benchmark run.
//
// Every benchmark that needs the heap makes it for its own run and destroys
// it afterwards, so that benchmarks registered later (which may create a heap
// with their own settings) find none left over.
#pragma once

#include "runtime/gc/GCHeap.h"

namespace vhbench {

inline VHgc::GCHeapSettings unlimitedHeapSettings()
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    return settings;
}

// Creates the heap unless one exists, and destroys it on leaving when it
// made it.
class ScopedBenchHeap {
public:
    explicit ScopedBenchHeap(const VHgc::GCHeapSettings& settings = unlimitedHeapSettings())
    {
        if (!VHgc::GCHeap::instance()) {
            VHgc::GCHeap::create(settings);
            m_owns = true;
        }
    }
    ~ScopedBenchHeap()
    {
        if (m_owns)
            VHgc::GCHeap::destroy();
    }
    ScopedBenchHeap(const ScopedBenchHeap&) = delete;
    ScopedBenchHeap& operator=(const ScopedBenchHeap&) = delete;

    VHgc::GCHeap* heap() const { return VHgc::GCHeap::instance(); }
    bool owns() const { return m_owns; }

private:
    bool m_owns = false;
};

} // namespace vhbench
