// bench/player/EnterFrameBench.cpp: one enter-frame broadcast to 1,000
// listeners (the listener copy, the current target, one delivery each)
// beside a libsigc++ signal emitted to 1,000 slots. Deliveries only count,
// so both measure the broadcast's own cost.
#include <sigc++/sigc++.h>

#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/player/BenchPlayer.h"
#include "player/display/DisplayListEvents.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace {

// Compares the cost of reaching many listeners through dispatchEnterFrame with that of a plain
// signal. Both sides take their size from listenerCount(), do nothing per delivery but add one to
// a counter, and report one item per listener and iteration. The player's side first builds a full
// player with its core, fills the broadcast lists with plain script objects and puts a counting
// delivery in place of real event dispatch.
long listenerCount()
{
    return vhbench::smokeOr(1000, 10);
}

class CountingDelivery final : public tvmplus::PlayerTvmCore::EventDelivery {
public:
    // Counted here alone; the other kinds of delivery are accepted and ignored.
    void dispatchEventOfType(tvmplus::ScriptObject*, tvmplus::String*, bool, bool) override { ++delivered; }
    void dispatchFullScreenEvent(tvmplus::ScriptObject*, tvmplus::String*, bool, bool) override { }
    void dispatchThrottleEvent(tvmplus::ScriptObject*, tvmplus::String*, tvmplus::String*, double) override {
    }
    void dispatchAllCompleteEvent(tvmplus::ScriptObject*, tvmplus::String*, tvmplus::ScriptObject*) override
    {
    }
    long delivered = 0;
};

void BM_EnterFrame_Broadcast(benchmark::State& state)
{
    // Declared first so that it is destroyed last: events, held and heldRoot all work on its
    // collector.
    vhbench::BenchPlayer bench(true);
    tvmplus::PlayerTvmCore* core = bench.core.get();
    DisplayListEvents events(bench.gc.get());
    CountingDelivery delivery;
    core->setEventDelivery(&delivery);
    // Goes with an argument count of 0 below, so the undefined atom is not counted as an argument.
    tvmplus::Atom none[1] = { tvmplus::kUndefinedAtom };
    tvmplus::ClassClosure* objectClass = bench.toplevel()->builtinClass(0);
    // The broadcast lists hold their listeners weakly: these hold them.
    tvmplus::AtomList held(bench.gc.get());
    VHgc::GCRoot heldRoot(bench.gc.get(), &held, sizeof held);
    for (long i = 0; i < listenerCount(); ++i) {
        const tvmplus::Atom listener = objectClass->construct(0, none);
        held.add(listener);
        events.enterFrame.add(tvmplus::atomPointer<tvmplus::ScriptObject>(listener));
    }
    tvmplus::ScriptObject* clip
        = tvmplus::atomPointer<tvmplus::ScriptObject>(objectClass->construct(0, none));
    // The clip needs the same hold as the listeners, as frameConstructed is one of the weak lists
    // too. It is not added to enterFrame, so that list keeps exactly listenerCount() entries.
    held.add(clip->toAtom());
    events.frameConstructed.add(clip);
    for (auto _ : state)
        core->dispatchEnterFrame(clip, &events);
    benchmark::DoNotOptimize(delivery.delivered);
    // delivery is destroyed before bench, so the core must let go of it before the function ends.
    core->setEventDelivery(nullptr);
    // With 1,000 listeners, 3 iterations report 3,000 items, the same reckoning as the signal's.
    state.SetItemsProcessed(int64_t(state.iterations()) * listenerCount());
}
BENCHMARK(BM_EnterFrame_Broadcast);

void BM_Sigc_Signal(benchmark::State& state)
{
    sigc::signal<void> signal;
    long delivered = 0;
    for (long i = 0; i < listenerCount(); ++i)
        signal.connect([&delivered] { ++delivered; });
    for (auto _ : state)
        signal.emit();
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(int64_t(state.iterations()) * listenerCount());
}
BENCHMARK(BM_Sigc_Signal);

} // namespace
