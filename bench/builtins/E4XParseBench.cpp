// bench/builtins/E4XParseBench.cpp
//
// The E4X tree builder (E4XTreeBuilder::parse, building E4X nodes) and the
// serialiser (E4XSerialiser::toXMLString) over documents of a few MB,
// attribute-heavy, text-heavy and namespace-heavy, and one tag with 10^5
// attributes; beside libxml2 reading the same UTF-8 text into its tree and
// writing it back. The counter "ratio" is our time / libxml2's.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/XML.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/builtins/xml/E4XTreeBuilder.h"

namespace tvmplus {
namespace {

// Generates a synthetic XML document in one of four shapes, then times parsing it into a tree and
// writing it back, natively and with libxml2. The shape travels as an integer benchmark argument
// and is cast back to the enum. The text is built once, and both sides start from it in every
// round: the native one from a String made beforehand, the peer from the UTF-8 bytes. Each round
// covers parse and write together, so the ratio does not separate them.
enum class Shape { Attributes, Text, Namespaces, WideTag };

std::string document(Shape shape, long records)
{
    std::string text;
    // Holds one record at a time. snprintf cuts anything past 399 characters, which would leave
    // malformed XML, so a longer record template needs a larger buffer.
    char buffer[400];
    switch (shape) {
    case Shape::Attributes:
        text = "<items>";
        for (long i = 0; i < records; ++i) {
            // For i = 1234 this gives price 234.34, ok "false", code c01234 and group g10, so some
            // values repeat between records while id and name stay unique.
            std::snprintf(buffer, sizeof buffer,
                "<item id=\"%ld\" name=\"item %ld\" price=\"%ld.%02ld\" tag=\"a&amp;b\" ok=\"%s\" "
                "code=\"c%05ld\" group=\"g%ld\"/>",
                i, i, i % 1000, i % 100, (i & 1) ? "true" : "false", i, i % 17);
            text += buffer;
        }
        return text + "</items>";
    case Shape::Text:
        text = "<book>";
        for (long i = 0; i < records; ++i) {
            std::snprintf(buffer, sizeof buffer,
                "<para n=\"%ld\">Paragraph %ld holds ordinary prose with &lt;markup&gt; escapes, caf\xC3\xA9 "
                "text and a <em>stressed</em> word, then more words to fill the line.</para>",
                i, i);
            text += buffer;
        }
        return text + "</book>";
    case Shape::Namespaces:
        text = "<r:root xmlns:r=\"urn:root\" xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns=\"urn:default\">";
        for (long i = 0; i < records; ++i) {
            // Prefixes a and b resolve to the root's declarations, while c is declared anew on
            // every value element, cycling through five URIs. For i = 8 the kind is k1 and the URI
            // urn:c3. The unprefixed note falls in the default namespace.
            std::snprintf(buffer, sizeof buffer,
                "<a:entry a:key=\"%ld\" b:kind=\"k%ld\"><b:value xmlns:c=\"urn:c%ld\" c:x=\"1\">%ld</b:value>"
                "<note>n</note></a:entry>",
                i, i % 7, i % 5, i);
            text += buffer;
        }
        return text + "</r:root>";
    case Shape::WideTag:
        text = "<wide";
        for (long i = 0; i < records; ++i) {
            // The counter keeps the names distinct, as XML forbids repeating an attribute within a
            // tag.
            std::snprintf(buffer, sizeof buffer, " a%ld=\"%ld\"", i, i);
            text += buffer;
        }
        return text + "/>";
    }
    return text;
}

void BM_E4XParseAndWrite(benchmark::State& state)
{
    const auto shape = Shape(state.range(0));
    // The wide tag has its own count and ignores the second argument, which is why it is
    // registered with 0.
    const long records
        = shape == Shape::WideTag ? vhbench::smokeOr(100000, 50) : vhbench::smokeOr(state.range(1), 20);
    const std::string text = document(shape, records);

    library_host::LibraryHost host;
    TvmCore* core = host.core();
    XMLClass* xml = builtinlib::XML_class(host.toplevel());
    Namespace* pub = core->publicNamespace();
    String* source = core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    // A process-wide libxml2 setting that drops ignorable blank text and lets the format argument
    // of xmlDocDumpFormatMemory indent the output.
    xmlKeepBlanksDefault(0);
    vhbench::compareWithPeer(
        state, int64_t(text.size()),
        [&] {
            E4XNode* root = E4XTreeBuilder::parse(xml, source, nullptr, pub);
            E4XSerialiser serialiser(xml, pub);
            benchmark::DoNotOptimize(serialiser.toXMLString(root));
        },
        [&] {
            // XML_PARSE_HUGE lifts the parser's built-in size limits.
            xmlDocPtr doc
                = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
            xmlChar* out = nullptr;
            int length = 0;
            xmlDocDumpFormatMemory(doc, &out, &length, 1);
            benchmark::DoNotOptimize(length);
            // libxml2 allocates the output and leaves it to the caller, so both it and the tree
            // are released within the round. The peer's time includes that.
            xmlFree(out);
            xmlFreeDoc(doc);
        });
    state.SetLabel(std::to_string(text.size() / 1024) + " KB");
}
BENCHMARK(BM_E4XParseAndWrite)
    ->ArgNames({ "shape", "records" })
    ->Args({ int(Shape::Attributes), 20000 })
    ->Args({ int(Shape::Attributes), 80000 })
    ->Args({ int(Shape::Text), 6000 })
    ->Args({ int(Shape::Text), 50000 })
    ->Args({ int(Shape::Namespaces), 12000 })
    ->Args({ int(Shape::Namespaces), 60000 })
    ->Args({ int(Shape::WideTag), 0 })
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tvmplus
