// bench/vm/Utf8CodecBench.cpp
//
// UTF-8 <-> UTF-16 conversion of the VM's codec beside the C library's
// iconv, on three kinds of text: ASCII, Latin-1-heavy (two-byte sequences)
// and CJK (three-byte sequences) with some supplementary characters.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "runtime/vm/core/Utf8Codec.h"

namespace {

using namespace tvmplus;

// Builds text by appending until it holds at least 4096 UTF-16 units. The loop tests the size and
// not i, because a supplementary character adds two units per step: for kind 2, each 50 steps give
// 51 units.
std::u16string makeText(int kind)
{
    std::u16string text;
    for (int i = 0; text.size() < 4096; ++i) {
        switch (kind) {
        case 0:
            text.push_back(char16_t('a' + i % 26));
            break;
        case 1:
            // Two characters in three take two UTF-8 bytes: i = 0 gives 'a', i = 1 gives 0xC1 and
            // i = 2 gives 0xC2. The range ends at 0xFB.
            text.push_back(char16_t(i % 3 ? 0xC0 + i % 60 : 'a' + i % 26));
            break;
        default:
            if (i % 50 == 0) {
                // A surrogate pair in UTF-16, four bytes in UTF-8.
                text += u"\U0001F600";
            } else {
                text.push_back(char16_t(0x4E00 + i % 2000));
            }
            break;
        }
    }
    return text;
}

std::string toUtf8(const std::u16string& text)
{
    // The first call has no buffer and only yields the byte count that sizes the string; the
    // second call fills it.
    std::string out(size_t(utf16ToUtf8(text.data(), int32_t(text.size()), nullptr, 0)), '\0');
    utf16ToUtf8(
        text.data(), int32_t(text.size()), reinterpret_cast<uint8_t*>(out.data()), int32_t(out.size()));
    return out;
}

const char* kindName(int kind)
{
    return kind == 0 ? "ascii" : kind == 1 ? "latin1" : "cjk";
}

void BM_Utf8ToUtf16(benchmark::State& state)
{
    const std::string bytes = toUtf8(makeText(int(state.range(0))));
    // Enough for any input, since no UTF-8 sequence decodes to more units than it has bytes: four
    // bytes give two units.
    std::vector<char16_t> out(bytes.size() + 1);
    for (auto _ : state) {
        const int32_t n = utf8ToUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
            out.data(), int32_t(out.size()), true);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(kindName(int(state.range(0))));
}

void BM_Utf8ToUtf16_iconv(benchmark::State& state)
{
    const std::string bytes = toUtf8(makeText(int(state.range(0))));
    std::vector<char16_t> out(bytes.size() + 1);
    // The target encoding comes first. Naming the byte order keeps a byte order mark out of the
    // output. Opening here leaves the setup out of the timed loop.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        // iconv advances both pointers and lowers both counts, so they are set afresh each round;
        // otherwise later rounds would have no input left.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* o = reinterpret_cast<char*>(out.data());
        size_t outLeft = out.size() * sizeof(char16_t);
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.SetLabel(kindName(int(state.range(0))));
}

void BM_Utf16ToUtf8(benchmark::State& state)
{
    const std::u16string text = makeText(int(state.range(0)));
    // A single unit needs at most three bytes, and a surrogate pair needs four for its two units.
    std::vector<uint8_t> out(text.size() * 3 + 1);
    for (auto _ : state) {
        const int32_t n = utf16ToUtf8(text.data(), int32_t(text.size()), out.data(), int32_t(out.size()));
        benchmark::DoNotOptimize(n);
    }
    // Throughput counts input bytes, here two per unit, so ASCII text counts 8192 bytes in this
    // direction but 4096 in the other.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    state.SetLabel(kindName(int(state.range(0))));
}

void BM_Utf16ToUtf8_iconv(benchmark::State& state)
{
    const std::u16string text = makeText(int(state.range(0)));
    std::vector<char> out(text.size() * 3 + 1);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        size_t inLeft = text.size() * sizeof(char16_t);
        char* o = out.data();
        size_t outLeft = out.size();
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
    state.SetLabel(kindName(int(state.range(0))));
}

// Both ends are included, so each benchmark runs for kinds 0, 1 and 2.
BENCHMARK(BM_Utf8ToUtf16)->DenseRange(0, 2);
BENCHMARK(BM_Utf8ToUtf16_iconv)->DenseRange(0, 2);
BENCHMARK(BM_Utf16ToUtf8)->DenseRange(0, 2);
BENCHMARK(BM_Utf16ToUtf8_iconv)->DenseRange(0, 2);

} // namespace
