// bench/builtins/StringSearchBench.cpp
//
// String's indexOf (the Number form script code calls) and split on a
// 1 MB text, beside ICU's UnicodeString::indexOf over the same text (for
// split: indexOf and a substring per piece, the pieces kept as our Array
// keeps them).
#include <benchmark/benchmark.h>

#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/String.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {
namespace {

// Lines of words; the needle only at the very end.
std::string text(long bytes)
{
    std::string out;
    while (long(out.size()) < bytes)
        out += "the quick brown fox jumps over the lazy dog,";
    out += "needle";
    return out;
}

void BM_StringIndexOf(benchmark::State& state)
{
    library_host::LibraryHost host;
    const std::string haystack = text(vhbench::smokeOr(1 << 20, 1 << 10));
    TvmCore* core = host.core();
    String* subject = core->newStringLatin1(haystack.c_str());
    String* needle = core->newStringLatin1("needle");
    const icu::UnicodeString peerText = icu::UnicodeString::fromUTF8(haystack);
    const icu::UnicodeString peerNeedle = icu::UnicodeString::fromUTF8("needle");
    vhbench::compareWithPeer(
        state, int64_t(haystack.size()), [&] { benchmark::DoNotOptimize(subject->indexOf(needle, 0.0)); },
        [&] { benchmark::DoNotOptimize(peerText.indexOf(peerNeedle)); });
}
BENCHMARK(BM_StringIndexOf);

void BM_StringSplit(benchmark::State& state)
{
    library_host::LibraryHost host;
    if (!ObjectCreators::current()->newArray(host.toplevel(), nullptr, 0)) {
        state.SkipWithError("Array is not written yet");
        return;
    }
    const std::string haystack = text(vhbench::smokeOr(1 << 20, 1 << 10));
    TvmCore* core = host.core();
    String* subject = core->newStringLatin1(haystack.c_str());
    const Atom comma = core->newStringLatin1(",")->toAtom();
    StringClass* stringClass = builtinlib::String_class(host.toplevel());
    const icu::UnicodeString peerText = icu::UnicodeString::fromUTF8(haystack);
    const icu::UnicodeString peerComma = icu::UnicodeString::fromUTF8(",");
    // The peer's pieces share the text's units, as ours share the subject's,
    // and live until the next round, as our Array does until it is reaped.
    // The vector keeps its capacity from round to round (a warm allocator:
    // the peer's side starts each round with its room already made, ours
    // makes a new Array).
    std::vector<icu::UnicodeString> peerPieces;
    vhbench::compareWithPeer(
        state, int64_t(haystack.size()),
        [&] { benchmark::DoNotOptimize(stringClass->_split(subject, comma, 0xFFFFFFFF)); },
        [&] {
            peerPieces.clear();
            int32_t start = 0;
            for (;;) {
                const int32_t at = peerText.indexOf(peerComma, start);
                const int32_t end = at < 0 ? peerText.length() : at;
                peerPieces.push_back(peerText.tempSubString(start, end - start));
                if (at < 0)
                    break;
                start = at + 1;
            }
            benchmark::DoNotOptimize(peerPieces.data());
        });
    if (stringClass->_split(subject, comma, 0xFFFFFFFF)->getLength() != peerPieces.size())
        state.SkipWithError("split and its peer made different numbers of pieces");
}
BENCHMARK(BM_StringSplit)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
