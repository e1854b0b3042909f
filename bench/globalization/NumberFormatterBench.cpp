// bench/globalization/NumberFormatterBench.cpp: 10,000 numbers formatted
// with NumberFormatter.formatNumber and parsed back with parseNumber (an
// en-US NumberFormatter: the engine's properties, the platform formatter,
// the script String made; the engine's own parser over the String's
// units), beside ICU's unum_formatDouble and unum_parseDouble doing the
// same with an en_US decimal formatter. The "ratio" counter is our time over
// ICU's for the same work.
#include <unicode/unum.h>

#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/player/BenchPlayer.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/natives/NumberFormatterObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/StringCopies.h"

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

// Values from 0.001 to a few million with up to three decimals, some
// negative, in a fixed pseudo-random order.
std::vector<double> makeValues(long count)
{
    // The seed is fixed, and the standard fixes the sequence mt19937 gives for a seed, so both
    // benchmarks and both sides work on the same numbers in every run.
    std::mt19937 random(20270101);
    std::vector<double> values;
    values.reserve(size_t(count));
    for (long i = 0; i < count; ++i) {
        // A whole number divided by 1000 has at most three decimals: a draw of 1234567 becomes
        // 1234.567.
        const double value = double(random() % 5000000000u) / 1000.0;
        // A second draw picks the sign, so each value takes two draws and about one in five is
        // negative.
        values.push_back(random() % 5 == 0 ? -value : value);
    }
    return values;
}

// Holds our formatter and ICU's for one benchmark. Members are destroyed in reverse order, so the
// root goes before the list it covers, and the player with its collector goes last.
struct NumberBench {
    vhbench::BenchPlayer bench { true };
    AtomList held { bench.gc.get() };
    // The root spans the bytes of held, which keeps the objects in the list reachable while only
    // plain C++ pointers name them elsewhere.
    VHgc::GCRoot heldRoot { bench.gc.get(), &held, sizeof held };
    NumberFormatterObject* formatter = nullptr;
    UNumberFormat* peer = nullptr;

    NumberBench()
    {
        // Slot 0 of argv is the class itself as receiver and slot 1 the locale; the count of 1
        // passed to construct covers the locale alone.
        ClassClosure* type = bench.toplevel()->platformClass(platformlib::classes::NumberFormatter);
        Atom argv[2] = { type->toAtom(), bench.core->internStringLatin1("en-US")->toAtom() };
        formatter = atomPointer<NumberFormatterObject>(type->construct(1, argv));
        held.add(formatter->toAtom());
        UErrorCode error = U_ZERO_ERROR;
        peer = unum_open(UNUM_DECIMAL, nullptr, 0, "en_US", nullptr, &error);
        // Three fraction digits are as many as makeValues produces, so ICU rounds nothing away and
        // the texts can be compared.
        unum_setAttribute(peer, UNUM_MAX_FRACTION_DIGITS, 3);
    }
    ~NumberBench()
    {
        unum_close(peer);
        // This runs in the destructor's body, so the locale list is released while the player and
        // its collector still exist.
        globalization::releaseAvailableLocales();
    }
};

void BM_NumberFormatter_FormatNumbers(benchmark::State& state)
{
    const long count = vhbench::smokeOr(10000, 200);
    const std::vector<double> values = makeValues(count);
    NumberBench bench;
    std::u16string last;
    vhbench::compareWithPeer(
        state, count,
        [&] {
            for (double value : values)
                benchmark::DoNotOptimize(bench.formatter->formatNumber(value));
        },
        [&] {
            // The longest text, such as -4,294,967.295, has 14 units, so 64 leave ample room.
            UChar buffer[64];
            for (double value : values) {
                // ICU functions return at once when the code passed in already holds a failure, so
                // each call starts from a fresh one.
                UErrorCode error = U_ZERO_ERROR;
                benchmark::DoNotOptimize(unum_formatDouble(bench.peer, value, buffer, 64, nullptr, &error));
            }
        });
    // The same texts, or the comparison measures different work.
    UChar buffer[64];
    UErrorCode error = U_ZERO_ERROR;
    // Only the first value is compared, after the timing, so the check adds nothing to either
    // side's time.
    const int32_t length = unum_formatDouble(bench.peer, values[0], buffer, 64, nullptr, &error);
    const StringUtf16Copy ours(bench.formatter->formatNumber(values[0]));
    if (std::u16string(ours.units(), size_t(ours.length()))
        != std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(length)))
        state.SkipWithError("formatNumber and unum_formatDouble disagree");
}
BENCHMARK(BM_NumberFormatter_FormatNumbers)->Unit(benchmark::kMillisecond);

void BM_NumberFormatter_ParseNumbers(benchmark::State& state)
{
    const long count = vhbench::smokeOr(10000, 200);
    const std::vector<double> values = makeValues(count);
    NumberBench bench;
    std::vector<String*> texts;
    std::vector<std::u16string> units;
    for (double value : values) {
        String* text = bench.formatter->formatNumber(value);
        // The vector of raw pointers is no root, so each String goes into held to survive until
        // the timed rounds are over.
        bench.held.add(text->toAtom());
        texts.push_back(text);
        const StringUtf16Copy copy(text);
        // ICU gets its own copy of the same units, made before the clock starts, because the
        // temporary copy ends with this pass.
        units.emplace_back(copy.units(), size_t(copy.length()));
    }
    double ours = 0;
    double theirs = 0;
    vhbench::compareWithPeer(
        state, count,
        [&] {
            // The sum restarts in each round, so after the timing it holds one round's total
            // however many rounds were run.
            ours = 0;
            for (String* text : texts)
                ours += bench.formatter->parseNumber(text);
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            theirs = 0;
            for (const std::u16string& text : units) {
                UErrorCode error = U_ZERO_ERROR;
                // A null parse position makes ICU read from the first unit.
                theirs += unum_parseDouble(bench.peer, reinterpret_cast<const UChar*>(text.data()),
                    int32_t(text.size()), nullptr, &error);
            }
            benchmark::DoNotOptimize(theirs);
        });
    // The tolerance is relative: for a total of 2,000,000 a difference of up to 2 passes.
    if (std::abs(ours - theirs) > 1e-6 * std::abs(theirs))
        state.SkipWithError("parseNumber and unum_parseDouble disagree");
}
BENCHMARK(BM_NumberFormatter_ParseNumbers)->Unit(benchmark::kMillisecond);

} // namespace
