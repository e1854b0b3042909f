// bench/platform/Utf8DecodeBench.cpp
//
// UTF-8 to UTF-16 as the host layer decodes paths and texts (utf8ToUtf16,
// every malformed sequence replaced by U+FFFD) beside ICU's u_strFromUTF8
// (u_strFromUTF8WithSub with U+FFFD for the malformed text) on 64 KB of
// ASCII, of mixed Latin, Japanese and emoji text, and of text with a
// broken sequence every 64 bytes. Read the ratio of each pair.
#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "platform/ios/TextConversions.h"

#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace {

std::string sample(int kind)
{
    const long size = vhbench::smokeOr(65536, 1024);
    static const char* const pieces[]
        = { "plain ascii text, ", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 ",
              "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\xC0" };
    std::string text;
    while (long(text.size()) < size)
        text += pieces[kind];
    return text;
}

void BM_HostUtf8ToUtf16(benchmark::State& state)
{
    const std::string text = sample(int(state.range(0)));
    std::vector<char16_t> out(text.size() + 1);
    for (auto _ : state) {
        const uint32_t units
            = utf8ToUtf16(text.data(), uint32_t(text.size()), out.data(), uint32_t(out.size()));
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_IcuUtf8ToUtf16(benchmark::State& state)
{
    const std::string text = sample(int(state.range(0)));
    std::vector<UChar> out(text.size() + 1);
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t units = 0;
        u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &units, text.data(), int32_t(text.size()),
            0xFFFD, nullptr, &status);
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// 0: ASCII, 1: mixed scripts, 2: malformed.
BENCHMARK(BM_HostUtf8ToUtf16)->DenseRange(0, 2);
BENCHMARK(BM_IcuUtf8ToUtf16)->DenseRange(0, 2);

} // namespace
