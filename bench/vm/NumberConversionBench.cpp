// bench/vm/NumberConversionBench.cpp
//
// Number to text and text to number, fast and exact paths, against the
// standard library's shortest conversions (std::to_chars, std::from_chars),
// on three sets of doubles:
//   /0 random bit patterns (every exponent, 15-17 digits)
//   /1 short decimals like 1234.5
//   /2 integers below 2^31 (ToString's integer path)
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/NumberParse.h"

namespace tvmplus {
namespace {

constexpr uint32_t kCompatibility = 0x3FFFFF;
constexpr size_t kSetSize = 4096;

std::vector<double> makeDoubles(int64_t set)
{
    std::mt19937_64 random(42 + uint64_t(set));
    std::vector<double> result;
    while (result.size() < kSetSize) {
        const uint64_t bits = random();
        double x = std::bit_cast<double>(bits);
        if (set == 1)
            x = double(bits % 1000000) / 10.0;
        else if (set == 2)
            x = double(bits % 2147483647);
        if (std::isfinite(x))
            result.push_back(x);
    }
    return result;
}

const std::vector<double>& doubles(int64_t set)
{
    static const std::vector<double> sets[3] = { makeDoubles(0), makeDoubles(1), makeDoubles(2) };
    return sets[set];
}

const std::vector<std::string>& texts(int64_t set)
{
    static std::vector<std::string> sets[3];
    if (sets[set].empty()) {
        for (double x : doubles(set)) {
            char buffer[64];
            const auto end = std::to_chars(buffer, buffer + sizeof(buffer), x);
            sets[set].emplace_back(buffer, end.ptr);
        }
    }
    return sets[set];
}

// One of our conversions to text a turn, through the set in order.
template <bool (*Convert)(DtostrMode, int32_t, double, uint32_t, NumberText&)>
void numberToTextTurns(
    benchmark::State& state, const std::vector<double>& values, DtostrMode mode, int32_t precision)
{
    NumberText text;
    size_t i = 0;
    for (auto _ : state) {
        Convert(mode, precision, values[i++ % kSetSize], kCompatibility, text);
        benchmark::DoNotOptimize(text.length);
    }
}

// std::to_chars in a given form and precision, a value a turn.
void toCharsTurns(
    benchmark::State& state, const std::vector<double>& values, std::chars_format format, int precision)
{
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const auto end
            = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % kSetSize], format, precision);
        benchmark::DoNotOptimize(end.ptr);
    }
}

// One of our conversions to a number a turn, through the set's texts.
template <bool (*Parse)(std::string_view, double&, bool, uint32_t)>
void parseDecimalTurns(benchmark::State& state, const std::vector<std::string>& values)
{
    size_t i = 0;
    for (auto _ : state) {
        double out = 0;
        Parse(std::string_view(values[i++ % kSetSize]), out, true, kCompatibility);
        benchmark::DoNotOptimize(out);
    }
}

void BM_NumberToText(benchmark::State& state)
{
    numberToTextTurns<numberToText>(state, doubles(state.range(0)), DTOSTR_NORMAL, 15);
}
BENCHMARK(BM_NumberToText)->Arg(0)->Arg(1)->Arg(2);

// The exact generator alone, as numberToText was before its fast path.
void BM_NumberToTextExact(benchmark::State& state)
{
    numberToTextTurns<numberToTextExact>(state, doubles(state.range(0)), DTOSTR_NORMAL, 15);
}
BENCHMARK(BM_NumberToTextExact)->Arg(0)->Arg(1)->Arg(2);

void BM_ToCharsShortest(benchmark::State& state)
{
    const std::vector<double>& values = doubles(state.range(0));
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const auto end = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % kSetSize]);
        benchmark::DoNotOptimize(end.ptr);
    }
}
BENCHMARK(BM_ToCharsShortest)->Arg(0)->Arg(1)->Arg(2);

void BM_NumberToTextFixed(benchmark::State& state)
{
    numberToTextTurns<numberToText>(state, doubles(1), DTOSTR_FIXED, 2);
}
BENCHMARK(BM_NumberToTextFixed);

void BM_ToCharsFixed(benchmark::State& state)
{
    toCharsTurns(state, doubles(1), std::chars_format::fixed, 2);
}
BENCHMARK(BM_ToCharsFixed);

void BM_NumberToTextPrecision(benchmark::State& state)
{
    numberToTextTurns<numberToText>(state, doubles(1), DTOSTR_PRECISION, 6);
}
BENCHMARK(BM_NumberToTextPrecision);

void BM_ToCharsPrecision(benchmark::State& state)
{
    toCharsTurns(state, doubles(1), std::chars_format::general, 6);
}
BENCHMARK(BM_ToCharsPrecision);

void BM_NumberToTextExponential(benchmark::State& state)
{
    numberToTextTurns<numberToText>(state, doubles(1), DTOSTR_EXPONENTIAL, 5);
}
BENCHMARK(BM_NumberToTextExponential);

void BM_ToCharsExponential(benchmark::State& state)
{
    toCharsTurns(state, doubles(1), std::chars_format::scientific, 5);
}
BENCHMARK(BM_ToCharsExponential);

void BM_ParseDecimal(benchmark::State& state)
{
    parseDecimalTurns<parseDecimal>(state, texts(state.range(0)));
}
BENCHMARK(BM_ParseDecimal)->Arg(0)->Arg(1)->Arg(2);

// decimalToDouble alone, as parseDecimal was before its fast path.
void BM_ParseDecimalExact(benchmark::State& state)
{
    parseDecimalTurns<parseDecimalExact>(state, texts(state.range(0)));
}
BENCHMARK(BM_ParseDecimalExact)->Arg(0)->Arg(1)->Arg(2);

// The same texts as UTF-16 code units, narrowed on the fast path.
void BM_ParseDecimalWide(benchmark::State& state)
{
    static std::vector<std::u16string> wide[3];
    const int64_t set = state.range(0);
    if (wide[set].empty()) {
        for (const std::string& text : texts(set))
            wide[set].emplace_back(text.begin(), text.end());
    }
    size_t i = 0;
    for (auto _ : state) {
        double out = 0;
        parseDecimal(std::u16string_view(wide[set][i++ % kSetSize]), out, true, kCompatibility);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ParseDecimalWide)->Arg(0)->Arg(1)->Arg(2);

void BM_FromChars(benchmark::State& state)
{
    const std::vector<std::string>& values = texts(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = values[i++ % kSetSize];
        double out = 0;
        std::from_chars(text.data(), text.data() + text.size(), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FromChars)->Arg(0)->Arg(1)->Arg(2);

// The pairs the number-text work is held to, each reported as one ratio
// of one run: every text (or value) of the set through ours, then through
// the peer, in turns, so that the machine's drift falls on both alike.
// "vs_peer" is our time divided by the peer's.
using Clock = std::chrono::steady_clock;

template <class Ours, class Peer> void compareRounds(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    double ourSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t i = 0; i < kSetSize; ++i)
            ours(i);
        const auto middle = Clock::now();
        for (size_t i = 0; i < kSetSize; ++i)
            peer(i);
        const auto end = Clock::now();
        ourSeconds += std::chrono::duration<double>(middle - start).count();
        peerSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["vs_peer"] = peerSeconds > 0 ? ourSeconds / peerSeconds : 0;
}

// Text to number: parseDecimal beside std::from_chars, per set.
void BM_ParseDecimalVsFromChars(benchmark::State& state)
{
    const std::vector<std::string>& values = texts(state.range(0));
    compareRounds(
        state,
        [&](size_t i) {
            double out = 0;
            parseDecimal(std::string_view(values[i]), out, true, kCompatibility);
            benchmark::DoNotOptimize(out);
        },
        [&](size_t i) {
            double out = 0;
            std::from_chars(values[i].data(), values[i].data() + values[i].size(), out);
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_ParseDecimalVsFromChars)->Arg(0)->Arg(1)->Arg(2);

// toFixed(2)'s text beside std::to_chars' fixed form with two digits.
void BM_FixedVsToChars(benchmark::State& state)
{
    const std::vector<double>& values = doubles(1);
    NumberText text;
    char buffer[64];
    compareRounds(
        state,
        [&](size_t i) {
            numberToText(DTOSTR_FIXED, 2, values[i], kCompatibility, text);
            benchmark::DoNotOptimize(text.length);
        },
        [&](size_t i) {
            const auto end
                = std::to_chars(buffer, buffer + sizeof(buffer), values[i], std::chars_format::fixed, 2);
            benchmark::DoNotOptimize(end.ptr);
        });
}
BENCHMARK(BM_FixedVsToChars);

} // namespace
} // namespace tvmplus
