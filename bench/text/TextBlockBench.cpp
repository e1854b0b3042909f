// bench/text/TextBlockBench.cpp
//
// A text block's lines beside pango, both laying a 10,000-character Latin
// paragraph of Liberation Sans at 12 pixels into 300-pixel lines:
//   BM_TextBlockLines/ours: the paragraph a text block builds from its
//     content (one record per character with its format), analysed,
//     broken and shaped under a space justifier, then broken into lines
//     one after another as DoCreateTextLine does, each line's metrics
//     included;
//   BM_TextBlockLines/pango: pango_layout_set_text into a layout 300
//     pixels wide that wraps by words, and its line count.
// Items are paragraphs laid out; the counter "lines" is the line count.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <string>

#include "bench/BenchSmoke.h"
#include "text/engine/BlockParagraph.h"
#include "text/engine/EngineJustifier.h"
#include "text/engine/TextLayoutContext.h"
#include "text/fonts/BreakPolicy.h"

namespace {

constexpr int kBlockLinePixels = 300;
constexpr int32_t kBlockUnitsPerPixel = 2048;

const std::u16string& latinParagraph()
{
    static const std::u16string kText = [] {
        static const char16_t* const kWords[]
            = { u"vanilla", u"cone", u"with", u"sprinkles", u"and", u"a", u"cherry", u"strawberry", u"sundae",
                  u"for", u"the", u"table", u"by", u"window", u"waffle", u"chocolate" };
        const size_t length = size_t(vhbench::smokeOr(10000, 500));
        std::u16string text;
        for (size_t i = 0; text.size() < length; ++i) {
            text += kWords[(i * 7 + i / 3) % 16];
            text += u' ';
        }
        text.resize(length);
        return text;
    }();
    return kText;
}

// The engine's side: the layout context's device font and a space
// justifier, made once.
struct BlockSide {
    TextLayoutContext* context = TextLayoutContext::get();
    fontengine::FontInstance* font = context->findDeviceFont("Liberation Sans", false, false);
    fontengine::BreakPolicy* policy = nullptr;
    ParagraphFormat format;

    BlockSide()
    {
        fontengine::FontStatus status = 0;
        policy = makeSpaceJustifier(
            context->allocator(), &status, engineLocale("en", 2), SpaceJustifierSettings {});
        format.font = font;
        format.locale = engineLocale("en", 2);
    }
    ~BlockSide()
    {
        fontengine::policyDestroy(policy);
        TextLayoutContext::destroy();
    }

    int32_t layOut(const std::u16string& text)
    {
        BlockParagraph p(context->allocator(), 0, context);
        p.appendText(text.data(), int32_t(text.size()), 0, format);
        p.analyse();
        p.shape(policy, context->fallbackRegistry());
        BlockTabs tabs(nullptr, 0, false);
        int32_t lines = 0;
        for (int32_t start = 0; start < p.end();) {
            const fontengine::LineResult r = p.breakLine(
                start, kBlockLinePixels * kBlockUnitsPerPixel, false, policy, tabs.service(), nullptr);
            if (r.lineEnd <= start)
                break;
            benchmark::DoNotOptimize(p.metrics(start, r.lineEnd, 3, false, nullptr, 0));
            start = r.lineEnd;
            ++lines;
        }
        return lines;
    }
};

void BM_TextBlockLines_ours(benchmark::State& state)
{
    BlockSide ours;
    int32_t lines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lines = ours.layOut(latinParagraph()));
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextBlockLines_ours)->Name("BM_TextBlockLines/ours");

void BM_TextBlockLines_pango(benchmark::State& state)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, kBlockLinePixels * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // Pango takes UTF-8.
    std::string text;
    for (char16_t c : latinParagraph())
        text += char(c);
    int lines = 0;
    for (auto _ : state) {
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        benchmark::DoNotOptimize(lines = pango_layout_get_line_count(layout));
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations());
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
}
BENCHMARK(BM_TextBlockLines_pango)->Name("BM_TextBlockLines/pango");

} // namespace
