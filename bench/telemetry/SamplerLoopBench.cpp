// bench/telemetry/SamplerLoopBench.cpp
//
// The telemetry sampler's cost on a call-heavy loop, beside the gperftools
// CPU profiler's on the same loop. The loop stands for script code as the
// VM runs it: each call pushes its method on the call stack and is a safe
// point that takes the sample the ticker asked for, as the VM's call-stack
// entries do. Each iteration runs it three ways:
//
//   off        no sampler
//   sampling   the sampler started on a stream: its ticker thread asks for
//              a sample every millisecond, samples are flushed in batches
//   profiler   no sampler, the CPU profiler running
//
// and reports each way's time over "off", "sampling_vs_profiler" (the loop's
// time under the sampler over its time under the profiler), and
// "vs_profiler": the sampler's overhead (sampling - off) over the
// profiler's (profiler - off), which is noisy while both are a few percent.
#include <benchmark/benchmark.h>

#include <gperftools/profiler.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchSmoke.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TelemetrySampler.h"

namespace {

using Clock = std::chrono::steady_clock;

class SampledLoopTransport final : public SocketTransport {
public:
    SampledLoopTransport()
        : SocketTransport("", 0)
    {
    }
    bool connect() override { return true; }
    void disconnect() override { }
    void send(const uint8_t*, uint32_t length) override { bytes += length; }
    void flush() override { }
    void tick() override { }
    uint64_t bytes = 0;
};

// The loop's call stack and its sample-pending flag.
class LoopCore final : public telemetry::SamplerCore {
public:
    void requestSample() override { pending.store(true, std::memory_order_relaxed); }
    void clearSampleRequest() override { pending.store(false, std::memory_order_relaxed); }
    bool hasNoScriptFrames() override { return stack.empty(); }
    int32_t callStackMethods(const void** methods, int32_t max) override
    {
        const int32_t n = int32_t(stack.size());
        for (int32_t i = 0; i < n && i < max; ++i)
            methods[i] = stack[size_t(n - 1 - i)];
        return n > max ? max + 1 : n;
    }
    std::string methodName(const void* method) override { return static_cast<const char*>(method); }

    std::vector<const void*> stack;
    std::atomic<bool> pending { false };
    telemetry::TelemetrySampler* sampler = nullptr;
};

const char kFib[] = "Bench/fib";

long fib(LoopCore& core, int n)
{
    core.stack.push_back(kFib);
    if (core.pending.load(std::memory_order_relaxed)) [[unlikely]]
        if (core.sampler)
            core.sampler->sample();
    const long r = n < 2 ? n : fib(core, n - 1) + fib(core, n - 2);
    core.stack.pop_back();
    return r;
}

double secondsOf(LoopCore& core, int n, long& sum)
{
    const auto start = Clock::now();
    sum += fib(core, n);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ScriptLoopSamplerVsCpuProfiler(benchmark::State& state)
{
    const int n = int(vhbench::smokeOr(30, 18));
    SampledLoopTransport transport;
    Telemetry stream(transport);
    stream.open();
    LoopCore core;
    const std::string profile = "/tmp/vh_tlm_sampler_bench." + std::to_string(getpid()) + ".prof";
    double off = 0;
    double sampling = 0;
    double profiler = 0;
    long sum = 0;
    for (auto _ : state) {
        off += secondsOf(core, n, sum);
        {
            telemetry::TelemetrySampler sampler(core);
            core.sampler = &sampler;
            sampler.start(&stream);
            // The samples taken are written out too: the sampler would flush
            // them within the second.
            const auto start = Clock::now();
            sum += fib(core, n);
            sampler.flush();
            sampling += std::chrono::duration<double>(Clock::now() - start).count();
            sampler.stop();
            core.sampler = nullptr;
        }
        ProfilerStart(profile.c_str());
        profiler += secondsOf(core, n, sum);
        ProfilerStop();
    }
    std::remove(profile.c_str());
    // What the sampler wrote reaches the transport when the stream flushes.
    stream.flush();
    benchmark::DoNotOptimize(sum);
    if (off <= 0)
        return;
    state.counters["sampling"] = sampling / off;
    state.counters["profiler"] = profiler / off;
    state.counters["sampling_vs_profiler"] = profiler > 0 ? sampling / profiler : 0;
    state.counters["vs_profiler"] = profiler > off ? (sampling - off) / (profiler - off) : 0;
    state.counters["sent_bytes"] = double(transport.bytes);
}
BENCHMARK(BM_ScriptLoopSamplerVsCpuProfiler)->Unit(benchmark::kMillisecond);

} // namespace
