// bench/vm/AtomHashtableBench.cpp
//
// The atom hash table beside std::unordered_map<Atom, Atom> on look-up-heavy
// work, the way dynamic properties are used: interned string keys present
// and absent, integer keys, and an insert-then-read mix. Each pair of
// benchmarks uses the same keys in the same order.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {
namespace {

// Interned keys under a root. The intern table holds its strings weakly and
// the vector's storage is outside the collected heap, so without the root a
// collection during a benchmark (BuildAndRead allocates) frees keys still
// in use. It is a stack-memory root, as the interpreter's frames are, so
// the zero-count reaps see it too: a key whose table was destroyed has a
// count of zero again. The root covers the vector's storage, sized once and filled with
// empty atoms before the first key is made.
struct RootedKeys {
    RootedKeys(TvmCore* core, int count, const char* stem)
        : keys(size_t(count), Atom(0))
        , root(core->gc(), keys.data(), keys.size() * sizeof(Atom))
    {
        for (int i = 0; i < count; ++i) {
            const std::string text = stem + std::to_string(i);
            keys[size_t(i)] = core->internStringLatin1Len(text.c_str(), int32_t(text.size()))->toAtom();
        }
    }
    std::vector<Atom> keys;
    VHgc::GCStackMemoryRoot root;
};

std::vector<Atom> intKeys(int count)
{
    std::vector<Atom> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(intToAtom(i * 3));
    return keys;
}

// A table filled with keys, destroyed before the collector goes.
struct FilledTable {
    FilledTable(BenchCore& bench, const std::vector<Atom>& keys)
    {
        table.init(bench.gc.get(), 2);
        for (size_t i = 0; i < keys.size(); ++i)
            table.add(keys[i], intToAtom(int32_t(i)), nullptr);
    }
    ~FilledTable() { table.destroy(); }
    AtomHashtable table;
};

std::unordered_map<Atom, Atom> filledMap(const std::vector<Atom>& keys)
{
    std::unordered_map<Atom, Atom> map;
    for (size_t i = 0; i < keys.size(); ++i)
        map.emplace(keys[i], intToAtom(int32_t(i)));
    return map;
}

void BM_AtomHashtableGetString(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    FilledTable t(bench, keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.table.get(keys[i++ % keys.size()]));
}

void BM_UnorderedMapGetString(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    const std::unordered_map<Atom, Atom> map = filledMap(keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
}

void BM_AtomHashtableGetAbsent(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    const RootedKeys rootedMissing(bench.core.get(), int(state.range(0)), "other");
    const std::vector<Atom>& missing = rootedMissing.keys;
    FilledTable t(bench, keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.table.get(missing[i++ % missing.size()]));
}

void BM_UnorderedMapGetAbsent(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    const RootedKeys rootedMissing(bench.core.get(), int(state.range(0)), "other");
    const std::vector<Atom>& missing = rootedMissing.keys;
    const std::unordered_map<Atom, Atom> map = filledMap(keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(missing[i++ % missing.size()]));
}

void BM_AtomHashtableGetInt(benchmark::State& state)
{
    BenchCore bench;
    const std::vector<Atom> keys = intKeys(int(state.range(0)));
    FilledTable t(bench, keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.table.get(keys[i++ % keys.size()]));
}

void BM_UnorderedMapGetInt(benchmark::State& state)
{
    const std::vector<Atom> keys = intKeys(int(state.range(0)));
    const std::unordered_map<Atom, Atom> map = filledMap(keys);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
}

// Build a table of n keys, then read every key four times.
void BM_AtomHashtableBuildAndRead(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    for (auto _ : state) {
        FilledTable t(bench, keys);
        for (int pass = 0; pass < 4; ++pass)
            for (Atom k : keys)
                benchmark::DoNotOptimize(t.table.get(k));
    }
}

void BM_UnorderedMapBuildAndRead(benchmark::State& state)
{
    BenchCore bench;
    const RootedKeys rooted(bench.core.get(), int(state.range(0)), "prop");
    const std::vector<Atom>& keys = rooted.keys;
    for (auto _ : state) {
        const std::unordered_map<Atom, Atom> map = filledMap(keys);
        for (int pass = 0; pass < 4; ++pass)
            for (Atom k : keys)
                benchmark::DoNotOptimize(map.find(k));
    }
}

BENCHMARK(BM_AtomHashtableGetString)->Arg(8)->Arg(1000);
BENCHMARK(BM_UnorderedMapGetString)->Arg(8)->Arg(1000);
BENCHMARK(BM_AtomHashtableGetAbsent)->Arg(8)->Arg(1000);
BENCHMARK(BM_UnorderedMapGetAbsent)->Arg(8)->Arg(1000);
BENCHMARK(BM_AtomHashtableGetInt)->Arg(1000);
BENCHMARK(BM_UnorderedMapGetInt)->Arg(1000);
BENCHMARK(BM_AtomHashtableBuildAndRead)->Arg(8)->Arg(100);
BENCHMARK(BM_UnorderedMapBuildAndRead)->Arg(8)->Arg(100);

} // namespace
} // namespace tvmplus
