// bench/BenchPeer.h: timing a native beside its peer library. The native
// runs as the benchmark's loop; the peer takes turns with it, in stretches
// of about 10 ms: after each stretch of native rounds the loop pauses and
// the peer runs as many rounds. A change of machine load or clock speed
// during the run then falls on both sides alike, which one run of each
// after the other cannot promise. The counter "ratio" reports native time /
// peer time over the same number of rounds. Peers that allocate through
// malloc run in the allocator of bench/BenchPeerAllocator.h, the same
// whatever ran before them.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vhbench {

template <class Native, class Peer>
void compareWithPeer(benchmark::State& state, int64_t itemsPerRound, Native&& native, Peer&& peer)
{
    using Clock = std::chrono::steady_clock;
    constexpr Clock::duration kStretch = std::chrono::milliseconds(10);
    // Short rounds read the clock only every so many rounds, so that the
    // reading costs nothing next to the native's work.
    constexpr int64_t kReadsPerStretch = 16;

    Clock::duration nativeTime {};
    Clock::duration peerTime {};
    int64_t rounds = 0;
    int64_t owed = 0; // peer rounds not run yet
    int64_t stride = 1;
    auto runPeer = [&] {
        const auto start = Clock::now();
        for (; owed > 0; --owed)
            peer();
        peerTime += Clock::now() - start;
    };

    auto stretchStart = Clock::now();
    for (auto _ : state) {
        native();
        ++rounds;
        if (++owed % stride)
            continue;
        const auto now = Clock::now();
        if (now - stretchStart < kStretch)
            continue;
        nativeTime += now - stretchStart;
        if (stride == 1 && owed > kReadsPerStretch)
            stride = owed / kReadsPerStretch;
        state.PauseTiming();
        runPeer();
        state.ResumeTiming();
        stretchStart = Clock::now();
    }
    nativeTime += Clock::now() - stretchStart;
    runPeer();

    const double nativeSeconds = std::chrono::duration<double>(nativeTime).count();
    const double peerSeconds = std::chrono::duration<double>(peerTime).count();
    state.SetItemsProcessed(rounds * itemsPerRound);
    state.counters["ratio"] = peerSeconds > 0 ? nativeSeconds / peerSeconds : 0;
}

} // namespace vhbench
