// text/fonts/tests/LineLayoutTestSupport.h
//
// What the text-block engine hands line composition, in the tests' own
// small form: a tab service of 48-point stops (or a list of stops), a
// decimal service that looks for the full stop in the text, a hyphenator
// over a short word list, and paragraphs "shaped" without a font: every
// character becomes a glyph whose advance the test chooses.
#pragma once

#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LineComposer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fontengine::test {

constexpr int32_t kPoint = 2048; // one point in layout units

// Stops every 48 points, or the listed ones (then none after the last).
struct TestTabs {
    TabService base { next, beyond };
    std::vector<TabStop> stops;
    bool allowBeyond = false;

    static int32_t next(TabService* s, int32_t x, TabStop* out)
    {
        auto* self = reinterpret_cast<TestTabs*>(s);
        if (self->stops.empty()) {
            const int64_t step = 48 * kPoint;
            *out = { int32_t((int64_t(x) / step + 1) * step), TabStart, 0 };
            return 1;
        }
        for (const TabStop& t : self->stops)
            if (t.position > x) {
                *out = t;
                return 1;
            }
        return 0;
    }
    static int32_t beyond(TabService* s) { return reinterpret_cast<TestTabs*>(s)->allowBeyond ? 1 : 0; }
};

// The decimal character of every token is the full stop of the text.
struct TestDecimals {
    DecimalService base { isDecimal };
    std::u16string text;
    static int32_t isDecimal(DecimalService* s, int32_t offset, int32_t)
    {
        const std::u16string& t = reinterpret_cast<TestDecimals*>(s)->text;
        return offset >= 0 && size_t(offset) < t.size() && t[size_t(offset)] == u'.' ? 1 : 0;
    }
};

// A paragraph of codes, analysed and broken by policy, then given glyph
// records (the code point as glyph index) of the advances width() says, at
// a font size of 12 points.
struct TestParagraph {
    FontAllocator* allocator;
    GlyphBuffer* buffer = nullptr;
    static constexpr int32_t kSize = 12 * kPoint;

    TestParagraph(FontAllocator* a, const std::u16string& text, BreakPolicy* policy,
        const std::function<int32_t(char16_t)>& width, int32_t baseLevel = 0)
        : allocator(a)
    {
        buffer = bufferOf(a, codesOf(text), baseLevel);
        analyzeText(buffer, 0, buffer->count);
        analyzeLineBreaks(buffer, 0, buffer->count, policy);
        for (int32_t k = 0; k < buffer->count; ++k) {
            GlyphRecord& r = buffer->glyphs[k];
            const int32_t w = width(char16_t(r.glyph));
            r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGlyph);
            r.advance = w;
            r.extentAfter = w;
            r.fontSize = kSize;
        }
    }
    ~TestParagraph() { glyphBufferDestroy(buffer); }
    TestParagraph(const TestParagraph&) = delete;
    TestParagraph& operator=(const TestParagraph&) = delete;
};

// Letters 10 points wide, spaces 5, everything else 8.
inline int32_t plainWidth(char16_t c)
{
    if (c == u' ')
        return 5 * kPoint;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return 10 * kPoint;
    return 8 * kPoint;
}

// Hyphenates the words of its list at their marked points ("hy-phen"),
// longest form first; each form is a buffer of the prefix and a hyphen,
// then the rest, with a break allowed after the hyphen.
struct TestHyphenator {
    Hyphenator base { hyphenate, finish };
    std::u16string text;
    std::vector<std::u16string> words;
    std::function<int32_t(char16_t)> width = plainWidth;
    int32_t asked = 0;

    struct Forms {
        HyphenCandidates base { hasNext, advance, replacement, release };
        TestHyphenator* owner;
        std::u16string word;
        std::vector<size_t> points; // split positions, longest prefix first
        size_t next = 0;
        int32_t firstOffset = 0;
        int32_t released = 0;

        static int32_t hasNext(HyphenCandidates* c) { return self(c)->next < self(c)->points.size(); }
        static void advance(HyphenCandidates* c) { ++self(c)->next; }
        static GlyphBuffer* replacement(HyphenCandidates* c, int32_t* start, int32_t* end)
        {
            Forms* f = self(c);
            const size_t at = f->points[f->next];
            const std::u16string form = f->word.substr(0, at) + u"-" + f->word.substr(at);
            GlyphBuffer* b = bufferOf(fontHeapAllocator(), codesOf(form));
            markAtoms(b, 0, b->count);
            for (int32_t k = 0; k < b->count; ++k) {
                GlyphRecord& r = b->glyphs[k];
                const int32_t w = f->owner->width(char16_t(r.glyph));
                r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGlyph);
                r.advance = r.extentAfter = w;
                r.fontSize = TestParagraph::kSize;
                // Offsets of the word's own characters; the hyphen shares
                // the offset of the character after it.
                const int32_t source = int32_t(size_t(k) <= at ? size_t(k) : size_t(k) - 1);
                b->charMap[k].low = (b->charMap[k].low & ~kMapTextOffset) | uint32_t(f->firstOffset + source);
                b->charMap[k].high = glyphBitsSet(
                    b->charMap[k].high, kJoinBreak, size_t(k) == at + 1 ? JoinBreakAllowed : JoinBreakNone);
            }
            *start = 0;
            *end = b->count;
            return b;
        }
        static void release(HyphenCandidates* c, GlyphBuffer* b)
        {
            ++self(c)->released;
            glyphBufferDestroy(b);
        }
        static Forms* self(HyphenCandidates* c) { return reinterpret_cast<Forms*>(c); }
    };

    static HyphenCandidates* hyphenate(Hyphenator* h, uint32_t*, int32_t first, int32_t end)
    {
        auto* self = reinterpret_cast<TestHyphenator*>(h);
        ++self->asked;
        const std::u16string word = self->text.substr(size_t(first), size_t(end - first));
        for (const std::u16string& marked : self->words) {
            std::u16string plain;
            std::vector<size_t> points;
            for (char16_t c : marked) {
                if (c == u'-')
                    points.insert(points.begin(), plain.size());
                else
                    plain += c;
            }
            if (plain != word)
                continue;
            auto* forms = new Forms;
            forms->owner = self;
            forms->word = plain;
            forms->points = points;
            forms->firstOffset = first;
            return &forms->base;
        }
        return nullptr;
    }
    static void finish(Hyphenator*, uint32_t*, HyphenCandidates* c) { delete Forms::self(c); }
};

struct Line {
    int32_t start;
    LineResult result;
};

// Every line of the paragraph at width, in order.
inline std::vector<Line> composeAll(GlyphBuffer* b, int32_t width, BreakPolicy* policy,
    TabService* tabs = nullptr, DecimalService* decimals = nullptr, Hyphenator* hyphenator = nullptr,
    bool fitSomething = true)
{
    std::vector<Line> lines;
    int32_t start = 0;
    int32_t end = b->count;
    while (start < end && !b->error && lines.size() < 10000) {
        LineResult r {};
        end = composeLine(
            b, start, end, width, fitSomething ? 1 : 0, 0, policy, tabs, decimals, hyphenator, &r);
        lines.push_back({ start, r });
        if (r.lineEnd <= start)
            break;
        start = r.lineEnd;
    }
    return lines;
}

inline const LocaleRecord* localeOf(const char* tag)
{
    return localeFind(tag, int32_t(std::strlen(tag)));
}

// A space policy for a locale, destroyed with the scope.
struct SpacePolicyOf {
    BreakPolicy* policy;
    explicit SpacePolicyOf(const char* tag, int32_t mode = JustifyAllButLast)
    {
        FontStatus status = 0;
        policy = spacePolicyCreate(fontHeapAllocator(), &status, localeOf(tag));
        policySetLineJustification(policy, mode);
    }
    ~SpacePolicyOf() { policyDestroy(policy); }
    SpacePolicyOf(const SpacePolicyOf&) = delete;
    SpacePolicyOf& operator=(const SpacePolicyOf&) = delete;
};

// The x of every record's origin along a composed line, from its start.
inline std::vector<int32_t> penPositions(const GlyphBuffer* b, int32_t first, int32_t end)
{
    std::vector<int32_t> out;
    int64_t pen = 0;
    for (int32_t k = first; k < end; ++k) {
        out.push_back(int32_t(pen + b->glyphs[k].extra->spaceBefore));
        pen += int64_t(b->glyphs[k].extra->spaceBefore) + b->glyphs[k].advance + b->glyphs[k].spaceAfter;
    }
    out.push_back(int32_t(pen));
    return out;
}

} // namespace fontengine::test
