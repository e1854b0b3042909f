// bench/builtins/JSONStringifyBench.cpp
//
// JSON.stringify's writer (JSONClass::stringifySpecializedToString) beside
// RapidJSON's Writer producing the same text from its DOM: over the values
// the JSON.parse benchmark reads, and over an array of Error instances
// (sealed members and a getter, read through the type description).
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
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {
namespace {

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

    // The same records in RapidJSON's DOM: {"message", "name", "errorID"}.
    rapidjson::Document document;
    document.SetArray();
    auto& allocator = document.GetAllocator();
    for (long i = 0; i < count; ++i) {
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("message", "m", allocator);
        record.AddMember("name", "Error", allocator);
        record.AddMember("errorID", int(i), allocator);
        document.PushBack(record, allocator);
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
