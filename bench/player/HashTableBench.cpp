// bench/player/HashTableBench.cpp: the player's chained HashTable beside
// std::unordered_map, with integer keys (the interval timers' ids) and
// C-string keys (the bound text fields' variable paths). The base table
// hashes a key by its own value, so keys are small consecutive integers here,
// as the timers' are.
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/core/HashTable.h"
#include "player/core/StringHashTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

long keyCount()
{
    return vhbench::smokeOr(4096, 64);
}

void* pointerKey(long i)
{
    return reinterpret_cast<void*>(uintptr_t(i) + 1);
}

void BM_HashTable_IntegerInsertLookup(benchmark::State& state)
{
    const long n = keyCount();
    for (auto _ : state) {
        HashTable table(16);
        for (long i = 0; i < n; ++i)
            table.insert(pointerKey(i), pointerKey(i + 1));
        void* value = nullptr;
        long found = 0;
        for (long i = 0; i < n; ++i)
            found += table.lookup(pointerKey(i), &value);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_HashTable_IntegerInsertLookup);

void BM_UnorderedMap_IntegerInsertLookup(benchmark::State& state)
{
    const long n = keyCount();
    for (auto _ : state) {
        std::unordered_map<void*, void*> table(16);
        for (long i = 0; i < n; ++i)
            table[pointerKey(i)] = pointerKey(i + 1);
        long found = 0;
        for (long i = 0; i < n; ++i)
            found += table.count(pointerKey(i));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UnorderedMap_IntegerInsertLookup);

// Variable paths as the bound text fields use them. The first keyCount() are
// stored; the lookups ask for copies of those (never the stored pointers, so
// no compare is ever of a key with itself) and for as many absent names of the
// same shape, interleaved. Both tables hash every byte of every key and
// compare the bytes of each candidate; the peer's keys know their length.
std::string pathName(long i)
{
    return "_level0/clip" + std::to_string(i) + ":value";
}

const std::vector<std::string>& storedNames()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (long i = 0; i < keyCount(); ++i)
            v.push_back(pathName(i));
        return v;
    }();
    return all;
}

const std::vector<std::string>& askedNames()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (long i = 0; i < keyCount(); ++i) {
            v.push_back(pathName(i));
            v.push_back(pathName(i + keyCount()));
        }
        return v;
    }();
    return all;
}

// Taking turns with the peer (bench/BenchPeer.h): the "ratio" counter is
// ours over std::unordered_map on the same lookups.
void BM_StringHashTable_Lookup(benchmark::State& state)
{
    StringHashTable table(16, 0);
    std::unordered_map<std::string, void*> peer(16);
    long i = 0;
    for (const std::string& name : storedNames()) {
        table.insert(const_cast<char*>(name.c_str()), pointerKey(i));
        peer[name] = pointerKey(i++);
    }
    const auto ours = [&] {
        void* value = nullptr;
        long found = 0;
        for (const std::string& name : askedNames())
            found += table.lookup(name.c_str(), &value);
        benchmark::DoNotOptimize(found);
    };
    const auto theirs = [&] {
        long found = 0;
        for (const std::string& name : askedNames())
            found += long(peer.count(name));
        benchmark::DoNotOptimize(found);
    };
    vhbench::compareWithPeer(state, int64_t(askedNames().size()), ours, theirs);
}
BENCHMARK(BM_StringHashTable_Lookup);

void BM_UnorderedMap_StringLookup(benchmark::State& state)
{
    std::unordered_map<std::string, void*> table(16);
    long i = 0;
    for (const std::string& name : storedNames())
        table[name] = pointerKey(i++);
    for (auto _ : state) {
        long found = 0;
        for (const std::string& name : askedNames())
            found += long(table.count(name));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UnorderedMap_StringLookup);

} // namespace
