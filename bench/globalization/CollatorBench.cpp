// bench/globalization/CollatorBench.cpp: 10,000 words sorted with
// Collator.compare (a "sorting" Collator for en-US: the script Strings
// copied out, the texts cut at U+0000, the engine's options, the platform's
// compare), beside ICU's ucol_strcoll sorting the same words with an en_US
// collator. The "ratio" counter is our time over ICU's for the same sorts.
// The second benchmark hands ICU the same script Strings the Collator gets,
// so its ratio leaves out what reading the VM's narrow Strings costs.
#include <unicode/ucol.h>

#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/player/BenchPlayer.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/natives/CollatorObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/AtomList.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

// Words of 3 to 12 letters, some capitalised and some with accented
// letters, in a fixed pseudo-random order.
std::vector<std::u16string> makeWords(long count)
{
    static const char16_t kLetters[]
        = u"abcdefghijklmnopqrstuvwxyz\u00E9\u00E8\u00FC\u00F6\u00E4\u00DF\u00E7";
    const size_t letterCount = std::char_traits<char16_t>::length(kLetters);
    std::mt19937 random(20270101);
    std::vector<std::u16string> words;
    words.reserve(size_t(count));
    for (long i = 0; i < count; ++i) {
        std::u16string word;
        const int length = 3 + int(random() % 10);
        for (int j = 0; j < length; ++j)
            word.push_back(kLetters[random() % letterCount]);
        if (random() % 4 == 0)
            word[0] = char16_t(word[0] >= u'a' && word[0] <= u'z' ? word[0] - u'a' + u'A' : word[0]);
        words.push_back(word);
    }
    return words;
}

// A String's UTF-16 units as any reader of the VM's Strings gets them:
// wide ones in place, narrow ones widened on the stack (the words are short).
struct WidenedUnits {
    explicit WidenedUnits(const String* s)
        : length(s->length())
    {
        if (s->isWide()) {
            units = static_cast<const UChar*>(s->chars());
            return;
        }
        const auto* bytes = static_cast<const uint8_t*>(s->chars());
        for (int32_t i = 0; i < length; ++i)
            buffer[i] = bytes[i];
        units = buffer;
    }
    const UChar* units = nullptr;
    int32_t length = 0;
    UChar buffer[64];
};

// The peer either compares the words as UTF-16 it already holds, or reads
// the same script Strings the Collator gets, as the Collator must.
enum class PeerInput { Utf16Words, ScriptStrings };

void sortWordsBesideUcol(benchmark::State& state, PeerInput input)
{
    const long count = vhbench::smokeOr(10000, 200);
    const std::vector<std::u16string> words = makeWords(count);

    vhbench::BenchPlayer bench(true);
    PlayerToplevel* toplevel = bench.toplevel();
    AtomList held(bench.gc.get());
    VHgc::GCRoot heldRoot(bench.gc.get(), &held, sizeof held);
    std::vector<String*> strings;
    for (const std::u16string& word : words) {
        String* string = bench.core->newStringUTF16(word.data(), int32_t(word.size()));
        held.add(string->toAtom());
        strings.push_back(string);
    }
    ClassClosure* type = toplevel->platformClass(platformlib::classes::Collator);
    Atom argv[3] = { type->toAtom(), bench.core->internStringLatin1("en-US")->toAtom(),
        bench.core->internStringLatin1("sorting")->toAtom() };
    auto* collator = atomPointer<CollatorObject>(type->construct(2, argv));
    held.add(collator->toAtom());

    UErrorCode error = U_ZERO_ERROR;
    UCollator* peer = ucol_open("en_US", &error);
    const auto peerLess = [&](uint32_t a, uint32_t b) {
        if (input == PeerInput::ScriptStrings) {
            const WidenedUnits x(strings[a]), y(strings[b]);
            return ucol_strcoll(peer, x.units, x.length, y.units, y.length) == UCOL_LESS;
        }
        const std::u16string& x = words[a];
        const std::u16string& y = words[b];
        return ucol_strcoll(peer, reinterpret_cast<const UChar*>(x.data()), int32_t(x.size()),
                   reinterpret_cast<const UChar*>(y.data()), int32_t(y.size()))
            == UCOL_LESS;
    };

    std::vector<uint32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0u);
    std::vector<uint32_t> sorted;
    std::vector<uint32_t> peerSorted;
    vhbench::compareWithPeer(
        state, count,
        [&] {
            sorted = order;
            std::sort(sorted.begin(), sorted.end(),
                [&](uint32_t a, uint32_t b) { return collator->compare(strings[a], strings[b]) < 0; });
            benchmark::DoNotOptimize(sorted.data());
        },
        [&] {
            peerSorted = order;
            std::sort(peerSorted.begin(), peerSorted.end(), peerLess);
            benchmark::DoNotOptimize(peerSorted.data());
        });
    // Both sorts put equal words in either order; the words they place
    // must be the same.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (words[sorted[i]] != words[peerSorted[i]]) {
            state.SkipWithError("Collator.compare and ucol_strcoll disagree");
            break;
        }
    ucol_close(peer);
    globalization::releaseAvailableLocales();
}

void BM_CollatorCompare_SortWords(benchmark::State& state)
{
    sortWordsBesideUcol(state, PeerInput::Utf16Words);
}
BENCHMARK(BM_CollatorCompare_SortWords)->Unit(benchmark::kMillisecond);

void BM_CollatorCompare_SortWordsPeerReadsScriptStrings(benchmark::State& state)
{
    sortWordsBesideUcol(state, PeerInput::ScriptStrings);
}
BENCHMARK(BM_CollatorCompare_SortWordsPeerReadsScriptStrings)->Unit(benchmark::kMillisecond);

} // namespace
