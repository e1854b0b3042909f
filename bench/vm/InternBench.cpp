// bench/vm/InternBench.cpp
//
// Looking names up in the core's intern tables beside std::unordered_map
// with the same keys: text already interned (the common case when a name
// is read from a pool or built at run time), integer keys, and interned
// string atoms (pointer keys) hashed through the table's own hash.
//
//   BM_InternNewNames/<count>, BM_UnorderedMapNewNames/<count>
//       interning <count> new names "property0", "property1", ... into an
//       empty table (the strings kept alive by a root, as names held by
//       loaded classes are); time per name, which should not grow with
//       the count.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSmoke.h"
#include "bench/vm/BenchCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {
namespace {

constexpr int kNames = 2000;

std::vector<std::string> makeNames()
{
    std::vector<std::string> names;
    // 7919 shares no factor with 100000, so the 2000 suffixes are all different while their order
    // is scattered: i = 1 gives "property7919", i = 13 gives 102947 % 100000, "property2947". The
    // largest product, 1999 * 7919 = 15830081, fits an int.
    for (int i = 0; i < kNames; ++i)
        names.push_back("property" + std::to_string(i * 7919 % 100000));
    return names;
}

// The first pass interns all the names, so each timed call asks for text that has been interned
// before. The index wraps by modulo, going through the names in the same order on every lap.
void BM_InternLatin1Present(benchmark::State& state)
{
    BenchCore bench;
    const std::vector<std::string> names = makeNames();
    for (const std::string& n : names)
        bench.core->internStringLatin1Len(n.c_str(), int32_t(n.size()));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& n = names[i++ % names.size()];
        benchmark::DoNotOptimize(bench.core->internStringLatin1Len(n.c_str(), int32_t(n.size())));
    }
}

// Suffixes run from 0 to count - 1, so no name repeats and every insertion in the two benchmarks
// below is of a new key.
std::vector<std::string> makeCountedNames(size_t count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i)
        names.push_back("property" + std::to_string(i));
    return names;
}

// Each round needs an empty intern table, so it builds a whole core. Only the interning loop is
// timed: the inner block opens and closes with the timer paused, which keeps the core's
// construction and teardown out of the figure.
void BM_InternNewNames(benchmark::State& state)
{
    const std::vector<std::string> names = makeCountedNames(size_t(state.range(0)));
    // Sized once, before any root covers it: the root is given the address of this storage, so the
    // vector must not grow while a root is alive.
    std::vector<String*> kept(names.size());
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchCore bench;
            // The pointers left from the previous round lead into a heap that has been destroyed.
            // They are cleared before the new root makes this storage visible to the new
            // collector.
            std::fill(kept.begin(), kept.end(), nullptr);
            // Declared after the core, so it is destroyed first, while its collector still exists.
            VHgc::GCRoot root(bench.gc.get(), kept.data(), kept.size() * sizeof(String*));
            state.ResumeTiming();
            for (size_t i = 0; i < names.size(); ++i)
                kept[i] = bench.core->internStringLatin1Len(names[i].c_str(), int32_t(names[i].size()));
            state.PauseTiming();
        }
        // The timer has to be running again when the loop asks for its next round.
        state.ResumeTiming();
    }
    // One round handles every name, so the rate is per name and comparable between counts: 3
    // rounds of 10000 names are 30000 items.
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// The map starts empty and without a reserve, so its growth and rehashing are part of the timed
// work, as are the copies it makes of the names. Its destruction falls in the paused part.
void BM_UnorderedMapNewNames(benchmark::State& state)
{
    const std::vector<std::string> names = makeCountedNames(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::unordered_map<std::string, int> map;
            state.ResumeTiming();
            for (const std::string& n : names)
                map.emplace(n, 1);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void newNameCounts(benchmark::internal::Benchmark* b)
{
    // In a smoke run the two larger counts drop to 10000 as well, so the same size is run three
    // times.
    b->Arg(10000)->Arg(vhbench::smokeOr(100000, 10000))->Arg(vhbench::smokeOr(1000000, 10000));
    b->Unit(benchmark::kMillisecond);
}

void BM_UnorderedMapStringPresent(benchmark::State& state)
{
    const std::vector<std::string> names = makeNames();
    std::unordered_map<std::string, int> map;
    for (const std::string& n : names)
        map.emplace(n, 1);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(names[i++ % names.size()]));
}

// The names are widened and interned once before timing, so the loop repeats requests for text
// already seen, this time through the UTF-16 entry.
void BM_InternUtf16Present(benchmark::State& state)
{
    BenchCore bench;
    std::vector<std::u16string> names;
    // Widens char by char, which keeps the text the same because the names are plain ASCII letters
    // and digits.
    for (const std::string& n : makeNames())
        names.emplace_back(n.begin(), n.end());
    for (const std::u16string& n : names)
        bench.core->internStringUTF16(n.data(), int32_t(n.size()));
    size_t i = 0;
    for (auto _ : state) {
        const std::u16string& n = names[i++ % names.size()];
        benchmark::DoNotOptimize(bench.core->internStringUTF16(n.data(), int32_t(n.size())));
    }
}

void BM_UnorderedMapU16StringPresent(benchmark::State& state)
{
    std::vector<std::u16string> names;
    for (const std::string& n : makeNames())
        names.emplace_back(n.begin(), n.end());
    std::unordered_map<std::u16string, int> map;
    for (const std::u16string& n : names)
        map.emplace(n, 1);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(names[i++ % names.size()]));
}

void BM_FindInternedUint(benchmark::State& state)
{
    BenchCore bench;
    // The keys are multiples of 13, from 0 to 1999 * 13 = 25987, so they are distinct but not
    // consecutive.
    for (uint32_t v = 0; v < kNames; ++v)
        bench.core->internUint(v * 13);
    uint32_t v = 0;
    for (auto _ : state) {
        String* found = nullptr;
        // The modulo comes before the multiplication, so every probe is one of the keys interned
        // above: v = 2001 asks for 13 again. This still holds after v wraps round.
        benchmark::DoNotOptimize(bench.core->findInternedUint((v++ % kNames) * 13, found));
    }
}

void BM_UnorderedMapUint(benchmark::State& state)
{
    std::unordered_map<uint32_t, int> map;
    for (uint32_t v = 0; v < kNames; ++v)
        map.emplace(v * 13, 1);
    uint32_t v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find((v++ % kNames) * 13));
}

// Interned strings as atoms: re-interning an interned atom is a flag test;
// the map keyed by atom words hashes the pointer.
void BM_InternAtomOfInternedString(benchmark::State& state)
{
    BenchCore bench;
    std::vector<Atom> atoms;
    for (const std::string& n : makeNames())
        atoms.push_back(bench.core->internStringLatin1Len(n.c_str(), int32_t(n.size()))->toAtom());
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.core->internAtomString(atoms[i++ % atoms.size()]));
}

// The core is here only to make the atoms. The timed look-ups hash and compare the atom words and
// don't read the strings' text.
void BM_UnorderedMapAtom(benchmark::State& state)
{
    BenchCore bench;
    std::vector<Atom> atoms;
    std::unordered_map<Atom, int> map;
    for (const std::string& n : makeNames()) {
        atoms.push_back(bench.core->internStringLatin1Len(n.c_str(), int32_t(n.size()))->toAtom());
        map.emplace(atoms.back(), 1);
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(atoms[i++ % atoms.size()]));
}

// The strings are made before the loop, so only hashCode is timed. The peer below hashes the same
// names with std::hash, which works from the characters on each call.
void BM_StringHash(benchmark::State& state)
{
    BenchCore bench;
    std::vector<String*> strings;
    for (const std::string& n : makeNames())
        strings.push_back(bench.core->internStringLatin1Len(n.c_str(), int32_t(n.size())));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(strings[i++ % strings.size()]->hashCode());
}

void BM_StdHashString(benchmark::State& state)
{
    const std::vector<std::string> names = makeNames();
    std::hash<std::string> hash;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(names[i++ % names.size()]));
}

// Only the new-name pair takes a count. The others work on the fixed set of kNames keys, and each
// is registered next to its peer so that their results are listed together.
BENCHMARK(BM_InternNewNames)->Apply(newNameCounts);
BENCHMARK(BM_UnorderedMapNewNames)->Apply(newNameCounts);
BENCHMARK(BM_InternLatin1Present);
BENCHMARK(BM_UnorderedMapStringPresent);
BENCHMARK(BM_InternUtf16Present);
BENCHMARK(BM_UnorderedMapU16StringPresent);
BENCHMARK(BM_FindInternedUint);
BENCHMARK(BM_UnorderedMapUint);
BENCHMARK(BM_InternAtomOfInternedString);
BENCHMARK(BM_UnorderedMapAtom);
BENCHMARK(BM_StringHash);
BENCHMARK(BM_StdHashString);

} // namespace
} // namespace tvmplus
