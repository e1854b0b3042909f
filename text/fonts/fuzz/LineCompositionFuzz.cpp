// text/fonts/fuzz/LineCompositionFuzz.cpp
//
// Fuzz target of line composition and line output. An input is a header
// of eight bytes, then UTF-16LE text:
//   0  policy (bit 0 East Asian), justification mode (bits 1-2), base level
//      (bits 3-4: 0 left-to-right, 1 right-to-left, else detected),
//      fitSomething (bit 5), the East Asian option (bit 6), a hyphenator
//      (bit 7)
//   1  locale (en, fr, th, lo, ja, he) and the letter spacing (bit 7)
//   2-3 the line width in points (big-endian)
//   4  tab stops: count (bits 0-2) and the alignment of each from bits 3-7
//   5  tracking of every fourth record, and rotation (bit 7)
//   6-7 the records ligated over two atoms and made a group
// The paragraph is analysed and broken, then "shaped" without a font (every
// character a glyph, its advance from its code), composed into lines, and
// every line is walked, recorded and replayed. A replay must give exactly
// the walk's calls; the lines must cover the text; nothing may crash, hang
// or leak.
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LineComposer.h"
#include "text/fonts/LineOutput.h"
#include "text/fonts/Locale.h"
#include "text/fonts/ParagraphAnalysis.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/fuzz/FuzzAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace fontengine;

constexpr int32_t kPoint = 2048;

struct Tabs {
    TabService base;
    TabStop stops[8];
    int32_t count;
};

int32_t nextTab(TabService* s, int32_t x, TabStop* out)
{
    auto* t = reinterpret_cast<Tabs*>(s);
    for (int32_t i = 0; i < t->count; ++i)
        if (t->stops[i].position > x) {
            *out = t->stops[i];
            return 1;
        }
    const int64_t step = 48 * kPoint;
    *out = { int32_t(std::min<int64_t>((int64_t(x) / step + 1) * step, INT32_MAX)), TabStart, 0 };
    return 1;
}

struct Decimals {
    DecimalService base;
    const std::vector<uint16_t>* text;
};

int32_t isDecimal(DecimalService* s, int32_t offset, int32_t)
{
    const auto* text = reinterpret_cast<Decimals*>(s)->text;
    return offset >= 0 && size_t(offset) < text->size() && (*text)[size_t(offset)] == '.' ? 1 : 0;
}

// A hyphenator that offers the word split after its first character, the
// form's records copied from nothing but the word's length.
struct Hyphens {
    Hyphenator base;
    FontAllocator* allocator;
};

struct Forms {
    HyphenCandidates base;
    FontAllocator* allocator;
    int32_t first;
    int32_t length;
    bool given;
};

HyphenCandidates* hyphenate(Hyphenator* h, uint32_t*, int32_t first, int32_t end)
{
    if (end - first < 2 || end - first > 64)
        return nullptr;
    auto* f = static_cast<Forms*>(std::calloc(1, sizeof(Forms)));
    f->base.hasNext = [](HyphenCandidates* c) { return reinterpret_cast<Forms*>(c)->given ? 0 : 1; };
    f->base.advance = [](HyphenCandidates* c) { reinterpret_cast<Forms*>(c)->given = true; };
    f->base.replacement = [](HyphenCandidates* c, int32_t* start, int32_t* end) -> GlyphBuffer* {
        auto* f = reinterpret_cast<Forms*>(c);
        uint32_t error = 0;
        GlyphBuffer* b = glyphBufferCreate(f->allocator, &error, 0);
        std::vector<uint16_t> units(size_t(f->length) + 1, u'a');
        units[1] = 0x2010;
        glyphBufferAppendText(b, units.data(), 0, int32_t(units.size()), glyphDecodeUtf16, f->first);
        if (!b || b->error) {
            glyphBufferDestroy(b);
            return nullptr;
        }
        markAtoms(b, 0, b->count);
        for (int32_t k = 0; k < b->count; ++k) {
            b->glyphs[k].attributes = glyphBitsSet(b->glyphs[k].attributes, kGlyphKind, GlyphKindGlyph);
            b->glyphs[k].advance = b->glyphs[k].extentAfter = 6 * kPoint;
            b->charMap[k].high = glyphBitsSet(b->charMap[k].high, kJoinBreak, k == 2 ? 2 : 1);
        }
        *start = 0;
        *end = b->count;
        return b;
    };
    f->base.release = [](HyphenCandidates*, GlyphBuffer* b) { glyphBufferDestroy(b); };
    f->allocator = reinterpret_cast<Hyphens*>(h)->allocator;
    f->first = first;
    f->length = end - first;
    return &f->base;
}

// Folds every visitor call into a hash (client data by its bytes).
struct Hasher {
    LineVisitor base;
    uint64_t hash;
    uint64_t calls;
};

void mix(LineVisitor* v, uint64_t value)
{
    auto* h = reinterpret_cast<Hasher*>(v);
    h->hash = (h->hash ^ value) * 0x100000001B3ull;
}

void mixData(LineVisitor* v, const void* data)
{
    uint8_t bytes[32] {};
    if (data)
        std::memcpy(bytes, data, 32);
    for (uint8_t b : bytes)
        mix(v, b);
}

Hasher makeHasher()
{
    Hasher h {};
    h.hash = 0xCBF29CE484222325ull;
    h.base.glyph = [](LineVisitor* v, void* font, uint32_t glyph, int32_t size, const void* data, int32_t x,
                       int32_t y, uint32_t rotation) {
        ++reinterpret_cast<Hasher*>(v)->calls;
        mix(v, 1), mix(v, uint64_t(uintptr_t(font))), mix(v, glyph), mix(v, uint32_t(size)), mixData(v, data);
        mix(v, uint32_t(x)), mix(v, uint32_t(y)), mix(v, rotation);
    };
    h.base.graphic
        = [](LineVisitor* v, uint32_t value, const void* data, int32_t x, int32_t y, uint32_t rotation) {
              mix(v, 2), mix(v, value), mixData(v, data), mix(v, uint32_t(x)), mix(v, uint32_t(y)),
                  mix(v, rotation);
          };
    h.base.runBegin = [](LineVisitor* v, int64_t reserved, int32_t x, int32_t y, uint32_t rotation,
                          int32_t ascent, int32_t descent) -> int64_t {
        mix(v, 3), mix(v, uint64_t(reserved)), mix(v, uint32_t(x)), mix(v, uint32_t(y)), mix(v, rotation);
        mix(v, uint32_t(ascent)), mix(v, uint32_t(descent));
        return 0;
    };
    h.base.runEnd = [](LineVisitor* v, int64_t value) { mix(v, 4), mix(v, uint64_t(value)); };
    h.base.marker = [](LineVisitor* v, int32_t flag) { mix(v, 5), mix(v, uint32_t(flag)); };
    h.base.cluster = [](LineVisitor* v, int32_t l, int32_t c, int32_t r, int32_t ol, int32_t orr, int32_t wl,
                         int32_t wr, int32_t level) {
        mix(v, 6), mix(v, uint32_t(l)), mix(v, uint32_t(c)), mix(v, uint32_t(r)), mix(v, uint32_t(ol));
        mix(v, uint32_t(orr)), mix(v, uint32_t(wl)), mix(v, uint32_t(wr)), mix(v, uint32_t(level));
    };
    return h;
}

int32_t advanceOf(uint32_t code)
{
    if (code == ' ')
        return 5 * kPoint;
    if ((code >= 0x300 && code < 0x370) || code == 0x200D)
        return 0;
    return int32_t(4 + code % 13) * kPoint;
}

const char* const kLocales[] = { "en", "fr", "th", "lo", "ja", "he" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const uint8_t flags = data[0];
    const size_t units = std::min<size_t>((size - 8) / 2, 2000);
    std::vector<uint16_t> text(units);
    for (size_t i = 0; i < units; ++i)
        text[i] = uint16_t(data[8 + 2 * i] | data[9 + 2 * i] << 8);
    // Lone surrogates are refused by the decoder; make the text decodable.
    for (size_t i = 0; i < units; ++i) {
        const bool high = text[i] >= 0xD800 && text[i] < 0xDC00;
        const bool low = text[i] >= 0xDC00 && text[i] < 0xE000;
        if (low || (high && !(i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)))
            text[i] = u'?';
        else if (high)
            ++i;
    }
    fuzz::FuzzAllocator heap = fuzz::makeAllocator(1, flags & 0x40);
    FontStatus status = 0;
    const LocaleRecord* locale = localeFind(kLocales[(data[1] & 0x7F) % 6], 2);
    BreakPolicy* policy = flags & 1 ? eaPolicyCreate(&heap.base, &status, locale)
                                    : spacePolicyCreate(&heap.base, &status, locale);
    if (!policy)
        return 0;
    policySetLineJustification(policy, (flags >> 1) & 3);
    if (data[1] & 0x80)
        spacePolicySetLetterSpacing(policy, 0, 0, 2048);
    const int32_t baseLevel = (flags >> 3 & 3) < 2 ? flags >> 3 & 3 : -1;
    uint32_t error = 0;
    GlyphBuffer* b = glyphBufferCreate(&heap.base, &error, baseLevel);
    glyphBufferAppendText(b, text.data(), 0, int32_t(units), glyphDecodeUtf16, 0);
    if (!b || b->error || !b->count) {
        glyphBufferDestroy(b);
        policyDestroy(policy);
        return 0;
    }
    analyzeText(b, 0, b->count);
    analyzeLineBreaks(b, 0, b->count, policy);
    for (int32_t k = 0; k < b->count; ++k) {
        GlyphRecord& r = b->glyphs[k];
        const int32_t w = advanceOf(r.glyph);
        r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGlyph);
        if (data[5] & 0x80)
            r.attributes = glyphBitsSet(r.attributes, kGlyphRotation, 1);
        r.advance = r.extentAfter = w;
        r.fontSize = 12 * kPoint;
        r.clientData[0] = uint8_t(k / 5);
        if (k % 4 == 0 && (data[5] & 0x7F))
            glyphBufferSetTrackingRight(b, k, int32_t(data[5] & 0x7F) * 16);
    }
    if (b->count > 2) {
        const int32_t at = data[6] % (b->count - 1);
        glyphBufferLigate(b, at, at + 2, 0xFB01);
    }
    if (b->count > 3) {
        const int32_t at = data[7] % (b->count - 2);
        glyphBufferMakeGroup(b, at, at + 2);
    }
    Tabs tabs {};
    tabs.base = { nextTab, [](TabService*) { return 1; } };
    tabs.count = data[4] & 7;
    for (int32_t i = 0; i < tabs.count; ++i)
        tabs.stops[i] = { (i + 1) * 40 * kPoint, 1 + ((data[4] >> 3) + i) % 4, 0 };
    Decimals decimals { { isDecimal }, &text };
    Hyphens hyphens { { hyphenate, [](Hyphenator*, uint32_t*, HyphenCandidates* c) { std::free(c); } },
        &heap.base };
    const int32_t width = int32_t(data[2] << 8 | data[3]) * kPoint / 8;
    int32_t start = 0;
    int32_t end = b->count;
    int32_t lines = 0;
    while (start < end && !b->error) {
        LineResult r {};
        end = composeLine(b, start, end, width, flags & 0x20 ? 1 : 0, 0, policy, &tabs.base, &decimals.base,
            flags & 0x80 ? &hyphens.base : nullptr, &r);
        if (r.lineEnd <= start || r.lineEnd > end || r.contentEnd < start || r.contentEnd > r.lineEnd)
            __builtin_trap(); // no progress, or a line outside the text
        Hasher walked = makeHasher();
        emitLine(b, start, r.contentEnd, r.lineEnd, &walked.base);
        if (LineStream* s = recordLine(b, start, r.contentEnd, r.lineEnd, 0)) {
            Hasher replayed = makeHasher();
            replayLine(s, &replayed.base);
            if (!b->error && (replayed.hash != walked.hash || replayed.calls != walked.calls))
                __builtin_trap(); // the replay must give the walk's calls
            freeLineStream(&heap.base, s);
        }
        start = r.lineEnd;
        if (++lines > b->count + 1)
            __builtin_trap(); // more lines than records
    }
    glyphBufferDestroy(b);
    policyDestroy(policy);
    return 0;
}
