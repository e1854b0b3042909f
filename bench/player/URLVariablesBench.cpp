// bench/player/URLVariablesBench.cpp: URL-encoded variables split into
// decoded names and values, by the player's one-unit decoder (the pair loop
// of decodeVariables, without setting members) beside uriparser's query
// dissection, on the same query texts: plain words, '+' for spaces, and
// percent escapes of UTF-8 text.
#include "bench/BenchSmoke.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/URLDecoding.h"

#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

#include <string>

namespace {

// Times the splitting of one query text into decoded names and values in two ways, for each of
// three kinds of text. The range argument picks both the text, built before the timed loop, and
// its label. The player's side walks the text with a pointer and decodes into two strings per
// pair, while the peer builds a linked list that is walked and freed within the iteration. Both
// add up the lengths, so the decoded results are used, and count throughput in bytes of encoded
// text.
std::string queryText(int kind)
{
    std::string text;
    const long pairs = vhbench::smokeOr(200, 4);
    for (long i = 0; i < pairs; ++i) {
        if (i)
            text += '&';
        text += "name" + std::to_string(i) + '=';
        switch (kind) {
        case 0:
            text += "value" + std::to_string(i);
            break;
        case 1:
            text += "two+words+and+more";
            break;
        default:
            // Decodes to two accented letters around a t, a space, a euro sign, an ampersand and
            // an x. The ampersand is written %26, so it belongs to the value and does not end the
            // pair.
            text += "%C3%A9t%C3%A9%20%E2%82%AC%26x";
            break;
        }
    }
    return text;
}

// Indexed by the same number as the cases of queryText, so the order here, those cases and both
// DenseRange(0, 2) calls must change together.
const char* const kKinds[] = { "plain", "spaces", "escapes" };

void BM_URLVariables_DecodePairs(benchmark::State& state)
{
    const std::string text = queryText(int(state.range(0)));
    URLDecodeOptions options;
    options.version = 10;
    for (auto _ : state) {
        long count = 0;
        const char* p = text.c_str();
        while (*p) {
            VexaString name;
            VexaString value;
            // The separators are tested on the raw text before decoding. A name with no '=' stops
            // at '&' or at the end and leaves its value empty.
            while (*p && *p != '=' && *p != '&')
                p = decodeURLChar(p, name, options);
            if (*p == '=')
                ++p;
            // Only '&' ends a value, so a further '=' stays part of it.
            while (*p && *p != '&')
                p = decodeURLChar(p, value, options);
            if (*p == '&')
                ++p;
            count += name.length() + value.length();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetLabel(kKinds[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_URLVariables_DecodePairs)->DenseRange(0, 2);

void BM_Uriparser_DissectQuery(benchmark::State& state)
{
    const std::string text = queryText(int(state.range(0)));
    for (auto _ : state) {
        UriQueryListA* list = nullptr;
        int count = 0;
        if (uriDissectQueryMallocA(&list, &count, text.data(), text.data() + text.size()) != URI_SUCCESS)
            state.SkipWithError("the query did not dissect");
        long bytes = 0;
        for (UriQueryListA* item = list; item; item = item->next)
            bytes += long(std::char_traits<char>::length(item->key))
                + (item->value ? long(std::char_traits<char>::length(item->value)) : 0);
        uriFreeQueryListA(list);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(kKinds[state.range(0)]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Uriparser_DissectQuery)->DenseRange(0, 2);

} // namespace
