// bench/net/URLProviderBench.cpp: the URL stream provider's two roads beside
// the plain ways of doing the same job, and the player's idle network step.
//   - 10 MB over HTTP from a server on 127.0.0.1 through the provider (a
//     libcurl transfer on its thread, its data as messages delivered to a
//     stream) beside a bare libcurl transfer into a buffer; the ratio should
//     stay at or below 1.2.
//   - a 10 MB local file through the provider's reader thread beside a
//     read() loop of 64 KiB blocks; the provider should keep at least 0.8 of
//     the loop's speed.
//   - one idle network step of a player: a message pass with nothing queued
//     and the question whether any transfer is under way (under 2 us).
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "net/access/url/tests/ProviderHarness.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

size_t payloadSize()
{
    return size_t(vhbench::smokeOr(10L << 20, 256L << 10));
}

const std::string& payload()
{
    static const std::string bytes = [] {
        std::string made(payloadSize(), '\0');
        uint32_t noise = 7;
        for (char& c : made) {
            noise = noise * 1103515245u + 12345u;
            c = char(noise >> 24);
        }
        return made;
    }();
    return bytes;
}

LoopbackHttpServer& server()
{
    static LoopbackHttpServer* made = new LoopbackHttpServer(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", payload()); });
    return *made;
}

void BM_HttpThroughProvider(benchmark::State& state)
{
    const std::string url = server().url("/payload");
    for (auto _ : state) {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(url);
        if (!provider.start() || !harness.pumpUntilEnded(60000)
            || harness.stream.data.size() != payload().size())
            state.SkipWithError("the transfer did not complete");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload().size()));
}
BENCHMARK(BM_HttpThroughProvider)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t appendTo(char* bytes, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(bytes, size * count);
    return size * count;
}

void BM_HttpBareCurl(benchmark::State& state)
{
    const std::string url = server().url("/payload");
    for (auto _ : state) {
        std::string data;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendTo);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &data);
        if (curl_easy_perform(easy) != CURLE_OK || data.size() != payload().size())
            state.SkipWithError("the transfer did not complete");
        curl_easy_cleanup(easy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload().size()));
}
BENCHMARK(BM_HttpBareCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& payloadFile()
{
    static const std::string path = [] {
        const std::string made = "/tmp/vh-bench-net-" + std::to_string(::getpid()) + ".bin";
        std::ofstream(made, std::ios::binary) << payload();
        std::atexit([] { std::remove(payloadFile().c_str()); });
        return made;
    }();
    return path;
}

void BM_FileThroughProvider(benchmark::State& state)
{
    const std::string url = "file://" + payloadFile();
    for (auto _ : state) {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make(url);
        if (!provider.start() || !harness.pumpUntilEnded(60000)
            || harness.stream.data.size() != payload().size())
            state.SkipWithError("the read did not complete");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload().size()));
}
BENCHMARK(BM_FileThroughProvider)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileReadLoop(benchmark::State& state)
{
    const std::string& path = payloadFile();
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        // The provider's stream keeps what it reads: so does the loop.
        std::string data;
        const int file = ::open(path.c_str(), O_RDONLY);
        ssize_t count;
        while ((count = ::read(file, block.data(), block.size())) > 0)
            data.append(block.data(), size_t(count));
        ::close(file);
        if (data.size() != payload().size())
            state.SkipWithError("the read did not complete");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload().size()));
}
BENCHMARK(BM_FileReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleNetworkStep(benchmark::State& state)
{
    vhbench::ScopedBenchHeap heap;
    VHgc::EnterFrame frame;
    VHgc::GCInitialSettings settings;
    settings.mode = VHgc::GCMode::NonIncremental;
    auto gc = std::make_unique<VHgc::GC>(heap.heap(), settings);
    auto enter = std::make_unique<VHgc::GCEnterScope>(gc.get());
    auto player = std::make_unique<CorePlayer>(gc.get());
    for (auto _ : state) {
        player->processMessageQueue(10);
        benchmark::DoNotOptimize(player->hasNetworkWork());
    }
    player.reset();
    enter.reset();
    gc.reset();
}
BENCHMARK(BM_IdleNetworkStep);

} // namespace
