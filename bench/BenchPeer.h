// bench/BenchPeer.h: timing a native beside its peer
// library. The native runs as the benchmark's loop; the peer then runs the
// same number of rounds outside it, and the counter "ratio" reports native
// time / peer time. Peers that allocate through malloc run in the allocator
// of bench/BenchPeerAllocator.h, the same whatever ran before them.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vhbench {

template <class Native, class Peer>
void compareWithPeer(benchmark::State& state, int64_t itemsPerRound, Native&& native, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    int64_t rounds = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        native();
        ++rounds;
    }
    const double nativeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto peerStart = Clock::now();
    for (int64_t r = 0; r < rounds; ++r)
        peer();
    const double peerSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    state.SetItemsProcessed(rounds * itemsPerRound);
    state.counters["ratio"] = peerSeconds > 0 ? nativeSeconds / peerSeconds : 0;
}

} // namespace vhbench
