// bench/fonts/TextAnalysisBench.cpp
//
// Paragraph analysis beside its peers on one mixed paragraph (Latin,
// Hebrew, Arabic, digits, brackets, marks; about 8000 code units):
//  - bidi levels (analyzeBidiLevels) beside FriBidi's paragraph levels with
//    bidi and bracket types;
//  - grapheme clusters (markAtoms) and word boundaries (markWords) beside
//    ICU's character and word BreakIterator walking every boundary.
// Both sides start from the text in memory with their buffers made before
// timing; the counter "ratio" is our time / the peer's. Items are code
// units.
#include <benchmark/benchmark.h>

#include <fribidi.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/TextBoundaries.h"

namespace {

using namespace fontengine;

std::u16string paragraph()
{
    const std::u16string pieces[] = {
        u"The quick brown fox (jumps) over 12 lazy dogs, ",
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024 [\u05D0\u05D1\u05D2] ",
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0661\u0662\u0663 ",
        u"caf\u00E9 na\u0308ive \u201Cquoted\u201D text; ",
    };
    std::u16string text;
    const long rounds = vhbench::smokeOr(50, 2);
    for (long i = 0; i < rounds; ++i)
        for (const std::u16string& p : pieces)
            text += p;
    return text;
}

struct Paragraph {
    std::u16string text = paragraph();
    GlyphBuffer* buffer = nullptr;

    Paragraph()
    {
        uint32_t error = 0;
        buffer = glyphBufferCreate(fontHeapAllocator(), &error, -1);
        glyphBufferAppendText(buffer, reinterpret_cast<const uint16_t*>(text.data()), 0, int32_t(text.size()),
            glyphDecodeUtf16, 0);
    }
    ~Paragraph() { glyphBufferDestroy(buffer); }
    int64_t units() const { return int64_t(text.size()); }
};

void BM_BidiLevels(benchmark::State& state)
{
    Paragraph p;
    std::vector<FriBidiChar> codes(p.text.begin(), p.text.end()); // all in the BMP
    std::vector<FriBidiCharType> types(codes.size());
    std::vector<FriBidiBracketType> brackets(codes.size());
    std::vector<FriBidiLevel> levels(codes.size());
    vhbench::compareWithPeer(
        state, p.units(), [&] { analyzeBidiLevels(p.buffer, 0, p.buffer->count); },
        [&] {
            FriBidiParType direction = FRIBIDI_PAR_ON;
            fribidi_get_bidi_types(codes.data(), FriBidiStrIndex(codes.size()), types.data());
            fribidi_get_bracket_types(
                codes.data(), FriBidiStrIndex(codes.size()), types.data(), brackets.data());
            benchmark::DoNotOptimize(fribidi_get_par_embedding_levels_ex(
                types.data(), brackets.data(), FriBidiStrIndex(codes.size()), &direction, levels.data()));
        });
}
BENCHMARK(BM_BidiLevels);

int64_t walk(icu::BreakIterator* it)
{
    int64_t n = 0;
    for (int32_t at = it->first(); at != icu::BreakIterator::DONE; at = it->next())
        ++n;
    return n;
}

void compareBoundaries(benchmark::State& state, bool words)
{
    Paragraph p;
    markAtoms(p.buffer, 0, p.buffer->count);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(words
            ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
            : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU break iterator");
        return;
    }
    const icu::UnicodeString text(false, p.text.data(), int32_t(p.text.size()));
    it->setText(text);
    vhbench::compareWithPeer(
        state, p.units(),
        [&] {
            if (words)
                markWords(p.buffer, 0, p.buffer->count);
            else
                benchmark::DoNotOptimize(markAtoms(p.buffer, 0, p.buffer->count));
        },
        [&] { benchmark::DoNotOptimize(walk(it.get())); });
}

void BM_GraphemeBoundaries(benchmark::State& state)
{
    compareBoundaries(state, false);
}
BENCHMARK(BM_GraphemeBoundaries);

void BM_WordBoundaries(benchmark::State& state)
{
    compareBoundaries(state, true);
}
BENCHMARK(BM_WordBoundaries);

} // namespace
