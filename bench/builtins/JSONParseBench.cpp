// bench/builtins/JSONParseBench.cpp
//
// JSON.parse's text parser (JSONClass::parseCore, building script Arrays,
// Objects and Strings) over a few MB of mixed JSON (as an 8-bit and as a
// 16-bit source String) and over one long array of integers, beside
// RapidJSON parsing the same UTF-8 text into its DOM. Both trees are compared
// before the timing (the peer's numbers read at full precision there).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/builtins/JSONCorpus.h"
#include "bench/builtins/JSONTreeCheck.h"
#include "gen/builtin/JSON.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {
namespace {

// JSON.parse of text beside RapidJSON's DOM parse of the same bytes, after
// both trees are found the same.
void parseBesidePeer(benchmark::State& state, const std::string& text)
{
    library_host::LibraryHost host;
    if (!ObjectCreators::current()->newArray(host.toplevel(), nullptr, 0)) {
        state.SkipWithError("Array is not written yet");
        return;
    }
    String* source
        = host.core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    JSONClass* json = builtinlib::JSON_class(host.toplevel());
    {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        if (document.HasParseError() || !sameJSONTree(host.toplevel(), json->parseCore(source), document)) {
            state.SkipWithError("JSON.parse and RapidJSON read different trees");
            return;
        }
    }
    vhbench::compareWithPeer(
        state, int64_t(text.size()), [&] { benchmark::DoNotOptimize(json->parseCore(source)); },
        [&] {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.IsArray());
        });
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}

void BM_JSONParse(benchmark::State& state)
{
    parseBesidePeer(state, mixedJSON(vhbench::smokeOr(16000, 20)));
}
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);

// The corpus with one character past Latin-1 at its end, which makes the
// source String 16-bit: the parser scans a UTF-8 copy of it.
void BM_JSONParse_wideSource(benchmark::State& state)
{
    std::string text = mixedJSON(vhbench::smokeOr(16000, 20));
    text.insert(text.size() - 1, ", \"\xC4\x80\"");
    parseBesidePeer(state, text);
}
BENCHMARK(BM_JSONParse_wideSource)->Unit(benchmark::kMillisecond);

// One long array of small integers: the array's growth over 10^6 elements.
void BM_JSONParse_longArray(benchmark::State& state)
{
    const long count = vhbench::smokeOr(1000000, 100);
    std::string text = "[";
    for (long i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += std::to_string(i % 1000);
    }
    text += "]";
    parseBesidePeer(state, text);
}
BENCHMARK(BM_JSONParse_longArray)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
