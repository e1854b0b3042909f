// bench/text/TextBench.cpp
//
// Classic text layout beside pango, both measuring Liberation Sans at 12
// pixels in a 400-pixel column:
//   BM_LayoutWrapped/*: 2 KB of words in paragraphs of about 400 bytes,
//     laid out whole (ours: setTextUtf8 into a word-wrapping field; pango:
//     pango_layout_set_text and pango_layout_get_pixel_extents).
//   BM_OneCharacterEdit/*: one character typed into the middle of the laid
//     out text and deleted again (ours relays out from the edited line to
//     its paragraph's end; pango lays the whole text out again for each
//     of the two texts).
//   BM_CharIndexAtPoint/*: the character under the centre of every
//     character of the laid out 2 KB text (ours: getCharIndexAtPoint;
//     pango: pango_layout_xy_to_index).
//   BM_CharBoundaries/*: the rectangle of every character (ours:
//     getCharBoundaries; pango: pango_layout_index_to_pos).
//   BM_MeasureParagraph/*: the width of one paragraph of about 400 bytes on
//     one line, in device fonts (ours: CTDeviceTextContext::measureText
//     with the font engine's glyphs and advances; pango: an unwrapped
//     layout's logical extents).
//   BM_WrapWords/*, BM_WrapOneWord/*: one paragraph of 1, 10 and 100 KB,
//     of words or of one word, wrapped into the column (a word wider than
//     the column is cut between characters: pango wraps by words and
//     characters, its one word only up to 10 KB); BM_WrapBesideMargin/ours wraps the paragraph of words
//     in a 200-pixel field whose 3,900-twip left margin leaves less than a
//     character. Each reports its growth against the paragraph's length,
//     which should be linear.
// Items are layouts (edits: two per iteration), characters queried, or
// paragraphs measured; the counter "found" counts the points that hit their
// own character.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSmoke.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/RichEdit.h"

namespace {

constexpr int kColumnPixels = 400;

std::string sampleText(size_t bytes)
{
    static const char* const kWords[] = { "vanilla", "cone", "with", "sprinkles", "and", "a", "cherry",
        "strawberry", "sundae", "for", "the", "table", "by", "window", "waffle", "chocolate" };
    std::string text;
    size_t paragraph = 0;
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += kWords[(i * 7 + i / 3) % 16];
        if (text.size() - paragraph > 400) {
            text += '\r';
            paragraph = text.size();
        } else {
            text += ' ';
        }
    }
    return text;
}

struct OurField {
    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> record = { uint8_t(RichEdit::kWordWrap | RichEdit::kMultiline), 0, 0 };
    std::unique_ptr<RichEdit> edit;

    explicit OurField(int32_t columnPixels = kColumnPixels)
    {
        installPlatformTextRenderer();
        movie.setVersion(10);
        EditTextCharacter character;
        character.bounds = SRECT { 0, columnPixels * 20, 0, 60000 };
        character.data = record.data();
        character.length = int32_t(record.size());
        character.movie = &movie;
        edit = std::make_unique<RichEdit>(nullptr, nullptr, character);
        edit->currentCharFormat.setFace("Liberation Sans", 10);
        edit->currentCharFormat.size = -240;
        edit->setTextBounds(character.bounds);
    }
};

// Pango's font map keeps fontconfig's caches and readies its
// configuration on a thread of its own. One map serves every field and is
// dropped at exit. Fontconfig itself is left up: what it keeps stays
// reachable from its globals, and shutting it down at exit aborted the
// program whenever another static still held one of its caches.
struct SharedFontMap {
    PangoFontMap* map = nullptr;
    PangoFontMap* get()
    {
        if (!map)
            map = pango_cairo_font_map_new();
        return map;
    }
    ~SharedFontMap()
    {
        if (map)
            g_object_unref(map);
    }
} g_sharedFontMap;

struct PangoField {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;

    PangoField()
    {
        context = pango_font_map_create_context(g_sharedFontMap.get());
        layout = pango_layout_new(context);
        PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
        pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_width(layout, kColumnPixels * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    ~PangoField()
    {
        g_object_unref(layout);
        g_object_unref(context);
    }
    int layOut(const std::string& text)
    {
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        return logical.height;
    }
};

const std::string& text()
{
    static const std::string kText = sampleText(size_t(vhbench::smokeOr(2048, 200)));
    return kText;
}

void BM_LayoutWrapped_ours(benchmark::State& state)
{
    OurField field;
    for (auto _ : state) {
        field.edit->setTextUtf8(text().c_str());
        benchmark::DoNotOptimize(field.edit->lineCount());
    }
    state.counters["lines"] = field.edit->lineCount();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutWrapped_ours)->Name("BM_LayoutWrapped/ours");

void BM_LayoutWrapped_pango(benchmark::State& state)
{
    PangoField field;
    for (auto _ : state)
        benchmark::DoNotOptimize(field.layOut(text()));
    state.counters["lines"] = pango_layout_get_line_count(field.layout);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutWrapped_pango)->Name("BM_LayoutWrapped/pango");

void BM_OneCharacterEdit_ours(benchmark::State& state)
{
    OurField field;
    field.edit->setTextUtf8(text().c_str());
    const int64_t middle = field.edit->textLength / 2;
    const uint16_t typed = 'x';
    for (auto _ : state) {
        field.edit->setSelection(middle, middle, false);
        field.edit->insertText(&typed, 1, true, false);
        field.edit->deleteText(middle, middle + 1);
        benchmark::DoNotOptimize(field.edit->lineCount());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_OneCharacterEdit_ours)->Name("BM_OneCharacterEdit/ours");

void BM_OneCharacterEdit_pango(benchmark::State& state)
{
    PangoField field;
    std::string edited = text();
    edited.insert(edited.size() / 2, "x");
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.layOut(edited));
        benchmark::DoNotOptimize(field.layOut(text()));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_OneCharacterEdit_pango)->Name("BM_OneCharacterEdit/pango");

// The centre of every character's box as a point the field reads back
// (boxes of a version-10 field sit 40 twips in; its points are read 1
// pixel right and 1 up).
std::vector<std::pair<double, double>> ourCentres(RichEdit& edit)
{
    std::vector<std::pair<double, double>> centres;
    for (int64_t i = 0; i < edit.textLength; ++i) {
        SRECT box;
        if (edit.getCharBoundaries(i, &box, false))
            centres.push_back(
                { (box.xmin + box.xmax - 80) / 40.0 - 1, (box.ymin + box.ymax - 80) / 40.0 + 1 });
        else
            centres.push_back({ -1000, -1000 });
    }
    return centres;
}

void BM_CharIndexAtPoint_ours(benchmark::State& state)
{
    OurField field;
    field.edit->setTextUtf8(text().c_str());
    const auto centres = ourCentres(*field.edit);
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < centres.size(); ++i)
            found += field.edit->getCharIndexAtPoint(centres[i].first, centres[i].second) == int64_t(i);
    }
    state.counters["found"] = double(found);
    state.SetItemsProcessed(state.iterations() * int64_t(centres.size()));
}
BENCHMARK(BM_CharIndexAtPoint_ours)->Name("BM_CharIndexAtPoint/ours");

void BM_CharIndexAtPoint_pango(benchmark::State& state)
{
    PangoField field;
    field.layOut(text());
    const int n = int(text().size()); // ASCII: bytes are characters
    std::vector<PangoRectangle> boxes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pango_layout_index_to_pos(field.layout, i, &boxes[size_t(i)]);
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < n; ++i) {
            const PangoRectangle& box = boxes[size_t(i)];
            int index = 0;
            int trailing = 0;
            if (pango_layout_xy_to_index(
                    field.layout, box.x + box.width / 2, box.y + box.height / 2, &index, &trailing))
                found += index == i;
        }
    }
    state.counters["found"] = double(found);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CharIndexAtPoint_pango)->Name("BM_CharIndexAtPoint/pango");

void BM_CharBoundaries_ours(benchmark::State& state)
{
    OurField field;
    field.edit->setTextUtf8(text().c_str());
    const int64_t n = field.edit->textLength;
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            SRECT box;
            benchmark::DoNotOptimize(field.edit->getCharBoundaries(i, &box, false));
            benchmark::DoNotOptimize(box);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CharBoundaries_ours)->Name("BM_CharBoundaries/ours");

void BM_CharBoundaries_pango(benchmark::State& state)
{
    PangoField field;
    field.layOut(text());
    const int n = int(text().size());
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            PangoRectangle box;
            pango_layout_index_to_pos(field.layout, i, &box);
            benchmark::DoNotOptimize(box);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CharBoundaries_pango)->Name("BM_CharBoundaries/pango");

} // namespace

namespace {

const std::u16string& paragraph()
{
    static const std::u16string kParagraph = [] {
        const std::string utf8 = sampleText(size_t(vhbench::smokeOr(400, 100)));
        std::u16string units(utf8.begin(), utf8.end()); // ASCII words
        for (char16_t& c : units)
            if (c == u'\r')
                c = u' ';
        return units;
    }();
    return kParagraph;
}

void BM_MeasureParagraph_ours(benchmark::State& state)
{
    installPlatformTextRenderer();
    ECharFormat format;
    format.setFace("Liberation Sans", 10);
    format.size = -240;
    CTDeviceTextContext device(nullptr);
    device.setFormat(format, 10);
    const std::u16string& text = paragraph();
    const TextRunChars run { reinterpret_cast<const uint16_t*>(text.data()), 1 };
    int32_t width = 0;
    for (auto _ : state) {
        width = device.measureText(run, int32_t(text.size()), 10);
        benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureParagraph_ours)->Name("BM_MeasureParagraph/ours");

void BM_MeasureParagraph_pango(benchmark::State& state)
{
    PangoField field;
    pango_layout_set_width(field.layout, -1);
    const std::u16string& units = paragraph();
    const std::string text(units.begin(), units.end());
    int width = 0;
    for (auto _ : state) {
        pango_layout_set_text(field.layout, text.c_str(), int(text.size()));
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(field.layout, &ink, &logical);
        width = logical.width;
        benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureParagraph_pango)->Name("BM_MeasureParagraph/pango");

// One paragraph of the given length: words, or one word.
std::string wrapText(size_t bytes, bool oneWord)
{
    if (oneWord)
        return std::string(bytes, 'w');
    std::string text = sampleText(bytes);
    for (char& c : text)
        if (c == '\r')
            c = ' ';
    return text;
}

void wrapSizesUpTo(benchmark::internal::Benchmark* b, long largest)
{
    for (const long kilobytes : { 1L, 10L, 100L })
        if (kilobytes <= largest && (kilobytes == 1 || !vhbench::benchSmoke()))
            b->Arg(kilobytes);
    b->Complexity(benchmark::oN);
}

void wrapSizes(benchmark::internal::Benchmark* b)
{
    wrapSizesUpTo(b, 100);
}

// Pango's cutting of one word grows with the square of its length (some
// 10 s for 100 KB): it stops at 10 KB.
void wrapSizesOfPangoWord(benchmark::internal::Benchmark* b)
{
    wrapSizesUpTo(b, 10);
}

void wrapOurs(benchmark::State& state, bool oneWord, int32_t columnPixels, int32_t leftMargin)
{
    const std::string text = wrapText(size_t(state.range(0)) * 1024, oneWord);
    OurField field(columnPixels);
    field.edit->currentParaFormat.leftMargin = leftMargin;
    for (auto _ : state) {
        field.edit->setTextUtf8(text.c_str());
        benchmark::DoNotOptimize(field.edit->lineCount());
    }
    state.counters["lines"] = field.edit->lineCount();
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void wrapPango(benchmark::State& state, bool oneWord)
{
    const std::string text = wrapText(size_t(state.range(0)) * 1024, oneWord);
    PangoField field;
    pango_layout_set_wrap(field.layout, PANGO_WRAP_WORD_CHAR);
    for (auto _ : state)
        benchmark::DoNotOptimize(field.layOut(text));
    state.counters["lines"] = pango_layout_get_line_count(field.layout);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void BM_WrapWords_ours(benchmark::State& state)
{
    wrapOurs(state, false, kColumnPixels, 0);
}
BENCHMARK(BM_WrapWords_ours)->Name("BM_WrapWords/ours")->Apply(wrapSizes);

void BM_WrapWords_pango(benchmark::State& state)
{
    wrapPango(state, false);
}
BENCHMARK(BM_WrapWords_pango)->Name("BM_WrapWords/pango")->Apply(wrapSizes);

void BM_WrapOneWord_ours(benchmark::State& state)
{
    wrapOurs(state, true, kColumnPixels, 0);
}
BENCHMARK(BM_WrapOneWord_ours)->Name("BM_WrapOneWord/ours")->Apply(wrapSizes);

void BM_WrapOneWord_pango(benchmark::State& state)
{
    wrapPango(state, true);
}
BENCHMARK(BM_WrapOneWord_pango)->Name("BM_WrapOneWord/pango")->Apply(wrapSizesOfPangoWord);

void BM_WrapBesideMargin_ours(benchmark::State& state)
{
    wrapOurs(state, false, 200, 3900);
}
BENCHMARK(BM_WrapBesideMargin_ours)->Name("BM_WrapBesideMargin/ours")->Apply(wrapSizes);

} // namespace
