// bench/webview/PageParseBench.cpp
//
// The stage web view's page parser (tokenizer and page model) beside
// libxml2's HTML parser building its tree from the same page: some 200 KB
// of headings, paragraphs with links, character references, line breaks
// and images. Items are pages; the counter "ratio" is our time / libxml2's.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <cstdio>
#include <string>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "platform/linux/webview/HtmlPage.h"

namespace {

std::string page(long sections)
{
    std::string text = "<!DOCTYPE html><html><head><title>Games &amp; more</title>"
                       "<style>p { margin: 0 }</style></head><body>";
    char buffer[600];
    for (long i = 0; i < sections; ++i) {
        std::snprintf(buffer, sizeof buffer,
            "<h2>Section %ld</h2>\n<p>Paragraph %ld tells of <a href=\"/games/%ld.html\">game %ld</a>, "
            "its caf&eacute; &lt;levels&gt; and &#x263A; prizes,<br>then more words that fill the line "
            "for a while.</p>\n<p><img src=\"icons/%ld.png\" alt=\"icon\"> <a href=\"#s%ld\">top</a></p>\n",
            i, i, i, i, i, i);
        text += buffer;
    }
    return text + "</body></html>";
}

long ourParse(const std::string& text)
{
    const webpage::Document doc = webpage::parseDocument(text);
    return long(doc.blocks.size());
}

long libxmlParse(const std::string& text)
{
    htmlDocPtr doc = htmlReadMemory(text.data(), int(text.size()), "page.html", "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return -1;
    xmlFreeDoc(doc);
    return 1;
}

void BM_PageParse(benchmark::State& state)
{
    const std::string text = page(vhbench::smokeOr(state.range(0), 4));
    if (libxmlParse(text) < 0)
        state.SkipWithError("libxml2 refused the page");
    vhbench::compareWithPeer(
        state, 1, [&] { benchmark::DoNotOptimize(ourParse(text)); },
        [&] { benchmark::DoNotOptimize(libxmlParse(text)); });
}

// Argument: the number of sections (some 450 bytes each: 450 make 200 KB).
BENCHMARK(BM_PageParse)->Arg(450);

} // namespace
