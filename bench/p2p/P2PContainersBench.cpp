// bench/p2p/P2PContainersBench.cpp
//
// The peer-to-peer library's containers beside the C++ library's ordered
// ones doing the same job:
//  - P2PIntegerDictionary set of random 64-bit keys (each entry holding a
//    counted value, as flows by identifier do) beside std::map's
//    insert-or-assign of the same keys;
//  - P2PRangeSet adding ranges, in two orders: mostly ascending with gaps
//    (sequence numbers arriving as acknowledgements see them) and random,
//    beside a std::set of disjoint intervals merged the same way.
// Read "ratio" (library time / peer time). The skip list's levels come from
// the generator each set embeds.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "net/p2p/base/P2PIntegerDictionary.h"
#include "net/p2p/base/P2PRangeSet.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using p2p::P2PIntegerDictionary;
using p2p::P2PObject;
using p2p::P2PRangeSet;

std::vector<uint64_t> randomKeys(size_t count)
{
    std::mt19937_64 random(11);
    std::vector<uint64_t> keys(count);
    for (uint64_t& key : keys)
        key = random();
    return keys;
}

void BM_IntegerDictionarySet(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    const std::vector<uint64_t> keys = randomKeys(size_t(vhbench::smokeOr(state.range(0), 100)));
    P2PObject* value = new P2PObject;
    int64_t checksum = 0;
    vhbench::compareWithPeer(
        state, int64_t(keys.size()),
        [&] {
            P2PIntegerDictionary dictionary;
            for (uint64_t key : keys)
                dictionary.set(value, key);
            checksum += dictionary.count();
        },
        [&] {
            std::map<uint64_t, P2PObject*> map;
            for (uint64_t key : keys)
                map.insert_or_assign(key, value);
            checksum += int64_t(map.size());
        });
    benchmark::DoNotOptimize(checksum);
    p2p::p2pRelease(value);
}
BENCHMARK(BM_IntegerDictionarySet)->Arg(100000)->Unit(benchmark::kMillisecond);

// Disjoint, non-adjacent closed intervals ordered by their low end, merged
// on insertion as the range set merges them.
class IntervalSet {
public:
    void add(uint64_t low, uint64_t high)
    {
        auto at = m_ranges.upper_bound({ low, UINT64_MAX });
        if (at != m_ranges.begin()) {
            auto before = std::prev(at);
            if (before->second == UINT64_MAX || before->second + 1 >= low) {
                low = before->first;
                high = std::max(high, before->second);
                at = m_ranges.erase(before);
            }
        }
        while (at != m_ranges.end() && (high == UINT64_MAX || at->first <= high + 1)) {
            high = std::max(high, at->second);
            at = m_ranges.erase(at);
        }
        m_ranges.emplace_hint(at, low, high);
    }
    size_t size() const { return m_ranges.size(); }

private:
    std::set<std::pair<uint64_t, uint64_t>> m_ranges;
};

std::vector<std::pair<uint64_t, uint64_t>> ranges(size_t count, bool ascending)
{
    std::mt19937_64 random(5);
    std::vector<std::pair<uint64_t, uint64_t>> out(count);
    uint64_t next = 0;
    for (auto& [low, high] : out) {
        if (ascending) {
            // Mostly the next values; now and then a gap, or a late arrival
            // a little below the top.
            const uint64_t roll = random() % 16;
            low = roll == 0 ? next - std::min<uint64_t>(next, random() % 64)
                            : next + (roll == 1 ? 1 + random() % 8 : 0);
            high = low + random() % 4;
            next = std::max(next, high + 1);
        } else {
            low = random() % (count * 64);
            high = low + random() % 16;
        }
    }
    return out;
}

void BM_RangeSetAdd(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    const bool ascending = state.range(1) != 0;
    const auto added = ranges(size_t(vhbench::smokeOr(state.range(0), 50)), ascending);
    int64_t checksum = 0;
    vhbench::compareWithPeer(
        state, int64_t(added.size()),
        [&] {
            P2PRangeSet set;
            for (const auto& [low, high] : added)
                set.addRange(low, high);
            checksum += set.rangeCount();
        },
        [&] {
            IntervalSet set;
            for (const auto& [low, high] : added)
                set.add(low, high);
            checksum += int64_t(set.size());
        });
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_RangeSetAdd)
    ->ArgNames({ "ranges", "ascending" })
    ->Args({ 10000, 1 })
    ->Args({ 2000, 0 })
    ->Unit(benchmark::kMicrosecond);

} // namespace
