// bench/builtins/E4XQueryBench.cpp
//
// E4X queries over a parsed document of about 5 MB: the descendants
// operator x..item and the attribute list x.item.@id, beside libxml2's
// XPath //item and /*/item/@id over the same text. Parsing is done once,
// outside the timed rounds, on both sides. The counter "ratio" is our
// time / libxml2's.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace tvmplus {
namespace {

enum class Query { Descendants, ChildAttributes };

// Items with an id, a name and a nested item, so that descendants find
// twice as many items as there are children.
std::string catalogue(long records)
{
    std::string text = "<catalogue>";
    char buffer[200];
    for (long i = 0; i < records; ++i) {
        std::snprintf(buffer, sizeof buffer,
            "<item id=\"%ld\"><name>item %ld</name><price>%ld.%02ld</price><item id=\"s%ld\"/></item>", i, i,
            i % 1000, i % 100, i);
        text += buffer;
    }
    return text + "</catalogue>";
}

int xpathCount(xmlDocPtr doc, const char* expression)
{
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context);
    const int n = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return n;
}

void BM_E4XQuery(benchmark::State& state)
{
    const auto query = Query(state.range(0));
    const std::string text = catalogue(vhbench::smokeOr(state.range(1), 20));

    library_host::LibraryHost host;
    TvmCore* core = host.core();
    XMLClass* xml = builtinlib::XML_class(host.toplevel());
    String* source = core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    XMLObject* root = xml->toXML(source->toAtom());
    const Multiname item = root->toE4XName(core->internStringLatin1("item")->toAtom());
    const Multiname id = root->toE4XName(core->internStringLatin1("@id")->toAtom());

    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
    const char* xpath = query == Query::Descendants ? "//item" : "/*/item/@id";
    vhbench::compareWithPeer(
        state, 1,
        [&] {
            XMLListObject* found
                = query == Query::Descendants ? root->descendantsE4X(item) : root->getE4X(item)->getE4X(id);
            benchmark::DoNotOptimize(found->numItems());
        },
        [&] { benchmark::DoNotOptimize(xpathCount(doc, xpath)); });
    xmlFreeDoc(doc);
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}
BENCHMARK(BM_E4XQuery)
    ->ArgNames({ "query", "records" })
    ->Args({ int(Query::Descendants), 60000 })
    ->Args({ int(Query::ChildAttributes), 60000 })
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
