// bench/gc/WriteBarrierBench.cpp: what a barriered store costs beside a
// plain one, with marking off and on.
//
//   BM_Store/<form>/<marking>
//       64 pointer stores into one collected container per iteration.
//       form: 0 plain store, 1 writeBarrier (known container),
//       2 writeBarrierUnknownContainer (field only), 3 writeBarrierRC
//       (counting: each store releases one object and retains another).
//       marking: 0 off; 1 on, the container already queued, which is the
//       steady state of a container stored into repeatedly while marking
//       runs (the first store queues it; the others find it queued).
//
// Run from the release build: scripts/bench.sh gc --benchmark_filter=BM_Store
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFields = 64;
constexpr uint32_t kCountedFlags
    = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocCounted;

struct Container : VHgc::GCObject {
    void* fields[kFields] = {};
};

struct Counted : VHgc::RCObject { };

enum Form : int { kPlain, kKnownContainer, kFieldOnly, kCounting };

class BarrierBench {
public:
    explicit BarrierBench(bool marking)
    {
        if (!VHgc::GCHeap::instance()) {
            VHgc::GCHeapSettings settings;
            settings.hardLimit = ~size_t(0);
            settings.softLimit = 0;
            VHgc::GCHeap::create(settings);
            m_ownsHeap = true;
        }
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::Incremental;
        m_gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        m_root = std::make_unique<VHgc::GCRoot>(m_gc.get(), m_slots, sizeof(m_slots));
        m_slots[0] = container = new (m_gc.get(), VHgc::AllocHasPointers) Container;
        // Two counted objects per field, each counted once as if held
        // elsewhere, so alternating stores never bring a count to zero (no
        // zero-count-table traffic in the loop).
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < kFields; ++i) {
                values[k][i] = new (m_gc.get(), kCountedFlags) Counted;
                values[k][i]->incrementRef();
                m_slots[1 + k * kFields + i] = values[k][i];
            }
        }
        if (marking) {
            m_gc->startIncrementalMark();
            m_gc->drainMarkStack();
            VHgc::GC::markByte(container) = uint8_t((VHgc::GC::markByte(container) & ~3) | VHgc::kMarkQueued);
        }
    }
    ~BarrierBench()
    {
        if (m_gc->isMarking())
            m_gc->abandonMarking();
        m_root.reset();
        m_gc.reset();
        if (m_ownsHeap)
            VHgc::GCHeap::destroy();
    }

    VHgc::GC* gc() { return m_gc.get(); }

    Container* container = nullptr;
    Counted* values[2][kFields] = {};

private:
    bool m_ownsHeap = false;
    std::unique_ptr<VHgc::GC> m_gc;
    void* m_slots[1 + 2 * kFields] = {};
    std::unique_ptr<VHgc::GCRoot> m_root;
};

void BM_Store(benchmark::State& state)
{
    const auto form = Form(state.range(0));
    BarrierBench bench(state.range(1) != 0);
    VHgc::GC* gc = bench.gc();
    Container* container = bench.container;
    int which = 0;
    for (auto _ : state) {
        Counted* const* values = bench.values[which];
        which ^= 1;
        switch (form) {
        case kPlain:
            for (int i = 0; i < kFields; ++i)
                container->fields[i] = values[i];
            break;
        case kKnownContainer:
            for (int i = 0; i < kFields; ++i)
                gc->writeBarrier(container, &container->fields[i], static_cast<void*>(values[i]));
            break;
        case kFieldOnly:
            for (int i = 0; i < kFields; ++i)
                VHgc::GC::writeBarrierUnknownContainer(&container->fields[i], static_cast<void*>(values[i]));
            break;
        case kCounting:
            for (int i = 0; i < kFields; ++i)
                gc->writeBarrierRC(container, reinterpret_cast<Counted**>(&container->fields[i]), values[i]);
            break;
        }
        benchmark::DoNotOptimize(container);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFields);
    // The counting form's stores are references: undo them before teardown.
    if (form == kCounting)
        for (int i = 0; i < kFields; ++i)
            VHgc::RCObject::releaseField(reinterpret_cast<Counted**>(&container->fields[i]));
}

BENCHMARK(BM_Store)
    ->ArgNames({ "form", "marking" })
    ->ArgsProduct({ { kPlain, kKnownContainer, kFieldOnly, kCounting }, { 0, 1 } });

} // namespace
