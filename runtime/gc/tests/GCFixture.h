// runtime/gc/tests/GCFixture.h: a heap, an entry frame and a collector per
// test, plus small collected objects that report their death.
//
// Liveness is tested deterministically: collections run with
// scanStack = false, so only roots and the objects they reach keep anything
// alive, and a test that expects an object to die never depends on what the
// stack happens to hold. Tests of stack scanning only check that what the
// stack holds survives.
#pragma once

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <memory>
#include <vector>

namespace VHgc {

// Records the objects whose destructors ran, in order.
struct DeathLog {
    std::vector<const void*> died;
    bool contains(const void* object) const
    {
        for (const void* dead : died)
            if (dead == object)
                return true;
        return false;
    }
};

// A finalizable object that logs its destruction. Allocate with
// AllocFinalized (pointer-free) or AllocFinalized | AllocHasPointers.
class Probe : public GCFinalizedObject {
public:
    explicit Probe(DeathLog* log)
        : m_log(log)
    {
    }
    ~Probe() override { m_log->died.push_back(this); }

    // Conservatively scanned when allocated with pointers.
    void* fields[4] = {};

private:
    DeathLog* m_log;
};

// Roots for the tests: slots scanned conservatively in every marking.
template <size_t N> struct RootSlots {
    explicit RootSlots(GC* gc)
        : root(gc, slots, sizeof(slots))
    {
    }
    void* slots[N] = {};
    GCRoot root;
};

class GCFixture : public HeapFixture {
protected:
    GC* makeGC(const GCInitialSettings& settings = nonIncremental(),
        const GCHeapSettings& heapSettings = defaultSettings())
    {
        makeHeap(heapSettings);
        m_frame = std::make_unique<EnterFrame>();
        m_gc = std::make_unique<GC>(heap(), settings);
        return m_gc.get();
    }

    static GCInitialSettings nonIncremental()
    {
        GCInitialSettings settings;
        settings.mode = GCMode::NonIncremental;
        return settings;
    }
    static GCInitialSettings withMode(GCMode mode)
    {
        GCInitialSettings settings;
        settings.mode = mode;
        return settings;
    }

    // A full collection that scans no stack.
    void collectWithoutStack() { m_gc->collect(false, true); }

    void destroyGC() { m_gc.reset(); }

    void TearDown() override
    {
        m_gc.reset();
        m_frame.reset();
        HeapFixture::TearDown();
    }

    GC* gc() { return m_gc.get(); }

    // Outlives the collector, whose destruction runs the remaining probes'
    // destructors.
    DeathLog deaths;

private:
    std::unique_ptr<EnterFrame> m_frame;
    std::unique_ptr<GC> m_gc;
};

} // namespace VHgc
