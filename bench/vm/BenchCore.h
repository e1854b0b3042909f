// bench/vm/BenchCore.h: a process heap, a collector and a host core for
// benchmarks.
#pragma once

#include <memory>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Minimal concrete core: the interrupt and stack overflow hooks return without throwing, so
// control goes back to whatever called them.
class BenchHostCore : public TvmCore {
public:
    explicit BenchHostCore(VHgc::GC* gc)
        : TvmCore(gc, 0)
    {
    }
    int32_t getDefaultApiVersion() override { return 0; }
    void interrupt(MethodEnv*, int32_t) override { }
    void stackOverflow(MethodEnv*) override { }
};

struct BenchCore {
    BenchCore()
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        core = std::make_unique<BenchHostCore>(gc.get());
    }
    // Teardown reverses construction, and the resets are explicit because members are otherwise
    // destroyed after this body. Without them the core, collector and frame would be torn down
    // once the heap under them had gone.
    ~BenchCore()
    {
        core.reset();
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
    }
    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<BenchHostCore> core;
};

} // namespace tvmplus
