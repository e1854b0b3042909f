// bench/fonts/LineBreakBench.cpp
//
// Line breaking beside ICU's line BreakIterator on one long mixed paragraph
// (Latin, Hebrew, Arabic, digits, punctuation; about 9000 code units):
//  - break opportunities: analyzeLineBreaks with the space policy beside
//    the iterator walking every line boundary;
//  - composition: every line of the paragraph composed at 300 points with
//    justification (composeLine) beside the iterator's boundaries made
//    into the same lines from the same advances. Both sides do the same
//    work: find the break opportunities anew each round (so each round
//    makes and analyses a fresh buffer untimed, then times
//    analyzeLineBreaks and the composition), end a line at the last
//    opportunity that fits or at the first that overflows when its word
//    spaces shrink less than the fitting line's would stretch, and write
//    the spacing of every code unit of every line, the word spaces of all
//    but the last line justified. Ours reads its advances from the glyph
//    records, the peer from a table. "lines" and "peerLines" are the lines
//    each side made, "sameLines" how many end at the same place; "breakUs",
//    "composeUs" and "peerUs" are each part's microseconds a round. After
//    the timed rounds the two line lists are compared whole, each line's
//    end and its width as spaced (advances and spacing of its code units):
//    a difference fails the benchmark.
// The buffers are made and analysed before timing; the counter "ratio" is
// our time / the peer's. Items are code units.
#include <benchmark/benchmark.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LineComposer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/TextBoundaries.h"

namespace {

using namespace fontengine;

constexpr int32_t kPoint = 2048;
constexpr int32_t kWidth = 300 * kPoint;

std::u16string paragraph()
{
    const std::u16string pieces[] = {
        u"The quick brown fox (jumps) over 12 lazy dogs, and then some more words follow here. ",
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024 [\u05D0\u05D1\u05D2] ",
        u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0661\u0662\u0663 ",
        u"caf\u00E9 na\u0308ive \u201Cquoted\u201D text; well-known self-evident co-operation! ",
    };
    std::u16string text;
    const long rounds = vhbench::smokeOr(40, 2);
    for (long i = 0; i < rounds; ++i)
        for (const std::u16string& p : pieces)
            text += p;
    return text;
}

int32_t advanceOf(char16_t c)
{
    if (c == u' ')
        return 3 * kPoint;
    if (c >= 0x300 && c < 0x370)
        return 0;
    return int32_t(5 + c % 5) * kPoint;
}

struct Paragraph {
    std::u16string text = paragraph();
    BreakPolicy* policy = nullptr;
    GlyphBuffer* buffer = nullptr;

    Paragraph()
    {
        FontStatus status = 0;
        policy = spacePolicyCreate(fontHeapAllocator(), &status, localeFind("en", 2));
        buffer = analysed();
    }
    // A buffer of the text with its paragraph analysed, no break found yet.
    GlyphBuffer* analysed() const
    {
        uint32_t error = 0;
        GlyphBuffer* b = glyphBufferCreate(fontHeapAllocator(), &error, -1);
        glyphBufferAppendText(
            b, reinterpret_cast<const uint16_t*>(text.data()), 0, int32_t(text.size()), glyphDecodeUtf16, 0);
        analyzeText(b, 0, b->count);
        return b;
    }
    ~Paragraph()
    {
        glyphBufferDestroy(buffer);
        policyDestroy(policy);
    }
    int64_t units() const { return int64_t(text.size()); }
    // Glyph records with the advances of their characters (all in the BMP).
    static void giveAdvances(GlyphBuffer* buffer)
    {
        for (int32_t k = 0; k < buffer->count; ++k) {
            GlyphRecord& r = buffer->glyphs[k];
            const int32_t w = advanceOf(char16_t(r.glyph));
            r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGlyph);
            r.advance = r.extentAfter = w;
            r.fontSize = 12 * kPoint;
        }
    }
};

std::unique_ptr<icu::BreakIterator> lineIterator(benchmark::State& state, const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU line break iterator");
        return nullptr;
    }
    it->setText(text);
    return it;
}

void BM_LineBreakOpportunities(benchmark::State& state)
{
    Paragraph p;
    const icu::UnicodeString text(false, p.text.data(), int32_t(p.text.size()));
    std::unique_ptr<icu::BreakIterator> it = lineIterator(state, text);
    if (!it)
        return;
    vhbench::compareWithPeer(
        state, p.units(),
        [&] {
            // The opportunities the format did not set are found anew each time.
            for (int32_t k = 0; k <= p.buffer->count; ++k)
                p.buffer->charMap[k].high
                    = glyphBitsSet(p.buffer->charMap[k].high, kJoinBreak, JoinBreakUnresolved);
            analyzeLineBreaks(p.buffer, 0, p.buffer->count, p.policy);
        },
        [&] {
            int64_t n = 0;
            for (int32_t at = it->first(); at != icu::BreakIterator::DONE; at = it->next())
                ++n;
            benchmark::DoNotOptimize(n);
        });
}
BENCHMARK(BM_LineBreakOpportunities);

void BM_LineComposition(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Paragraph p;
    const icu::UnicodeString text(false, p.text.data(), int32_t(p.text.size()));
    std::unique_ptr<icu::BreakIterator> it = lineIterator(state, text);
    if (!it)
        return;
    std::vector<int32_t> advances(p.text.size());
    std::vector<int32_t> spacing(p.text.size());
    // Each side's line ends, to count those that are the same (one record
    // a code unit: the text is all in the BMP).
    std::vector<int32_t> ourEnds;
    std::vector<int32_t> peerEnds;
    ourEnds.reserve(p.text.size());
    peerEnds.reserve(p.text.size());
    for (size_t i = 0; i < p.text.size(); ++i)
        advances[i] = advanceOf(p.text[i]);
    int32_t ourLines = 0;
    int32_t peerLines = 0;
    // Every line of an analysed buffer with its breaks found, its ends
    // into ourEnds and, given results, each line's result there; the
    // count of lines.
    const auto composeAll = [&](GlyphBuffer* b, std::vector<LineResult>* results) {
        int32_t start = 0;
        int32_t lines = 0;
        ourEnds.clear();
        while (start < b->count) {
            LineResult r {};
            composeLine(b, start, b->count, kWidth, 1, 0, p.policy, nullptr, nullptr, nullptr, &r);
            start = r.lineEnd;
            ourEnds.push_back(start);
            if (results)
                results->push_back(r);
            ++lines;
        }
        return lines;
    };
    Clock::duration ours {};
    Clock::duration oursBreaking {};
    Clock::duration peers {};
    int64_t rounds = 0;
    vhbench::compareWithPeer(
        state, p.units(),
        [&] {
            GlyphBuffer* b = p.analysed();
            const auto breaking = Clock::now();
            analyzeLineBreaks(b, 0, b->count, p.policy);
            const auto broken = Clock::now();
            Paragraph::giveAdvances(b);
            const auto composing = Clock::now();
            const int32_t lines = composeAll(b, nullptr);
            ours += (broken - breaking) + (Clock::now() - composing);
            oursBreaking += broken - breaking;
            ++rounds;
            ourLines = lines;
            benchmark::DoNotOptimize(lines);
            glyphBufferDestroy(b);
        },
        [&] {
            // The same lines as ours: the last boundary whose text (trailing
            // spaces left out) fits, or the first that overflows when its
            // word spaces shrink less than the fitting line's would stretch
            // (stretch to 1.5 and shrink to 0.75 of their advance, the
            // space policy's word spaces); then every line but the last is
            // justified by its inner spaces, every code unit's spacing
            // written as ours writes every record's.
            const auto start = Clock::now();
            const auto isSpace = [&](int32_t i) { return p.text[size_t(i)] == u' '; };
            // The line [from, to) spread by diff over its inner spaces, of
            // advances summing to spaces.
            const auto justify = [&](int32_t from, int32_t to, int64_t diff, int64_t spaces) {
                int32_t visibleEnd = to;
                while (visibleEnd > from && isSpace(visibleEnd - 1))
                    --visibleEnd;
                for (int32_t i = from; i < to; ++i)
                    spacing[size_t(i)] = isSpace(i) && i < visibleEnd && spaces > 0
                        ? int32_t(diff * advances[size_t(i)] / spaces)
                        : 0;
            };
            int32_t lines = 0;
            int32_t lineStart = 0;
            int32_t lastFit = -1;
            int64_t fitVisible = 0;
            int64_t fitSpaces = 0;
            int64_t width = 0;
            int64_t spaces = 0;
            peerEnds.clear();
            int32_t at = it->first();
            for (int32_t next = it->next(); next != icu::BreakIterator::DONE; next = it->next()) {
                for (int32_t i = at; i < next; ++i) {
                    width += advances[size_t(i)];
                    spaces += isSpace(i) ? advances[size_t(i)] : 0;
                }
                int64_t trailing = 0;
                for (int32_t i = next - 1; i >= at && isSpace(i); --i)
                    trailing += advances[size_t(i)];
                const int64_t visible = width - trailing;
                const int64_t inner = spaces - trailing;
                if (visible > kWidth && lastFit > lineStart) {
                    const int64_t stretch = kWidth - fitVisible;
                    const int64_t shrink = visible - kWidth;
                    const bool stretchFits = 2 * stretch <= fitSpaces;
                    const bool shrinkFits = 4 * shrink <= inner;
                    // shrink / (inner / 4) below stretch / (fitSpaces / 2)
                    const bool takeOverflow
                        = shrinkFits && (!stretchFits || 4 * shrink * fitSpaces < 2 * stretch * inner);
                    const int32_t end = takeOverflow ? next : lastFit;
                    justify(
                        lineStart, end, takeOverflow ? -shrink : stretch, takeOverflow ? inner : fitSpaces);
                    ++lines;
                    peerEnds.push_back(end);
                    lineStart = end;
                    width = spaces = 0;
                    for (int32_t i = lineStart; i < next; ++i) {
                        width += advances[size_t(i)];
                        spaces += isSpace(i) ? advances[size_t(i)] : 0;
                    }
                    fitVisible = width - (lineStart < next ? trailing : 0);
                    fitSpaces = spaces - (lineStart < next ? trailing : 0);
                } else {
                    fitVisible = visible;
                    fitSpaces = inner;
                }
                lastFit = next;
                at = next;
            }
            justify(lineStart, int32_t(p.text.size()), 0, 0);
            peerEnds.push_back(int32_t(p.text.size()));
            peerLines = lines + 1;
            benchmark::DoNotOptimize(peerLines);
            benchmark::DoNotOptimize(spacing.data());
            peers += Clock::now() - start;
        });
    if (peers.count() > 0)
        state.counters["ratio"]
            = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(peers).count();
    if (rounds > 0) {
        // Microseconds a round: our breaks and composition apart.
        const auto micros = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / double(rounds);
        };
        state.counters["breakUs"] = micros(oursBreaking);
        state.counters["composeUs"] = micros(ours - oursBreaking);
        state.counters["peerUs"] = micros(peers);
    }
    int32_t same = 0;
    for (size_t i = 0; i < ourEnds.size() && i < peerEnds.size(); ++i)
        same += ourEnds[i] == peerEnds[i] ? 1 : 0;
    state.counters["sameLines"] = same;
    // The whole line lists: ours from one more composition, untimed, the
    // peer's from its last round's spacing. The label "hash" is of all
    // ours says (each line's result, each record's spacing and joins):
    // a change meant to keep every answer keeps it. The ends are the same; the
    // widths may differ by a unit for each word space, which each side
    // rounds on its own (the peer down, ours to the nearest).
    struct Line {
        int32_t end;
        int64_t width; // advances and spacing of the line's code units
        int32_t spaces;
    };
    std::vector<Line> ourList;
    std::vector<Line> peerList;
    const auto spacesIn = [&](int32_t from, int32_t end) {
        int32_t n = 0;
        for (int32_t i = from; i < end; ++i)
            n += p.text[size_t(i)] == u' ' ? 1 : 0;
        return n;
    };
    GlyphBuffer* b = p.analysed();
    analyzeLineBreaks(b, 0, b->count, p.policy);
    Paragraph::giveAdvances(b);
    std::vector<LineResult> results;
    composeAll(b, &results);
    std::vector<int32_t> said;
    for (const LineResult& r : results)
        said.insert(said.end(), { r.contentEnd, r.lineEnd, r.naturalWidth, r.finalWidth, r.breakKind });
    for (int32_t k = 0; k < b->count; ++k) {
        const GlyphRecord& r = b->glyphs[k];
        said.insert(said.end(), { r.spaceAfter, r.extra->spaceBefore, int32_t(b->charMap[k].high) });
    }
    vhbench::recordOutputHash(state, vhbench::outputHash(said.data(), said.size() * sizeof(int32_t)));
    int32_t from = 0;
    for (const int32_t end : ourEnds) {
        int64_t width = 0;
        for (int32_t k = from; k < end; ++k) {
            const GlyphRecord& r = b->glyphs[k];
            width += int64_t(r.advance) + r.spaceAfter + r.extra->spaceBefore;
        }
        ourList.push_back({ end, width, spacesIn(from, end) });
        from = end;
    }
    glyphBufferDestroy(b);
    from = 0;
    for (const int32_t end : peerEnds) {
        int64_t width = 0;
        for (int32_t i = from; i < end; ++i)
            width += int64_t(advances[size_t(i)]) + spacing[size_t(i)];
        peerList.push_back({ end, width, spacesIn(from, end) });
        from = end;
    }
    bool sameList = ourList.size() == peerList.size();
    for (size_t i = 0; sameList && i < ourList.size(); ++i) {
        const Line& o = ourList[i];
        const Line& q = peerList[i];
        sameList = o.end == q.end && o.width - q.width <= o.spaces && q.width - o.width <= o.spaces;
    }
    if (!sameList)
        state.SkipWithError("our lines and the peer's differ in their ends or widths");
    state.counters["lines"] = ourLines;
    state.counters["peerLines"] = peerLines;
}
BENCHMARK(BM_LineComposition);

} // namespace
