// bench/xml/FlatXMLTokenizerBench.cpp
//
// The flat tokenizers (XMLParser over 8-bit text, XMLParser16 over UTF-16)
// beside expat reading the same documents, attribute-heavy and text-heavy,
// once as UTF-8 and once as UTF-16. Items are the tokenizer's tokens, so
// both report tokens per second of one document; the counter "ratio" is
// our time / expat's.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLParser16.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTag16.h"
#include "player/xml/XMLTokens.h"

namespace {

// The benchmarks cast their first argument straight to this type, so the order here has to match
// the numbers in the Args lists at the end.
enum class Shape { Attributes, Text };

std::string document(Shape shape, long records)
{
    std::string text = "<?xml version=\"1.0\"?><root>";
    // Has to hold the longest record: snprintf would cut a longer one short, and the broken markup
    // would make expat refuse the document.
    char buffer[400];
    for (long i = 0; i < records; ++i) {
        // Record 1234 gets price "234.34" and code "c01234". These records are pure ASCII; the
        // text ones carry a two-byte character each, so both widths of toUtf16's input occur.
        if (shape == Shape::Attributes)
            std::snprintf(buffer, sizeof buffer,
                "<item id=\"%ld\" name=\"item %ld\" price=\"%ld.%02ld\" tag=\"a&amp;b\" code=\"c%05ld\"/>", i,
                i, i % 1000, i % 100, i);
        else
            std::snprintf(buffer, sizeof buffer,
                "<p n=\"%ld\">Paragraph %ld holds prose with &lt;markup&gt; escapes, caf\xC3\xA9 text and a "
                "<em>stressed</em> word, then more words to fill the line.</p>\n",
                i, i);
        text += buffer;
    }
    return text + "</root>";
}

// UTF-8 to UTF-16 for the documents above (no characters beyond the BMP).
std::u16string toUtf16(const std::string& text)
{
    std::u16string wide;
    for (size_t i = 0; i < text.size();) {
        // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then pass the
        // ASCII test below.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            wide.push_back(lead);
            i += 1;
        } else if (lead < 0xE0) {
            // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9. Continuation bytes are taken unchecked, so the
            // input must be well-formed UTF-8.
            wide.push_back(char16_t((lead & 0x1F) << 6 | (text[i + 1] & 0x3F)));
            i += 2;
        } else {
            wide.push_back(char16_t((lead & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F)));
            i += 3;
        }
    }
    return wide;
}

long tokenize8(const std::string& text)
{
    XMLParser parser;
    parser.setInput(text.c_str(), 7, false, true, false);
    XMLTag tag;
    long tokens = 0;
    // One tag is reused for the whole document. The count ends at the first result other than
    // kXMLToken.
    while (parser.getNext(tag, XMLEntityTable::player()) == kXMLToken)
        ++tokens;
    return tokens;
}

long tokenize16(const std::u16string& text)
{
    XMLParser16 parser;
    parser.setInput(text.c_str(), 7, false, false);
    XMLTag16 tag;
    long tokens = 0;
    while (parser.getNext(tag) == kXMLToken)
        ++tokens;
    return tokens;
}

// Counts expat's events so that nothing is optimised away.
long expatParse(const char* bytes, size_t size, const char* encoding)
{
    // A named encoding overrides detection, which the UTF-16 input needs, as it starts with no
    // byte order mark.
    XML_Parser parser = XML_ParserCreate(encoding);
    long events = 0;
    XML_SetUserData(parser, &events);
    // Start and end tags count separately, so an empty element adds two. The lambdas capture
    // nothing, as C callbacks require, and reach the count through the user data.
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(data); },
        [](void* data, const XML_Char*) { ++*static_cast<long*>(data); });
    XML_SetCharacterDataHandler(
        parser, [](void* data, const XML_Char*, int) { ++*static_cast<long*>(data); });
    // The final 1 marks this as the last piece, so an unclosed document fails too. Failure is told
    // by -1, which no count can be.
    if (XML_Parse(parser, bytes, int(size), 1) != XML_STATUS_OK)
        events = -1;
    XML_ParserFree(parser);
    return events;
}

void BM_FlatXML_Utf8(benchmark::State& state)
{
    const std::string text = document(Shape(state.range(0)), vhbench::smokeOr(state.range(1), 20));
    // Counted once, outside the timed work, to give the items of each pass.
    const long tokens = tokenize8(text);
    if (expatParse(text.data(), text.size(), "UTF-8") < 0)
        state.SkipWithError("expat refused the document");
    vhbench::compareWithPeer(
        state, tokens, [&] { benchmark::DoNotOptimize(tokenize8(text)); },
        [&] { benchmark::DoNotOptimize(expatParse(text.data(), text.size(), "UTF-8")); });
}

void BM_FlatXML_Utf16(benchmark::State& state)
{
    const std::u16string text
        = toUtf16(document(Shape(state.range(0)), vhbench::smokeOr(state.range(1), 20)));
    // The units are passed in memory order, which matches "UTF-16LE" on a little-endian machine.
    const auto* bytes = reinterpret_cast<const char*>(text.data());
    // expat takes bytes, two for each unit.
    const size_t size = text.size() * sizeof(char16_t);
    const long tokens = tokenize16(text);
    if (expatParse(bytes, size, "UTF-16LE") < 0)
        state.SkipWithError("expat refused the document");
    vhbench::compareWithPeer(
        state, tokens, [&] { benchmark::DoNotOptimize(tokenize16(text)); },
        [&] { benchmark::DoNotOptimize(expatParse(bytes, size, "UTF-16LE")); });
}

// Arguments: the shape (0 attributes, 1 text) and the number of records.
BENCHMARK(BM_FlatXML_Utf8)->Args({ 0, 10000 })->Args({ 1, 10000 });
BENCHMARK(BM_FlatXML_Utf16)->Args({ 0, 10000 })->Args({ 1, 10000 });

} // namespace
