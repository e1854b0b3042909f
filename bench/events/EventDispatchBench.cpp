// bench/events/EventDispatchBench.cpp: dispatchEvent on a display object
// ten levels deep (its path built, a new Event each round, capture, target
// and bubble phases) to 1, 10 and 1,000 listeners on the target, and the
// test that finds nobody listening on that path; beside a libsigc++ signal
// emitted to as many slots, and an empty one. The "ratio" counter is our
// time over the signal's for the same rounds.
#include <sigc++/sigc++.h>

#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/player/BenchPlayer.h"
#include "gen/builtin/BuiltinBlock.h"
#include "player/display/SObject.h"
#include "player/events/EventDispatch.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/tests/EventTestObjects.h"
#include "runtime/vm/core/AtomList.h"

namespace {

using namespace tvmplus;
using player_vm_test::NodeDispatcher;

constexpr int kDepth = 10;
constexpr int32_t kSpriteClass = 511;

// A player with a chain of kDepth display objects below its top node.
struct DispatchBench {
    explicit DispatchBench(long listeners)
        : bench(true)
        , dispatch(bench.core.get())
        , held(bench.gc.get())
        , heldRoot(bench.gc.get(), &held, sizeof held)
    {
        PlayerToplevel* toplevel = bench.toplevel();
        SObject* parent = bench.player->displayTop();
        for (int i = 0; i < kDepth; ++i) {
            SObject* node = SObject::create(bench.gc.get(), nullptr);
            parent->appendChild(node);
            target = player_vm_test::newNodeDispatcher(toplevel->platformClass(kSpriteClass), node);
            node->setScriptObject(target);
            nodes.push_back(node);
            parent = node;
        }
        VTable* functions = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        type = bench.core->internStringLatin1("bench");
        for (long i = 0; i < listeners; ++i) {
            FunctionObject* listener
                = player_vm_test::newTestListener(functions, [this](EventObject*) { ++delivered; });
            held.add(listener->toAtom());
            target->addEventListener(type, listener, false, 0, false);
        }
        eventClass = toplevel->platformClass(kEventClass);
    }
    ~DispatchBench()
    {
        for (SObject* node : nodes)
            node->setScriptObject(nullptr);
    }
    bool dispatchOnce()
    {
        Atom argv[4] = { eventClass->toAtom(), type->toAtom(), kTrueAtom, kFalseAtom };
        auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(eventClass->construct(3, argv)));
        return target->dispatchEventFunction(event);
    }

    vhbench::BenchPlayer bench;
    EventDispatch dispatch;
    AtomList held;
    VHgc::GCRoot heldRoot;
    std::vector<SObject*> nodes;
    NodeDispatcher* target = nullptr;
    String* type = nullptr;
    ClassClosure* eventClass = nullptr;
    long delivered = 0;
};

void BM_DispatchEvent_TenLevels(benchmark::State& state)
{
    const long listeners = vhbench::benchSmoke() ? std::min<long>(state.range(0), 10) : state.range(0);
    DispatchBench fixture(listeners);
    sigc::signal<void> signal;
    long emitted = 0;
    for (long i = 0; i < listeners; ++i)
        signal.connect([&emitted] { ++emitted; });
    vhbench::compareWithPeer(
        state, listeners, [&] { benchmark::DoNotOptimize(fixture.dispatchOnce()); }, [&] { signal.emit(); });
    benchmark::DoNotOptimize(fixture.delivered);
    benchmark::DoNotOptimize(emitted);
}
BENCHMARK(BM_DispatchEvent_TenLevels)->Arg(1)->Arg(10)->Arg(1000);

// What an input path asks before it builds an event: nobody on the path
// listens, so nothing is allocated.
void BM_NobodyListens_TenLevels(benchmark::State& state)
{
    DispatchBench fixture(0);
    EventDispatch::EventRecord record;
    record.type = fixture.type;
    sigc::signal<void> signal;
    vhbench::compareWithPeer(
        state, 1, [&] { benchmark::DoNotOptimize(fixture.dispatch.dispatch(fixture.target, record)); },
        [&] { signal.emit(); });
}
BENCHMARK(BM_NobodyListens_TenLevels);

} // namespace
