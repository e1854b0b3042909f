// bench/player/HashTableBench.cpp: the player's chained HashTable beside
// std::unordered_map, with integer keys (the interval timers' ids) and
// C-string keys (the loader's kind). The base table hashes a key by its own
// value, so keys are small consecutive integers here, as the timers' are.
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

const std::vector<std::string>& names()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (long i = 0; i < 4096; ++i)
            v.push_back("_level0/clip" + std::to_string(i) + ":value");
        return v;
    }();
    return all;
}

void BM_StringHashTable_Lookup(benchmark::State& state)
{
    const long n = keyCount();
    StringHashTable table(16, 0);
    for (long i = 0; i < n; ++i)
        table.insert(const_cast<char*>(names()[size_t(i)].c_str()), pointerKey(i));
    for (auto _ : state) {
        void* value = nullptr;
        long found = 0;
        for (long i = 0; i < n; ++i)
            found += table.lookup(names()[size_t(i)].c_str(), &value);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StringHashTable_Lookup);

void BM_UnorderedMap_StringLookup(benchmark::State& state)
{
    const long n = keyCount();
    std::unordered_map<std::string, void*> table(16);
    for (long i = 0; i < n; ++i)
        table[names()[size_t(i)]] = pointerKey(i);
    for (auto _ : state) {
        long found = 0;
        for (long i = 0; i < n; ++i)
            found += table.count(names()[size_t(i)]);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_UnorderedMap_StringLookup);

} // namespace
