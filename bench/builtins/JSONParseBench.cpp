// bench/builtins/JSONParseBench.cpp
//
// JSON.parse's text parser (JSONClass::parseCore, building script Arrays,
// Objects and Strings) over a few MB of mixed JSON, beside RapidJSON
// parsing the same UTF-8 text into its DOM. Both trees are compared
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

void BM_JSONParse(benchmark::State& state)
{
    library_host::LibraryHost host;
    if (!ObjectCreators::current()->newArray(host.toplevel(), nullptr, 0)) {
        state.SkipWithError("Array is not written yet");
        return;
    }
    const std::string text = mixedJSON(vhbench::smokeOr(16000, 20));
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
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
