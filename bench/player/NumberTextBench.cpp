// bench/player/NumberTextBench.cpp: the older generation's number texts
// beside double-conversion, printing with 15 significant digits and parsing
// decimal text.
#include "bench/BenchSmoke.h"
#include "player/core/base/NumberText.h"
#include "runtime/gc/SystemAlloc.h"

#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>

#include <vector>

namespace {

using double_conversion::DoubleToStringConverter;
using double_conversion::StringBuilder;
using double_conversion::StringToDoubleConverter;

// Fractions, whole numbers past 32 bits, tiny and huge values.
const std::vector<double>& sampleNumbers()
{
    // Built once, on the first call; later calls only return the reference. The 64 rounds of four
    // values make 256 numbers: i = 2 gives 0.5, 2469135.782, 2e-9 / 7 and 6e20.
    static const std::vector<double> numbers = [] {
        std::vector<double> v;
        for (int i = 1; i <= 64; ++i) {
            v.push_back(1.0 / i);
            v.push_back(i * 1234567.891);
            v.push_back(i * 1e-9 / 7);
            v.push_back(i * 3e20);
        }
        return v;
    }();
    return numbers;
}

const std::vector<const char*>& sampleTexts()
{
    // Covers a sign, exponents both ways, 15-digit fractions and 4294967296, which is 2^32 and so
    // one more than an unsigned 32-bit integer holds.
    static const std::vector<const char*> texts = { "0.5", "123.456", "-2.5e-3", "1e21", "33.3333333333333",
        "0.142857142857143", "4294967296", "1.5e-7" };
    return texts;
}

void BM_NumberToText(benchmark::State& state)
{
    for (auto _ : state) {
        size_t characters = 0;
        for (double value : sampleNumbers()) {
            char* text = numberToNewCString(value);
            characters += __builtin_strlen(text);
            // The caller owns each returned text and gives it back through systemFree, so an
            // allocation and its release are part of the time per number.
            VHgc::systemFree(text);
        }
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_NumberToText);

void BM_DoubleConversion_ToPrecision15(benchmark::State& state)
{
    const DoubleToStringConverter& converter = DoubleToStringConverter::EcmaScriptConverter();
    for (auto _ : state)
        for (double value : sampleNumbers()) {
            // Room to spare for 15 digits with point and exponent: 1e-9 / 7 prints as
            // 1.42857142857143e-10, which is 20 characters.
            char buffer[64];
            StringBuilder builder(buffer, sizeof buffer);
            converter.ToPrecision(value, 15, &builder);
            // Finalize writes the terminating zero and ends the builder's use, so each number gets
            // a builder of its own.
            benchmark::DoNotOptimize(builder.Finalize());
        }
}
BENCHMARK(BM_DoubleConversion_ToPrecision15);

void BM_TextToNumber(benchmark::State& state)
{
    for (auto _ : state)
        for (const char* text : sampleTexts()) {
            double value = 0;
            benchmark::DoNotOptimize(textToNumber(text, &value, true));
            benchmark::DoNotOptimize(value);
        }
}
BENCHMARK(BM_TextToNumber);

void BM_DoubleConversion_StringToDouble(benchmark::State& state)
{
    // The two zeros are the results for an empty text and for one that is not a number. Trailing
    // junk is not allowed by these flags, so it would give the second.
    const StringToDoubleConverter converter(
        StringToDoubleConverter::ALLOW_LEADING_SPACES, 0.0, 0.0, "Infinity", "NaN");
    for (auto _ : state)
        for (const char* text : sampleTexts()) {
            int processed = 0;
            // The peer needs the length up front, so measuring the text is part of its time.
            benchmark::DoNotOptimize(converter.StringToDouble(text, int(__builtin_strlen(text)), &processed));
        }
}
BENCHMARK(BM_DoubleConversion_StringToDouble);

void BM_ParseIntegerRadix(benchmark::State& state)
{
    for (auto _ : state) {
        int32_t value = 0;
        // As hexadecimal the digits are 2147483647, the largest int32_t, so with the sign the text
        // stands for a value one above the smallest.
        benchmark::DoNotOptimize(parseIntegerRadix("  -7fffffff", &value, 16, true));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseIntegerRadix);

} // namespace
