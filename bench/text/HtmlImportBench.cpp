// bench/text/HtmlImportBench.cpp
//
// A field's HTML import beside libxml2's HTML parser reading the same
// text (htmlReadMemory, then the document freed). The text is 100 KB of
// paragraphs with fonts, bold and italic runs, links, line breaks and
// references, the form htmlText takes. Ours imports it whole into an HTML
// multiline field of the newest version (tokens, the format stack, text
// inserted with interned formats, one layout at the end) without word
// wrap and without a font, so that the import and not the measuring is
// timed; libxml2 builds its tree. Items are bytes; the counter "ratio" is
// our time / libxml2's.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/RichEdit.h"

namespace {

std::string htmlText(size_t bytes)
{
    std::string text;
    char buffer[512];
    for (long i = 0; text.size() < bytes; ++i) {
        std::snprintf(buffer, sizeof buffer,
            "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\">Paragraph %ld "
            "has <B>bold</B> and <I>italic</I> words, a <A HREF=\"http://example.org/%ld\" "
            "TARGET=\"_blank\">link</A>, caf\xC3\xA9 &amp; more<BR>then a second line.</FONT></P>",
            i, i);
        text += buffer;
    }
    return text;
}

void BM_HtmlImport(benchmark::State& state)
{
    const std::string text = htmlText(size_t(vhbench::smokeOr(100 * 1024, 2 * 1024)));
    ScriptPlayer movie(nullptr);
    movie.setVersion(RichEdit::kNewestVersion);
    const std::vector<uint8_t> record { uint8_t(RichEdit::kEmbedFonts | RichEdit::kMultiline),
        uint8_t((RichEdit::kEmbedFonts | RichEdit::kHtml) >> 8), 0 };
    EditTextCharacter character;
    character.bounds = SRECT { 0, 8000, 0, 8000 };
    character.data = record.data();
    character.length = int32_t(record.size());
    character.movie = &movie;
    RichEdit field(nullptr, nullptr, character);
    // Each round sets one of two texts, so that neither is ever the text
    // already shown.
    const std::string other = text + "<P>x</P>";
    bool flip = false;
    vhbench::compareWithPeer(
        state, int64_t(text.size()),
        [&] {
            flip = !flip;
            benchmark::DoNotOptimize(field.setHtmlText(flip ? text.c_str() : other.c_str(), true));
        },
        [&] {
            htmlDocPtr document = htmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8",
                HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            benchmark::DoNotOptimize(document);
            xmlFreeDoc(document);
        });
    state.counters["characters"] = double(field.textLength);
}
BENCHMARK(BM_HtmlImport)->Unit(benchmark::kMillisecond);

} // namespace
