// bench/legacy/MemberLookupBench.cpp: member lookup in legacy objects of 4,
// 16 and 1000 members beside GLib's GHashTable with the same keys.
//
// Both sides look names up by interned pointer: the legacy object through
// findMemberExact (the last-found record, then the member index or a scan),
// the peer through a GHashTable keyed by the same string pointers
// (g_direct_hash). Each iteration looks up every member once, in an order
// that defeats the last-found short cut.
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A heap, a collector and a player for one benchmark run.
struct LegacyBenchWorld {
    vhbench::ScopedBenchHeap heap;
    VHgc::EnterFrame frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<VHgc::GCEnterScope> enter;
    std::unique_ptr<CorePlayer> player;

    LegacyBenchWorld()
    {
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(heap.heap(), settings);
        enter = std::make_unique<VHgc::GCEnterScope>(gc.get());
        player = std::make_unique<CorePlayer>(gc.get());
    }
    ~LegacyBenchWorld()
    {
        player.reset();
        enter.reset();
        gc.reset();
    }
};

std::vector<ScriptAtom> memberNames(CorePlayer* player, int count)
{
    std::vector<ScriptAtom> names;
    for (int i = 0; i < count; ++i)
        names.push_back(player->internString(("member" + std::to_string(i)).c_str()));
    // Every other name from each end: consecutive lookups never repeat.
    std::vector<ScriptAtom> order;
    for (int i = 0, j = count - 1; i <= j; ++i, --j) {
        order.push_back(names[size_t(i)]);
        if (i != j)
            order.push_back(names[size_t(j)]);
    }
    return order;
}

void BM_LegacyObjectLookup(benchmark::State& state)
{
    LegacyBenchWorld world;
    const int count = int(state.range(0));
    const std::vector<ScriptAtom> names = memberNames(world.player.get(), count);
    LegacyScriptObject* object = world.player->newLegacyObject(0);
    for (int i = 0; i < count; ++i)
        object->setMember(names[size_t(i)], ScriptAtom::integer(i), 0);
    for (auto _ : state) {
        for (ScriptAtom name : names)
            benchmark::DoNotOptimize(object->findMemberExact(name));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_GHashTableLookup(benchmark::State& state)
{
    LegacyBenchWorld world;
    const int count = int(state.range(0));
    const std::vector<ScriptAtom> names = memberNames(world.player.get(), count);
    GHashTable* table = g_hash_table_new(g_direct_hash, g_direct_equal);
    for (int i = 0; i < count; ++i)
        g_hash_table_insert(table, names[size_t(i)].getPointer(), GINT_TO_POINTER(i + 1));
    for (auto _ : state) {
        for (ScriptAtom name : names)
            benchmark::DoNotOptimize(g_hash_table_lookup(table, name.getPointer()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    g_hash_table_destroy(table);
}

BENCHMARK(BM_LegacyObjectLookup)->Arg(4)->Arg(16)->Arg(1000);
BENCHMARK(BM_GHashTableLookup)->Arg(4)->Arg(16)->Arg(1000);

} // namespace
