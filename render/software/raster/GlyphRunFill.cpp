// render/software/raster/GlyphRunFill.cpp
#include "render/software/raster/GlyphRunFill.h"

#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "text/classic/base/ContrastTables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kFirstRowCapacity = 8;
constexpr int32_t kFirstGlyphCapacity = 32;

using ByteTable = std::array<uint8_t, 256>;

ByteTable powerTable(double exponent)
{
    ByteTable table {};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, exponent)));
    return table;
}

const ByteTable& decodeTable()
{
    static const ByteTable table = powerTable(1.8);
    return table;
}

const ByteTable& encodeTable()
{
    static const ByteTable table = powerTable(1 / 1.8);
    return table;
}

GlyphRunFill* runOf(RColor* fill)
{
    return static_cast<GlyphRunFill*>(fill->kindData);
}

int32_t lane(IPixel p, int shift)
{
    return int32_t((p >> shift) & 0xffff);
}

// Coverage a (0..255) of colour s over the lane value d, without gamma:
// d + (a (s - (ca d >> 8))) >> 8. The difference may be negative; the
// shift then floors, and the result stays in 0..255.
int32_t coverLane(int32_t d, int32_t s, int32_t ca, int32_t a)
{
    return d + ((a * (s - ((ca * d) >> 8))) >> 8);
}

// The gamma-space blend of one channel: E[L[d] + ((a (L[s] - L[d])) >> 8)].
int32_t gammaLane(int32_t d, int32_t s, int32_t a)
{
    const uint8_t* L = decodeTable().data();
    const uint8_t* E = encodeTable().data();
    const int32_t ld = L[d & 0xff];
    return E[std::clamp(ld + ((a * (L[s & 0xff] - ld)) >> 8), 0, 255)];
}

IPixel withLanes(int32_t r, int32_t g, int32_t b, int32_t a)
{
    return makePixel(uint32_t(std::clamp(r, 0, 255)), uint32_t(std::clamp(g, 0, 255)),
        uint32_t(std::clamp(b, 0, 255)), uint32_t(std::clamp(a, 0, 255)));
}

// One grey-coverage pixel of a glyph onto d.
IPixel blendGrey(IPixel d, IPixel colour, const GlyphDrawItem& item, int32_t a)
{
    const int32_t ca = pixelAlpha(colour) & 0xff;
    const int32_t sr = pixelRed(colour), sg = pixelGreen(colour), sb = pixelBlue(colour);
    const int32_t dr = lane(d, 32), dg = lane(d, 16), db = lane(d, 0), da = lane(d, 48);
    if (!item.gamma)
        return withLanes(coverLane(dr, sr, ca, a), coverLane(dg, sg, ca, a), coverLane(db, sb, ca, a),
            coverLane(da, ca, ca, a));
    if (da >= 255) {
        // Over an opaque pixel the blend runs in gamma space towards the
        // colour as it would show there.
        const IPixel shown = ca == 255 ? colour : sourceOver(colour, d);
        return withLanes(gammaLane(dr, pixelRed(shown), a), gammaLane(dg, pixelGreen(shown), a),
            gammaLane(db, pixelBlue(shown), a), 255);
    }
    // A translucent destination cannot be blended in gamma space; the
    // contrast table of the colour's class stands in for it.
    const int32_t f = contrastTable(item.luminanceClass)[a & 0xff];
    const int32_t alpha = da + (((ca - ((ca * da) >> 8)) * f) >> 8);
    return withLanes(coverLane(dr, sr, ca, f), coverLane(dg, sg, ca, f), coverLane(db, sb, ca, f), alpha);
}

struct LcdCoverage {
    int32_t r = 0, g = 0, b = 0;
};

// One LCD pixel of a glyph onto d (taken as opaque: alpha is left alone).
IPixel blendLcd(IPixel d, IPixel colour, const GlyphDrawItem& item, LcdCoverage cov)
{
    const int32_t ca = pixelAlpha(colour) & 0xff;
    const int32_t dr = lane(d, 32), dg = lane(d, 16), db = lane(d, 0);
    const IPixel alphaLane = d & (IPixel(0xffff) << 48);
    if (!item.gamma) {
        return (withLanes(coverLane(dr, int32_t(pixelRed(colour)), ca, cov.r),
                    coverLane(dg, int32_t(pixelGreen(colour)), ca, cov.g),
                    coverLane(db, int32_t(pixelBlue(colour)), ca, cov.b), 0)
                   & 0x0000ffffffffffffull)
            | alphaLane;
    }
    const IPixel shown = ca == 255 ? colour : sourceOver(colour, d | (IPixel(255) << 48));
    return (withLanes(gammaLane(dr, pixelRed(shown), cov.r), gammaLane(dg, pixelGreen(shown), cov.g),
                gammaLane(db, pixelBlue(shown), cov.b), 0)
               & 0x0000ffffffffffffull)
        | alphaLane;
}

// The coverages an LCD pixel's channels use, from its own value and the
// previous pixel's (the sub-pixel order of the glyph's LCD mode, with
// gamma only).
LcdCoverage lcdChannels(const GlyphDrawItem& item, LcdCoverage own, LcdCoverage previous)
{
    if (!item.gamma || item.lcdMode == 0)
        return own;
    if (item.lcdMode == 1)
        return { previous.b, own.r, own.g };
    return { previous.g, previous.b, own.r };
}

// What the pixel after the last covered one receives in modes 1 and 2.
LcdCoverage lcdCarry(const GlyphDrawItem& item, LcdCoverage last)
{
    if (!item.gamma || item.lcdMode == 0)
        return {};
    if (item.lcdMode == 1)
        return { last.b, 0, 0 };
    return { last.g, last.b, 0 };
}

bool carriesIntoNextPixel(const GlyphDrawItem& item)
{
    return item.gamma && (item.lcdMode == 1 || item.lcdMode == 2);
}

#if defined(__x86_64__) || defined(_M_X64)
// blendGrey without gamma over span[0 .. n), two pixels at a time: every
// lane, the alpha's too, is coverLane of its own colour lane, clamped as
// withLanes clamps it. In 16-bit lanes ca d fits unsigned, and the signed
// product a (s - (ca d >> 8)), up to 17 bits, is shifted down from its high
// and low halves, so each lane is the scalar one exactly. A pixel with a
// lane above 255 goes through blendGrey.
int32_t coverPairs(const uint8_t* coverage, IPixel colour, const GlyphDrawItem& item, int32_t n, IPixel* span)
{
    const __m128i s = _mm_set1_epi64x(int64_t(colour));
    const __m128i ca = _mm_set1_epi16(int16_t(pixelAlpha(colour) & 0xff));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    const __m128i high = _mm_set1_epi16(int16_t(0xff00));
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const int32_t a0 = coverage[i], a1 = coverage[i + 1];
        if ((a0 | a1) == 0)
            continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(d, high), zero)) != 0xffff) {
            for (int32_t k = i; k < i + 2; ++k) {
                if (coverage[k] != 0)
                    span[k] = blendGrey(span[k], colour, item, coverage[k]);
            }
            continue;
        }
        const __m128i a = _mm_set_epi64x(
            int64_t(uint64_t(a1) * 0x0001000100010001ull), int64_t(uint64_t(a0) * 0x0001000100010001ull));
        const __m128i diff = _mm_sub_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(ca, d), 8));
        const __m128i shifted = _mm_or_si128(
            _mm_slli_epi16(_mm_mulhi_epi16(a, diff), 8), _mm_srli_epi16(_mm_mullo_epi16(a, diff), 8));
        d = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(d, shifted), zero), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(span + i), d);
    }
    return i;
}

// coverPairs over a 32-bit row's own words, four pixels a step: a word's
// bytes unpack to lanes of at most 255, so every pixel takes the vector
// form, and nothing is unpacked into a span and packed again. Here the
// products come from one high multiply each: (ca << 8) d >> 16 is
// (ca d) >> 8, and (a << 7) (2 diff) >> 16, signed, is (a diff) >> 8, as
// a diff lies within 17 bits. The pack's saturation is the clamp.
// A colour as coverWords reads it: its bytes (blue first) as the lanes of
// both pixels, and its alpha times 256 in every lane. Glyphs of a text run
// share one colour, so a row's blends make it once.
struct WordsColour {
    uint32_t colour = 0;
    __m128i s = _mm_setzero_si128();
    __m128i ca = _mm_setzero_si128();

    void set(uint32_t argb)
    {
        colour = argb;
        const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(argb)), _mm_setzero_si128());
        s = _mm_unpacklo_epi64(one, one);
        ca = _mm_set1_epi16(int16_t(uint16_t((argb >> 24) << 8)));
    }
};

int32_t coverWords(const uint8_t* coverage, const WordsColour& colour, int32_t n, uint32_t* dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = colour.s;
    const __m128i ca = colour.ca;
    auto cover = [&](__m128i d, __m128i a) {
        const __m128i diff = _mm_sub_epi16(s, _mm_mulhi_epu16(ca, d));
        return _mm_add_epi16(d, _mm_mulhi_epi16(a, _mm_add_epi16(diff, diff)));
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // No test for four zero coverages: they leave the words as they
        // were, and the branch would cost more than the blend.
        uint32_t four;
        std::memcpy(&four, coverage + i, 4);
        // Each coverage, times 128, in the four lanes of its pixel.
        const __m128i a = _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero), 7);
        const __m128i pairs = _mm_unpacklo_epi16(a, a);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = cover(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(pairs, pairs));
        const __m128i high = cover(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(pairs, pairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    return i;
}
#endif

// The bitmap row that holds the raster's row: coverage is stored bottom row
// first. -1 where the bitmap is shorter than the rows the entry spans.
int64_t storedRow(const GlyphRunFill::RowEntry& e, int32_t row)
{
    const int64_t fromBottom = int64_t(e.bitmap->height) - 1 - (int64_t(row) - e.top);
    return fromBottom >= 0 && fromBottom < int64_t(e.bitmap->height) ? fromBottom : -1;
}

// Blends the grey glyphs of the entries onto span[0 .. x1 - x0).
void blendGreyEntries(const GlyphRunFill::RowEntry* e, int32_t row, int32_t x0, int32_t x1, IPixel* span)
{
    for (; e && e->item; ++e) {
        if (e->left >= x1)
            break;
        if (row < e->top || row >= e->bottom || !e->bitmap || e->bitmap->kind != CoverageBitmap::kCoverage)
            continue;
        const int64_t stored = storedRow(*e, row);
        if (stored < 0)
            continue;
        const uint8_t* coverage = e->bitmap->pixels + size_t(stored) * e->bitmap->width;
        const IPixel colour = unpackPixel(e->item->colour);
        const int32_t from = std::max(e->left, x0);
        const int32_t to = std::min({ e->right, x1, e->left + int32_t(e->bitmap->width) });
        int32_t x = from;
#if defined(__x86_64__) || defined(_M_X64)
        if (!e->item->gamma && to > from)
            x += coverPairs(coverage + (from - e->left), colour, *e->item, to - from, span + (from - x0));
#endif
        for (; x < to; ++x) {
            const int32_t a = coverage[x - e->left];
            if (a != 0)
                span[x - x0] = blendGrey(span[x - x0], colour, *e->item, a);
        }
    }
}

void greyRow(GlyphRunFill* run, ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* span)
{
    const int32_t row = raster ? raster->rowIndex() : 0;
    blendGreyEntries(run ? run->rowFrom(row, x0) : nullptr, row, x0, x1, span);
}

void lcdRow(GlyphRunFill* run, ScanlineRasterizer* raster, int32_t x0, int32_t x1, IPixel* span)
{
    const int32_t row = raster ? raster->rowIndex() : 0;
    for (const GlyphRunFill::RowEntry* e = run ? run->rowFrom(row, x0) : nullptr; e && e->item; ++e) {
        if (e->left >= x1)
            break;
        if (row < e->top || row >= e->bottom || !e->bitmap || e->bitmap->kind != CoverageBitmap::kFourBytes)
            continue;
        const int64_t stored = storedRow(*e, row);
        if (stored < 0)
            continue;
        const GlyphDrawItem& item = *e->item;
        const IPixel colour = unpackPixel(item.colour);
        const uint8_t* values = e->bitmap->pixels + size_t(stored) * e->bitmap->width * 4u;
        // The walk starts at the glyph's left edge even when the span starts
        // later: skips and the previous pixel's coverage depend on it.
        LcdCoverage previous;
        int64_t x = e->left;
        for (uint32_t i = 0; i < e->bitmap->width && x < x1; ++i) {
            uint32_t value;
            std::memcpy(&value, values + size_t(i) * 4, 4);
            if (value >> 24) {
                x += int64_t(value >> 24) + 1;
                previous = {};
                continue;
            }
            const LcdCoverage own { int32_t((value >> 16) & 0xff), int32_t((value >> 8) & 0xff),
                int32_t(value & 0xff) };
            if (x >= x0)
                span[x - x0] = blendLcd(span[x - x0], colour, item, lcdChannels(item, own, previous));
            previous = own;
            ++x;
        }
        if (carriesIntoNextPixel(item) && x >= x0 && x < x1)
            span[x - x0] = blendLcd(span[x - x0], colour, item, lcdCarry(item, previous));
    }
}

// What a lone grey run reads of the raster once a row: the row's words,
// the end no write may pass, and whether a row read back as opaque needs
// its alpha set.
struct RowWords {
    uint32_t* pixels = nullptr;
    const uint8_t* limit = nullptr;
    bool setAlpha = false;
#if defined(__x86_64__) || defined(_M_X64)
    WordsColour colour; // the last glyph's
#endif
};

RowWords rowWordsOf(ScanlineRasterizer* raster)
{
    RowWords words;
    words.pixels = reinterpret_cast<uint32_t*>(raster->rowPixels());
    words.limit = raster->pixelLimit();
    words.setAlpha = raster->readBackOpaque() && raster->pixelFormat() != kSurface32Premultiplied;
    return words;
}

// One glyph without gamma on [from, to) of a 32-bit row, in the row's
// words: the bytes the span's read, blend and write give (a row read back
// as opaque keeps its alpha set where the glyph does not cover). False
// when the glyph takes the span's way.
bool coverRowWords(RowWords& row, const GlyphRunFill::RowEntry& e, int32_t rowIndex, int32_t from, int32_t to)
{
#if defined(__x86_64__) || defined(_M_X64)
    if (!row.pixels || e.item->gamma || !e.bitmap || e.bitmap->kind != CoverageBitmap::kCoverage || from < 0
        || to <= from)
        return false;
    uint32_t* first = row.pixels + from;
    if (row.limit && reinterpret_cast<const uint8_t*>(first + (to - from)) > row.limit)
        return false;
    if (row.setAlpha)
        for (int32_t x = 0; x < to - from; ++x)
            first[x] |= 0xff000000u;
    const int64_t stored = storedRow(e, rowIndex);
    if (stored < 0)
        return true;
    const int32_t end = std::min(to, e.left + int32_t(e.bitmap->width));
    if (end <= from)
        return true;
    const uint8_t* cover = e.bitmap->pixels + size_t(stored) * e.bitmap->width + (from - e.left);
    const uint32_t colour = e.item->colour;
    if (colour != row.colour.colour)
        row.colour.set(colour);
    int32_t x = coverWords(cover, row.colour, end - from, first);
    for (; x < end - from; ++x)
        if (cover[x] != 0)
            first[x] = packPixel(blendGrey(unpackPixel(first[x]), unpackPixel(colour), *e.item, cover[x]));
    return true;
#else
    (void)row;
    (void)e;
    (void)rowIndex;
    (void)from;
    (void)to;
    return false;
#endif
}

// A lone grey run over the destination: only the pixels its glyphs cover
// are read, blended and written back, so the empty stretches of a text
// area cost nothing.
void greyPaint(RColor* fill, int32_t x0, int32_t x1, bool)
{
    GlyphRunFill* run = runOf(fill);
    ScanlineRasterizer* raster = fill->raster;
    if (!run || !raster || !raster->readSpan() || !raster->writeSpan() || x1 <= x0)
        return;
    const int32_t row = raster->rowIndex();
    const bool words = raster->readSpan() == readSpan32 && raster->writeSpan() == writeSpan32;
    RowWords rowWords = words ? rowWordsOf(raster) : RowWords {};
    for (const GlyphRunFill::RowEntry* e = run->rowFrom(row, x0); e && e->item; ++e) {
        if (e->left >= x1)
            break;
        if (row < e->top || row >= e->bottom)
            continue;
        const int32_t from = std::max(e->left, x0);
        const int32_t to = std::min(e->right, x1);
        if (words && coverRowWords(rowWords, *e, row, from, to))
            continue;
        for (int32_t a = from; a < to; a += kSpanChunk) {
            const int32_t b = std::min(to, a + kSpanChunk);
            IPixel span[kSpanChunk];
            raster->readSpan()(raster, a, b, span);
            // One glyph at a time: overlapping glyphs see each other.
            GlyphRunFill::RowEntry single[2]
                = { *e, { GlyphRunFill::kNoRow, GlyphRunFill::kNoRow, 0, 0, nullptr, nullptr } };
            blendGreyEntries(single, row, a, b, span);
            raster->writeSpan()(raster, a, b, span, false);
        }
    }
}

using RowBlend = void (*)(GlyphRunFill*, ScanlineRasterizer*, int32_t, int32_t, IPixel*);

// The common shape of composites: in place when the fill is written or
// composited source-over; under a blend mode the glyphs are produced over
// transparent black first and blended by the fill's mode.
void compositeRun(RColor* fill, int32_t x0, int32_t x1, IPixel* span, RowBlend blend)
{
    if (x1 <= x0)
        return;
    GlyphRunFill* run = runOf(fill);
    if (fill->compositing < 2) {
        blend(run, fill->raster, x0, x1, span);
        return;
    }
    for (int32_t a = x0; a < x1; a += kSpanChunk) {
        const int32_t b = std::min(x1, a + kSpanChunk);
        IPixel produced[kSpanChunk] = {};
        blend(run, fill->raster, a, b, produced);
        compositeFillPixels(fill, produced, false, span + (a - x0), b - a);
    }
}

} // namespace

const uint8_t* glyphGammaDecode()
{
    return decodeTable().data();
}

const uint8_t* glyphGammaEncode()
{
    return encodeTable().data();
}

GlyphRunFill::GlyphRunFill()
    : m_band(nullptr)
    , m_shared(new Shared())
{
    m_shared->items.reserve(kFirstGlyphCapacity);
    m_shared->index.reserve(kFirstGlyphCapacity);
    m_shared->settings.assign(2, CSMRecord::defaultRecord());
    m_rows = static_cast<RowEntry*>(std::malloc(sizeof(RowEntry) * kFirstRowCapacity));
    m_rowCapacity = m_rows ? kFirstRowCapacity : 0;
}

GlyphRunFill::GlyphRunFill(ScanlineRasterizer* band, Shared* shared)
    : m_band(band)
    , m_shared(shared)
{
    m_rows = static_cast<RowEntry*>(band->tempAllocate(sizeof(RowEntry) * kFirstRowCapacity));
    m_rowCapacity = m_rows ? kFirstRowCapacity : 0;
}

GlyphRunFill::~GlyphRunFill()
{
    // Views live in a band's pool and are never destroyed.
    releaseGlyphs();
    std::free(m_rows);
    std::free(m_keys);
    std::free(m_spareKeys);
    std::free(m_freshKeys);
    std::free(m_takenKeys);
    std::free(m_spareRows);
    std::free(m_equalRuns);
    std::free(m_candidates);
    delete m_shared;
}

GlyphRunFill* GlyphRunFill::makeThreadView(ScanlineRasterizer* band, GlyphRunFill* main)
{
    if (!band || !main)
        return nullptr;
    void* memory = band->tempAllocate(sizeof(GlyphRunFill));
    if (!memory)
        return nullptr;
    return new (memory) GlyphRunFill(band, main->m_shared);
}

bool GlyphRunFill::reserve(int64_t count)
{
    if (count < 0 || count > kMaxGlyphs)
        return false;
    m_shared->items.reserve(size_t(count));
    m_shared->index.reserve(size_t(count));
    return true;
}

bool GlyphRunFill::addSettings(const GlyphDrawItem& item, const CSMRecord& record)
{
    std::vector<CSMRecord>& settings = m_shared->settings;
    size_t slot = 0;
    while (slot < settings.size() && !settings[slot].sameAs(record))
        ++slot;
    if (slot == settings.size()) {
        if (slot > UINT16_MAX)
            return false;
        settings.push_back(record);
    }
    addGlyph(item, uint16_t(slot));
    return true;
}

void GlyphRunFill::addGlyph(const GlyphDrawItem& item, uint16_t settingsIndex)
{
    if (m_shared->prepared) {
        releaseGlyphs();
        m_shared->prepared = false;
    }
    if (m_shared->items.size() >= size_t(kMaxGlyphs))
        return;
    GlyphDrawItem& added = m_shared->items.emplace_back(item);
    added.settingsIndex = settingsIndex;
    added.bitmap = nullptr;
    added.rendered = 0;
    m_shared->index.push_back({ added.top, int32_t(m_shared->items.size() - 1) });
}

void GlyphRunFill::addRenderedGlyph(const GlyphDrawItem& item)
{
    if (m_shared->prepared) {
        releaseGlyphs();
        m_shared->prepared = false;
    }
    if (m_shared->items.size() >= size_t(kMaxGlyphs) || !item.bitmap) {
        CoverageBitmap::release(item.bitmap);
        return;
    }
    GlyphDrawItem added = item;
    added.rendered = GlyphDrawItem::kCameRendered;
    m_shared->items.push_back(added);
    m_shared->index.push_back({ added.top, int32_t(m_shared->items.size() - 1) });
}

void GlyphRunFill::addVectorGlyph(const VectorGlyphRecord& record)
{
    m_shared->vectorGlyphs.push_back(record);
}

namespace {

VectorGlyphDrawer g_vectorGlyphDrawer = nullptr;

} // namespace

void GlyphRunFill::setVectorGlyphDrawer(VectorGlyphDrawer drawer)
{
    g_vectorGlyphDrawer = drawer;
}

bool GlyphRunFill::drawOnGpu(GPURenderer2D& renderer)
{
    Shared& s = *m_shared;
    bool drawn = false;
    if (!s.items.empty())
        drawn = drawBitmapsOnGpu(renderer);
    // The outlines after the bitmaps, each over what was drawn before it.
    if (g_vectorGlyphDrawer)
        for (const VectorGlyphRecord& glyph : s.vectorGlyphs)
            drawn |= g_vectorGlyphDrawer(renderer, glyph);
    return drawn;
}

bool GlyphRunFill::drawBitmapsOnGpu(GPURenderer2D& renderer)
{
    Shared& s = *m_shared;
    GlyphAtlasCache* atlas = renderer.getAtlasCache();
    if (!atlas)
        return false;
    bool queued = false;
    {
        std::unique_lock<std::recursive_mutex> hold;
        if (s.renderer)
            hold = std::unique_lock<std::recursive_mutex>(s.renderer->bitmapLock());
        for (GlyphDrawItem& item : s.items) {
            if (!item.rendered && s.renderer) {
                item.rendered = 1;
                s.renderer->renderGlyph(*this, item);
            }
            const CoverageBitmap* bitmap = item.bitmap;
            if (!bitmap || bitmap->kind != CoverageBitmap::kCoverage || bitmap->width == 0
                || bitmap->height == 0)
                continue;
            SRECT at;
            at.xmin = item.left;
            at.ymin = item.bitmapTop;
            at.xmax = int32_t(std::min<int64_t>(int64_t(item.left) + bitmap->width, INT32_MAX));
            at.ymax = int32_t(std::min<int64_t>(int64_t(item.bitmapTop) + bitmap->height, INT32_MAX));
            atlas->addGlyph(item.bitmap, at, item.colour);
            queued = true;
        }
    }
    atlas->flush(renderer);
    return queued;
}

namespace {

// A glyph that came with its bitmap keeps it until the glyph itself goes.
void releaseRendered(GlyphDrawItem& item, bool all)
{
    if (!all && item.rendered == GlyphDrawItem::kCameRendered)
        return;
    CoverageBitmap::release(item.bitmap);
    item.bitmap = nullptr;
    item.rendered = 0;
}

} // namespace

void GlyphRunFill::releaseBitmaps()
{
    releaseBitmaps(false);
}

void GlyphRunFill::releaseBitmaps(bool all)
{
    Shared& s = *m_shared;
    if (s.renderer) {
        std::lock_guard<std::recursive_mutex> hold(s.renderer->bitmapLock());
        for (GlyphDrawItem& item : s.items)
            releaseRendered(item, all);
    } else {
        for (GlyphDrawItem& item : s.items)
            releaseRendered(item, all);
    }
    m_rowCount = 0;
    resetWindow();
}

void GlyphRunFill::releaseGlyphs()
{
    releaseBitmaps(true);
    m_shared->items.clear();
    m_shared->index.clear();
    m_shared->vectorGlyphs.clear();
    m_shared->prepared = false;
}

void GlyphRunFill::prepare()
{
    if (m_shared->prepared)
        return;
    std::vector<IndexEntry>& index = m_shared->index;
    // Stable: glyphs on one row keep the order they were added in. Tops
    // within a few times the glyphs' count of each other (the rows of a
    // text area) are counted into place, which is that stable order.
    const auto [low, high] = std::minmax_element(
        index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.top < b.top; });
    const int64_t range = index.empty() ? 0 : int64_t(high->top) - int64_t(low->top) + 1;
    if (index.size() > 64 && range <= 4 * int64_t(index.size())) {
        const int32_t first = low->top;
        std::vector<int32_t> starts(size_t(range) + 1, 0);
        for (const IndexEntry& e : index)
            ++starts[size_t(e.top - first) + 1];
        for (size_t k = 1; k < starts.size(); ++k)
            starts[k] += starts[k - 1];
        std::vector<IndexEntry> placed(index.size());
        for (const IndexEntry& e : index)
            placed[size_t(starts[size_t(e.top - first)]++)] = e;
        index.swap(placed);
    } else {
        std::stable_sort(index.begin(), index.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.top < b.top; });
    }
    resetWindow();
    m_shared->prepared = true;
}

void GlyphRunFill::resetWindow()
{
    m_firstGlyph = 0;
    m_currentRow = kNoRow;
    m_windowStart = -32767;
    m_windowEnd = -32767;
    m_rowCursor = 0;
    m_lastSpanStart = 0;
    m_sortedCount = -1;
}

void GlyphRunFill::setRow(int32_t row)
{
    if (row == m_currentRow)
        return;
    if (row < m_currentRow) {
        m_firstGlyph = 0;
        m_windowStart = -32767;
        m_windowEnd = -32767;
        m_sortedCount = -1;
    }
    m_currentRow = row;
    if (row >= m_windowStart && row < m_windowEnd && m_rows)
        return;
    rebuildRow(row);
}

template <typename T> bool GlyphRunFill::grow(T*& list, int32_t& capacity, int32_t kept, int32_t needed)
{
    if (needed <= capacity)
        return true;
    const int64_t grown = std::max<int64_t>({ int64_t(capacity) * 2, kFirstRowCapacity, needed });
    if (grown > INT32_MAX / int64_t(sizeof(T)))
        return false;
    T* more;
    if (m_band) {
        more = static_cast<T*>(m_band->tempAllocate(size_t(grown) * sizeof(T)));
        if (more && list)
            std::memcpy(more, list, size_t(kept) * sizeof(T));
    } else {
        more = static_cast<T*>(std::realloc(list, size_t(grown) * sizeof(T)));
    }
    if (!more)
        return false;
    list = more;
    capacity = int32_t(grown);
    return true;
}

namespace {

// Flipping the sign bits makes the unsigned order the signed one.
uint64_t edgeKey(int32_t left, int32_t right)
{
    return uint64_t(uint32_t(left) ^ 0x80000000u) << 32 | (uint32_t(right) ^ 0x80000000u);
}

// The right edge a glyph's entry spans: an LCD glyph whose last pixel
// carries into the next takes that pixel too.
int32_t entryRight(const GlyphDrawItem& item)
{
    int32_t right = item.right;
    if (item.bitmap->kind == CoverageBitmap::kFourBytes && carriesIntoNextPixel(item))
        right = right < INT32_MAX ? right + 1 : right;
    return right;
}

// The row list's sort, an in-place quicksort: parts of more than
// kInsertionRun keys are split around the median of their second, middle
// and last keys, a part still that long after twice log2(n) splits is heap
// sorted, and one insertion sort over the whole list ends it. Splits and
// heaps move equal keys past each other; the insertion sort keeps the order
// they left. The pixels of glyphs with equal edges depend on that order, so
// it is this sort's own, the same in every thread and build.
constexpr int32_t kInsertionRun = 16;

template <typename Key> void medianToFirst(Key* result, Key* a, Key* b, Key* c)
{
    if (a->key < b->key) {
        if (b->key < c->key)
            std::swap(*result, *b);
        else if (a->key < c->key)
            std::swap(*result, *c);
        else
            std::swap(*result, *a);
    } else if (a->key < c->key) {
        std::swap(*result, *a);
    } else if (b->key < c->key) {
        std::swap(*result, *c);
    } else {
        std::swap(*result, *b);
    }
}

// The keys of [first, last) split around *pivot, which lies before first
// and is not moved; no guard is needed, as the median leaves a key not
// below the pivot at or after first and one not above it before last.
template <typename Key> Key* splitAround(Key* first, Key* last, const Key* pivot)
{
    while (true) {
        while (first->key < pivot->key)
            ++first;
        --last;
        while (pivot->key < last->key)
            --last;
        if (!(first < last))
            return first;
        std::swap(*first, *last);
        ++first;
    }
}

// The sort's splits (and heaps) alone: afterwards every part is at most
// kInsertionRun keys, each key of a part at most every key of the parts
// after it. Only the order of equal keys is wanted from them, so a part
// is left as it is when none of the keys that occur more than once (equal,
// ascending; null for every part) can be in it: its keys lie within
// [low, high], the pivots around it.
template <typename Key, typename Equal>
void splitRow(
    Key* first, Key* last, int32_t depth, uint64_t low, uint64_t high, const Equal* equal, int32_t equalCount)
{
    while (last - first > kInsertionRun) {
        if (equal) {
            const Equal* past = std::lower_bound(
                equal, equal + equalCount, low, [](const Equal& k, uint64_t value) { return k.key < value; });
            if (past == equal + equalCount || past->key > high)
                return;
        }
        if (depth == 0) {
            const auto less = [](const Key& a, const Key& b) { return a.key < b.key; };
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        --depth;
        medianToFirst(first, first + 1, first + (last - first) / 2, last - 1);
        Key* cut = splitAround(first + 1, last, first);
        // The pivot stays first: [first, cut) is at most it, [cut, last)
        // at least it.
        const uint64_t pivot = first->key;
        splitRow(cut, last, depth, pivot, high, equal, equalCount);
        last = cut;
        high = pivot;
    }
}

int32_t splitDepth(int32_t count)
{
    return count > 0 ? 2 * (31 - __builtin_clz(uint32_t(count))) : 0;
}

// Stable: equal keys keep the order they come in.
template <typename Key> void insertionSort(Key* keys, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        const Key key = keys[i];
        int32_t at = i;
        for (; at > 0 && key.key < keys[at - 1].key; --at)
            keys[at] = keys[at - 1];
        keys[at] = key;
    }
}

// The whole sort; every part is split, whatever its keys.
template <typename Key> void sortRowKeys(Key* keys, int32_t count)
{
    if (count < 2)
        return;
    splitRow<Key, Key>(keys, keys + count, splitDepth(count), 0, UINT64_MAX, nullptr, 0);
    insertionSort(keys, count);
}

// edgeKey of the entry's edges, from one load of both: right is the high
// half there, so the halves swap places.
uint64_t rowKey(const GlyphRunFill::RowEntry& e)
{
    static_assert(offsetof(GlyphRunFill::RowEntry, right) == offsetof(GlyphRunFill::RowEntry, left) + 4);
    static_assert(std::endian::native == std::endian::little);
    uint64_t edges;
    std::memcpy(&edges, &e.left, 8);
    edges ^= 0x8000000080000000ull;
    return edges << 32 | edges >> 32;
}

// The first of the sorted entries [from, count) whose key is not below
// key, found by halving without a branch on the keys.
int32_t firstNotBelow(const GlyphRunFill::RowEntry* sorted, int32_t from, int32_t count, uint64_t key)
{
    if (from >= count)
        return count;
    const GlyphRunFill::RowEntry* base = sorted + from;
    for (int32_t left = count - from; left > 1;) {
        const int32_t half = left / 2;
        base = rowKey(base[half]) < key ? base + half : base;
        left -= half;
    }
    return int32_t(base - sorted) + (rowKey(*base) < key);
}

// The runs of two or more equal keys in the sorted entries, into runs;
// their count.
template <typename Run> int32_t equalRuns(const GlyphRunFill::RowEntry* sorted, int32_t count, Run* runs)
{
    int32_t found = 0;
    for (int32_t k = 1; k < count; ++k) {
        const uint64_t key = rowKey(sorted[k]);
        if (key != rowKey(sorted[k - 1]))
            continue;
        if (found > 0 && runs[found - 1].key == key)
            ++runs[found - 1].count;
        else
            runs[found++] = { key, k - 1, 2 };
    }
    return found;
}

// sorted holds the entries in key order, equal keys in any order; those
// (the runs) take the order they have in split (the same keys after
// splitRow, or as they came when there were too few to split), the order
// sortRowKeys gives them; entryOf makes an entry of a key.
template <typename Key, typename Run, typename Make>
void orderEqualKeys(GlyphRunFill::RowEntry* sorted, const Key* split, int32_t count, const Run* runs,
    int32_t runCount, Make entryOf)
{
    for (int32_t r = 0; r < runCount; ++r) {
        const uint64_t key = runs[r].key;
        for (int32_t k = 0, at = runs[r].start, end = at + runs[r].count; at < end && k < count; ++k)
            if (split[k].key == key)
                sorted[at++] = entryOf(split[k]);
    }
}

} // namespace

void GlyphRunFill::rebuildRow(int32_t row)
{
    Shared& s = *m_shared;
    std::vector<GlyphDrawItem>& items = s.items;
    const std::vector<IndexEntry>& index = s.index;
    const int32_t count = int32_t(index.size());
    m_rowCount = 0;
    m_rowCursor = 0;
    m_lastSpanStart = 0;
    // Glyphs ending above the row are done for every later row.
    while (m_firstGlyph < count && items[size_t(index[size_t(m_firstGlyph)].glyph)].bottom <= row)
        ++m_firstGlyph;
    // Going down from the last rebuild, the glyphs it took start above.
    int32_t next
        = m_sortedCount >= 0 && row > m_sortedRow ? std::max(m_firstGlyph, m_sortedNext) : m_firstGlyph;
    while (next < count && index[size_t(next)].top <= row)
        ++next;
    // The list holds for every row until the next glyph starts; glyphs that
    // end earlier are passed over by the composite's row test.
    m_windowStart = row;
    m_windowEnd = next < count ? std::min(index[size_t(next)].top, int32_t(kNoRow)) : kNoRow;
    int32_t keyed = m_sortedCount >= 0 && row > m_sortedRow ? mergeRow(row, next) : -1;
    if (keyed < 0)
        keyed = sortRow(row, next);
    m_rowCount = keyed;
    m_sortedRow = row;
    m_sortedNext = next;
    if (m_rows && m_rowCount < m_rowCapacity)
        m_rows[m_rowCount] = { kNoRow, kNoRow, 0, 0, nullptr, nullptr };
}

// The glyph of index entry i when it reaches row and has a bitmap, drawn
// first if it was not yet; null otherwise. The caller holds the
// renderer's bitmap lock.
GlyphDrawItem* GlyphRunFill::glyphOnRow(int32_t i, int32_t row)
{
    Shared& s = *m_shared;
    GlyphDrawItem& item = s.items[size_t(s.index[size_t(i)].glyph)];
    if (item.bottom <= row)
        return nullptr;
    if (!item.rendered && s.renderer) {
        item.rendered = 1;
        s.renderer->renderGlyph(*this, item);
    }
    return item.bitmap ? &item : nullptr;
}

GlyphRunFill::RowEntry GlyphRunFill::entryOf(const SortKey& key) const
{
    const GlyphDrawItem& item = m_shared->items[size_t(key.glyph)];
    return { item.left, int32_t(uint32_t(key.key) ^ 0x80000000u), item.bitmapTop, item.bitmapBottom,
        item.bitmap, &item, item.bottom };
}

// The row's glyphs in index order, rendered when first met, then sorted by
// left, then right (sortRowKeys: glyphs with equal edges in the order it
// gives them, which the pixels of overlapping glyphs depend on).
int32_t GlyphRunFill::sortRow(int32_t row, int32_t next)
{
    Shared& s = *m_shared;
    int32_t keyed = 0;
    bool whole = true;
    {
        std::unique_lock<std::recursive_mutex> hold;
        if (s.renderer)
            hold = std::unique_lock<std::recursive_mutex>(s.renderer->bitmapLock());
        for (int32_t i = m_firstGlyph; i < next; ++i) {
            GlyphDrawItem* item = glyphOnRow(i, row);
            if (!item)
                continue;
            if (!grow(m_keys, m_keyCapacity, keyed, keyed + 1)) {
                whole = false;
                break;
            }
            m_keys[keyed++]
                = { edgeKey(item->left, entryRight(*item)), s.index[size_t(i)].glyph, item->bottom };
        }
    }
    // One slot stays for the terminator; a list that cannot grow keeps the
    // glyphs met first.
    if (!grow(m_rows, m_rowCapacity, 0, keyed + 1)) {
        keyed = std::max(m_rowCapacity - 1, 0);
        whole = false;
    }
    if (whole && !grow(m_takenKeys, m_takenCapacity, 0, std::max(keyed, 1)))
        whole = false;
    if (whole && keyed > 0)
        std::memcpy(m_takenKeys, m_keys, size_t(keyed) * sizeof(SortKey));
    m_takenCount = keyed;
    m_equalCount = -1;
    sortRowKeys(m_keys, keyed);
    for (int32_t k = 0; k < keyed; ++k)
        m_rows[k] = entryOf(m_keys[k]);
    m_sortedCount = whole ? keyed : -1;
    return keyed;
}

// The last row's list less the glyphs that ended, merged with the glyphs
// that start since: the order sortRow gives where no two keys are equal.
// Equal keys then take the order sortRow's splits leave them in, from the
// sort's input (the last input less the glyphs that ended, then the new
// ones: index order). -1 when there is no room; sortRow decides then.
int32_t GlyphRunFill::mergeRow(int32_t row, int32_t next)
{
    Shared& s = *m_shared;
    int32_t fresh = 0;
    {
        std::unique_lock<std::recursive_mutex> hold;
        if (s.renderer && m_sortedNext < next)
            hold = std::unique_lock<std::recursive_mutex>(s.renderer->bitmapLock());
        for (int32_t i = std::max(m_sortedNext, m_firstGlyph); i < next; ++i) {
            GlyphDrawItem* item = glyphOnRow(i, row);
            if (!item)
                continue;
            if (!grow(m_freshKeys, m_freshCapacity, fresh, fresh + 1))
                return -1;
            m_freshKeys[fresh++]
                = { edgeKey(item->left, entryRight(*item)), s.index[size_t(i)].glyph, item->bottom };
        }
    }
    const int32_t most = m_sortedCount + fresh;
    if (!grow(m_spareRows, m_spareRowCapacity, 0, most + 1)
        || !grow(m_takenKeys, m_takenCapacity, m_takenCount, m_takenCount + std::max(fresh, 1)))
        return -1;
    if (fresh > 0)
        std::memcpy(m_takenKeys + m_takenCount, m_freshKeys, size_t(fresh) * sizeof(SortKey));
    m_takenCount += fresh;
    const SortKey* freshKeys = m_freshKeys;
    insertionSort(m_freshKeys, fresh);
    const int32_t known = m_equalCount;
    if (!grow(m_candidates, m_candidateCapacity, 0, std::max(known, 0) + fresh + 1))
        return -1;
    // The last list in stretches between the places the new glyphs go (each
    // found walking on from the last one's: a walk of the list's keys in
    // all, whose test goes one way until a place is found), each stretch
    // copied less its ended glyphs without a branch on them. A new glyph's
    // key may equal the one beside it, new or old; those keys are noted
    // after the last list's equal keys.
    const RowEntry* last = m_rows;
    RowEntry* merged = m_spareRows;
    EqualRun* candidates = m_candidates;
    const int32_t count = m_sortedCount;
    const int32_t oldEqual = std::max(known, 0);
    int32_t newEqual = 0;
    int32_t kept = 0;
    int32_t copied = 0;
    auto copyKept = [&](int32_t end) {
        for (; copied < end; ++copied) {
            const RowEntry e = last[copied];
            merged[kept] = e;
            kept += e.glyphBottom > row;
        }
    };
    int32_t at = 0;
    for (int32_t b = 0; b < fresh; ++b) {
        const uint64_t key = freshKeys[b].key;
        while (at < count && rowKey(last[at]) < key)
            ++at;
        if (((at < count && rowKey(last[at]) == key) || (b > 0 && freshKeys[b - 1].key == key))
            && (newEqual == 0 || candidates[oldEqual + newEqual - 1].key != key))
            candidates[oldEqual + newEqual++] = { key, 0, 0 };
        copyKept(at);
        merged[kept++] = entryOf(freshKeys[b]);
    }
    copyKept(count);
    std::swap(m_rows, m_spareRows);
    std::swap(m_rowCapacity, m_spareRowCapacity);
    m_sortedCount = kept;
    int32_t equalCount = 0;
    if (known < 0) {
        if (!grow(m_equalRuns, m_equalCapacity, 0, kept / 2 + 1)) {
            m_sortedCount = -1;
            return -1;
        }
        equalCount = equalRuns(m_rows, kept, m_equalRuns);
    } else if (known > 0 || newEqual > 0) {
        // The last list's equal keys and the new ones, merged in place (a
        // write never passes the new key read next), are where equal keys
        // can be; each is kept with its run where two or more remain.
        int32_t a = 0;
        int32_t b = 0;
        int32_t merges = 0;
        while (a < known || b < newEqual) {
            const bool fromOld
                = b >= newEqual || (a < known && m_equalRuns[a].key < candidates[known + b].key);
            const uint64_t key = fromOld ? m_equalRuns[a++].key : candidates[known + b++].key;
            if (merges == 0 || candidates[merges - 1].key != key)
                candidates[merges++] = { key, 0, 0 };
        }
        int32_t from = 0;
        for (int32_t c = 0; c < merges; ++c) {
            const uint64_t key = candidates[c].key;
            const int32_t start = firstNotBelow(m_rows, from, kept, key);
            int32_t end = start;
            while (end < kept && rowKey(m_rows[end]) == key)
                ++end;
            if (end - start > 1)
                candidates[equalCount++] = { key, start, end - start };
            from = end;
        }
        std::swap(m_candidates, m_equalRuns);
        std::swap(m_candidateCapacity, m_equalCapacity);
    }
    m_equalCount = equalCount;
    if (equalCount > 0 || m_takenCount > 2 * kept + kInsertionRun) {
        // Without branches on which glyphs ended (few, and anywhere); each
        // key is read whole before one is written.
        SortKey* takenKeys = m_takenKeys;
        int32_t taken = 0;
        for (int32_t k = 0, end = m_takenCount; k < end; ++k) {
            const SortKey key = takenKeys[k];
            takenKeys[taken] = key;
            taken += key.bottom > row;
        }
        m_takenCount = taken;
    }
    // The sort's input holds the list's glyphs, no more and no fewer; were
    // it ever otherwise, the sort would decide.
    if (equalCount > 0 && m_takenCount != kept) {
        m_sortedCount = -1;
        return -1;
    }
    if (equalCount > 0) {
        const SortKey* split = m_takenKeys;
        if (kept > kInsertionRun) {
            if (!grow(m_spareKeys, m_spareCapacity, 0, kept)) {
                m_sortedCount = -1;
                return -1;
            }
            std::memcpy(m_spareKeys, m_takenKeys, size_t(kept) * sizeof(SortKey));
            splitRow(
                m_spareKeys, m_spareKeys + kept, splitDepth(kept), 0, UINT64_MAX, m_equalRuns, equalCount);
            split = m_spareKeys;
        }
        orderEqualKeys(
            m_rows, split, kept, m_equalRuns, equalCount, [this](const SortKey& k) { return entryOf(k); });
    }
    return kept;
}

const GlyphRunFill::RowEntry* GlyphRunFill::rowFrom(int32_t row, int32_t x0)
{
    if (x0 > kLastSpanStart)
        return nullptr;
    setRow(row);
    if (!m_rows || m_rowCount == 0)
        return nullptr;
    if (x0 < m_lastSpanStart)
        m_rowCursor = 0;
    m_lastSpanStart = x0;
    // Entries ending at or before x0 stay behind for spans further right.
    while (m_rows[m_rowCursor].item && m_rows[m_rowCursor].right <= x0)
        ++m_rowCursor;
    return m_rows + m_rowCursor;
}

bool GlyphRunFill::paintsAlone(const RColor* fill)
{
    return fill->kind == RColor::kGlyphGrey && fill->compositing == 1 && !fill->blendStack && fill->kindData;
}

void GlyphRunFill::paintGrey(RColor* fill, int32_t x0, int32_t x1, bool opaque)
{
    greyPaint(fill, x0, x1, opaque);
}

void GlyphRunFill::compositeGrey(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    compositeRun(fill, x0, x1, span, greyRow);
}

void GlyphRunFill::compositeLcd(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    compositeRun(fill, x0, x1, span, lcdRow);
}

void GlyphRunFill::fetchGrey(RColor* fill, int32_t x)
{
    fill->colour = 0;
    greyRow(runOf(fill), fill->raster, x, x + 1, &fill->colour);
}

void GlyphRunFill::fetchLcd(RColor* fill, int32_t x)
{
    lcdRow(runOf(fill), fill->raster, x, x + 1, &fill->colour);
}
