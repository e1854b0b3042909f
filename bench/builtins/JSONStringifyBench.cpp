// bench/builtins/JSONStringifyBench.cpp
//
// JSON.stringify's writer (JSONClass::stringifySpecializedToString) beside
// RapidJSON's Writer producing the same text from its DOM: over the values
// the JSON.parse benchmark reads, and over an array of Error instances.
// Error is a dynamic class, so an instance is written as its own dynamic
// properties, none here: "{}" each, and the peer's DOM holds as many empty
// objects. Before the timing, our text read back by RapidJSON must equal
// the peer's tree (numbers read at full precision on both sides, as the
// peer's quick reading of a decimal may be a unit in the last place off).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/builtins/JSONCorpus.h"
#include "gen/builtin/Error.h"
#include "gen/builtin/JSON.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {
namespace {

// Whether the text JSON.stringify wrote reads back as the peer's DOM.
bool readsBackAs(String* text, const rapidjson::Document& document)
{
    const StringUtf8Copy bytes(text);
    rapidjson::Document readBack;
    readBack.Parse<rapidjson::kParseFullPrecisionFlag>(bytes.c_str(), size_t(bytes.length()));
    return !readBack.HasParseError() && readBack == document;
}

size_t peerWrite(const rapidjson::Document& document)
{
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    document.Accept(writer);
    return out.GetSize();
}

void BM_JSONStringify_corpus(benchmark::State& state)
{
    library_host::LibraryHost host;
    const std::string text = mixedJSON(vhbench::smokeOr(16000, 20));
    String* source
        = host.core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    JSONClass* json = builtinlib::JSON_class(host.toplevel());
    const Atom value = json->parseCore(source);
    String* gap = host.core()->emptyString();
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    rapidjson::Document exact;
    exact.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (!readsBackAs(json->stringifySpecializedToString(value, nullptr, nullptr, gap), exact)) {
        state.SkipWithError("JSON.stringify's text does not read back as RapidJSON's tree");
        return;
    }
    vhbench::compareWithPeer(
        state, int64_t(text.size()),
        [&] { benchmark::DoNotOptimize(json->stringifySpecializedToString(value, nullptr, nullptr, gap)); },
        [&] { benchmark::DoNotOptimize(peerWrite(document)); });
    state.SetLabel(std::to_string(text.size() / 1024) + " KB of text read back");
}
BENCHMARK(BM_JSONStringify_corpus)->Unit(benchmark::kMillisecond);

void BM_JSONStringify_instances(benchmark::State& state)
{
    library_host::LibraryHost host;
    Toplevel* toplevel = host.toplevel();
    const long count = vhbench::smokeOr(100000, 50);
    ArrayObject* list = arrayClassOf(toplevel)->newArray();
    for (long i = 0; i < count; ++i) {
        Atom argv[3]
            = { kNullObjectAtom, host.core()->internStringLatin1("m")->toAtom(), intToAtom(int32_t(i)) };
        list->push(builtinlib::Error_new(toplevel, 2, argv));
    }
    JSONClass* json = builtinlib::JSON_class(toplevel);
    String* gap = host.core()->emptyString();

    // The same records in RapidJSON's DOM: an empty object each.
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (long i = 0; i < count; ++i)
        document.PushBack(rapidjson::Value(rapidjson::kObjectType), allocator);
    if (!readsBackAs(json->stringifySpecializedToString(list->toAtom(), nullptr, nullptr, gap), document)) {
        state.SkipWithError("JSON.stringify's text does not read back as RapidJSON's tree");
        return;
    }
    vhbench::compareWithPeer(
        state, count,
        [&] {
            benchmark::DoNotOptimize(
                json->stringifySpecializedToString(list->toAtom(), nullptr, nullptr, gap));
        },
        [&] { benchmark::DoNotOptimize(peerWrite(document)); });
    state.SetLabel(std::to_string(count) + " Error instances");
}
BENCHMARK(BM_JSONStringify_instances)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
