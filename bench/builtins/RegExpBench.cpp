// bench/builtins/RegExpBench.cpp
//
// RegExp exec (a global expression run to the end of a text, each match
// building its result Array) and a global replace with a template, beside
// PCRE2 called directly on the same UTF-8 text (pcre2_match in a loop,
// pcre2_substitute).
#include <benchmark/benchmark.h>

// Times script RegExp objects against PCRE2 called directly, with one pattern and one generated
// text for both sides. Each benchmark builds the text, a script String of it, a global
// RegExpObject and a DirectPattern, then hands one closure per side to compareWithPeer, each
// closure doing a full pass over the text. The width must be defined before pcre2.h is included,
// since it makes the unsuffixed pcre2 names mean the 8-bit functions that take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/RegExp.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {
namespace {

const char kPattern[] = "(\\w+)@(\\w+)\\.com";

// Prose with an address every few words.
std::string mailText(long words)
{
    std::string text;
    for (long i = 0; i < words; ++i)
        text += (i % 7 == 3) ? "user" + std::to_string(i) + "@host" + std::to_string(i % 13) + ".com "
                             : "word ";
    return text;
}

// The peer: one compiled pattern with match data, as a direct caller keeps them.
class DirectPattern {
public:
    DirectPattern()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
            PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        // Sized from the pattern, so the match data has room for the whole match and both groups.
        m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~DirectPattern()
    {
        pcre2_match_data_free(m_data);
        pcre2_code_free(m_code);
    }
    int countMatches(const std::string& text)
    {
        int count = 0;
        PCRE2_SIZE start = 0;
        // Each call overwrites m_data, so the offsets are read before the next one. The UTF check
        // can be skipped because mailText makes only ASCII.
        while (pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                   PCRE2_NO_UTF_CHECK, m_data, nullptr)
            >= 0) {
            const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(m_data);
            // Resumes at the end of the match; an empty match steps one unit on, or the loop would
            // find it again forever.
            start = pairs[1] > pairs[0] ? pairs[1] : pairs[1] + 1;
            ++count;
        }
        return count;
    }
    size_t replaceAll(const std::string& text, std::vector<PCRE2_UCHAR>& out)
    {
        // Holds the capacity of out going in and the length of the result, without its terminating
        // zero, coming back.
        PCRE2_SIZE length = out.size();
        pcre2_substitute(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
            PCRE2_SUBSTITUTE_GLOBAL | PCRE2_NO_UTF_CHECK, m_data, nullptr, reinterpret_cast<PCRE2_SPTR>("$2"),
            2, out.data(), &length);
        return length;
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_data = nullptr;
};

RegExpObject* newRegExp(library_host::LibraryHost& host, const char* flags)
{
    TvmCore* core = host.core();
    return builtinlib::RegExp_class(host.toplevel())
        ->newRegExp(core->newStringLatin1(kPattern), core->newStringLatin1(flags));
}

void BM_RegExpExecGlobal(benchmark::State& state)
{
    library_host::LibraryHost host;
    if (!ObjectCreators::current()->newArray(host.toplevel(), nullptr, 0)) {
        state.SkipWithError("Array is not written yet");
        return;
    }
    const std::string text = mailText(vhbench::smokeOr(100000, 100));
    String* subject = host.core()->newStringLatin1(text.c_str());
    RegExpObject* re = newRegExp(host, "g");
    DirectPattern peer;
    vhbench::compareWithPeer(
        state, int64_t(text.size()),
        [&] {
            // Every round must scan from the start of the text. The "g" flag then makes exec move
            // lastIndex past each match, until null ends the loop.
            re->setLastIndex(0);
            while (re->exec(subject) != kNullObjectAtom) { }
        },
        [&] { benchmark::DoNotOptimize(peer.countMatches(text)); });
}
BENCHMARK(BM_RegExpExecGlobal)->Unit(benchmark::kMillisecond);

void BM_RegExpReplaceGlobal(benchmark::State& state)
{
    library_host::LibraryHost host;
    const std::string text = mailText(vhbench::smokeOr(100000, 100));
    String* subject = host.core()->newStringLatin1(text.c_str());
    String* replacement = host.core()->newStringLatin1("$2");
    RegExpObject* re = newRegExp(host, "g");
    DirectPattern peer;
    std::vector<PCRE2_UCHAR> out(text.size() + 1);
    vhbench::compareWithPeer(
        state, int64_t(text.size()),
        [&] { benchmark::DoNotOptimize(re->replaceWithString(subject, replacement)); },
        [&] { benchmark::DoNotOptimize(peer.replaceAll(text, out)); });
}
BENCHMARK(BM_RegExpReplaceGlobal)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
