// bench/fonts/ShapingBench.cpp
//
// Shaping a paragraph beside HarfBuzz's hb_shape: Latin in DejaVu Sans,
// Arabic in Noto Sans Arabic, Devanagari in Noto Sans Devanagari (about
// 4000 code units each). Each round goes from the text in memory to shaped
// glyphs: the engine fills a glyph buffer, analyses it (levels, atoms,
// words, scripts, kerning) and runs the driver; the peer fills its buffer,
// guesses the segment properties and shapes. Fonts are opened before
// timing. The peer has no paragraph analysis (it guesses one script and
// direction for the whole text), so the analysis is timed apart: "ratio"
// is our time without it / the peer's, "withAnalysis" the whole round's,
// "analysisShare" the analysis's part of our round. "glyphs" and
// "peerGlyphs" are the glyphs each side gives. Items are code units.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/ShapingDriver.h"

namespace {

using namespace fontengine;

struct ShapingFont {
    std::vector<uint8_t> bytes;
    FontFileAccessor* file = nullptr;
    FontInstance* font = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* peer = nullptr;

    explicit ShapingFont(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FontStatus status = 0;
        file = fontFileFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()), nullptr);
        font = file ? fontOpenDefault(fontHeapAllocator(), &status, file, 0) : nullptr;
        if (!font) {
            std::fprintf(stderr, "bench_fonts: cannot open %s\n", path);
            std::exit(1);
        }
        blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, 0);
        peer = hb_font_create(face);
    }
    ~ShapingFont()
    {
        hb_font_destroy(peer);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        fontClose(font);
        fontFileDestroy(file);
    }
};

std::u16string repeated(const std::u16string& sentence)
{
    std::u16string text;
    const long target = vhbench::smokeOr(4000, 200);
    while (long(text.size()) < target)
        text += sentence;
    return text;
}

void compareShaping(benchmark::State& state, const char* path, const std::u16string& sentence)
{
    ShapingFont font(path);
    const std::u16string text = repeated(sentence);
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    const int32_t length = int32_t(text.size());
    FontStatus status = 0;
    const int32_t size = fontGetUnitsPerEm(&status, font.font);
    using Clock = std::chrono::steady_clock;
    Clock::duration analysis {};
    Clock::duration ours {};
    Clock::duration peers {};
    int32_t glyphs = 0;
    uint32_t peerGlyphs = 0;
    vhbench::compareWithPeer(
        state, length,
        [&] {
            const auto start = Clock::now();
            uint32_t error = 0;
            GlyphBuffer* b = glyphBufferCreate(fontHeapAllocator(), &error, -1);
            glyphBufferAppendText(b, units, 0, length, glyphDecodeUtf16, 0);
            for (int32_t i = 0; i < b->count; ++i) {
                b->glyphs[i].font = font.font;
                b->glyphs[i].fontSize = size;
            }
            const auto analysing = Clock::now();
            analyzeText(b, 0, b->count);
            const auto analysed = Clock::now();
            glyphs = shapeRuns(b, 0, b->count, nullptr, 0);
            benchmark::DoNotOptimize(glyphs);
            glyphBufferDestroy(b);
            const auto end = Clock::now();
            analysis += analysed - analysing;
            ours += end - start;
        },
        [&] {
            const auto start = Clock::now();
            hb_buffer_t* b = hb_buffer_create();
            hb_buffer_add_utf16(b, units, length, 0, length);
            hb_buffer_guess_segment_properties(b);
            hb_shape(font.peer, b, nullptr, 0);
            peerGlyphs = hb_buffer_get_length(b);
            benchmark::DoNotOptimize(peerGlyphs);
            hb_buffer_destroy(b);
            peers += Clock::now() - start;
        });
    const double peerSeconds = std::chrono::duration<double>(peers).count();
    const double ourSeconds = std::chrono::duration<double>(ours).count();
    const double analysisSeconds = std::chrono::duration<double>(analysis).count();
    if (peerSeconds > 0 && ourSeconds > 0) {
        state.counters["ratio"] = (ourSeconds - analysisSeconds) / peerSeconds;
        state.counters["withAnalysis"] = ourSeconds / peerSeconds;
        state.counters["analysisShare"] = analysisSeconds / ourSeconds;
    }
    state.counters["glyphs"] = glyphs;
    state.counters["peerGlyphs"] = peerGlyphs;
}

void BM_ShapeLatin(benchmark::State& state)
{
    compareShaping(state, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        u"The quick brown fox jumps over the lazy dog; affine office traffic, WAVE AVATAR. ");
}
BENCHMARK(BM_ShapeLatin);

void BM_ShapeArabic(benchmark::State& state)
{
    compareShaping(state, "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
        u"\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0646 "
        u"\u0627\u0644\u0631\u062d\u064a\u0645 \u0643\u062a\u0628\u064e "
        u"\u0627\u0644\u0648\u064e\u0644\u064e\u062f\u064f "
        u"\u0644\u0627 \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645. ");
}
BENCHMARK(BM_ShapeArabic);

void BM_ShapeDevanagari(benchmark::State& state)
{
    compareShaping(state, "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
        u"\u0915\u093f\u0924\u093e\u092c \u0939\u093f\u0928\u094d\u0926\u0940 "
        u"\u0930\u093e\u0937\u094d\u091f\u094d\u0930 "
        u"\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0927\u0930\u094d\u092e "
        u"\u0935\u093f\u0926\u094d\u092f\u093e\u0932\u092f. ");
}
BENCHMARK(BM_ShapeDevanagari);

} // namespace
