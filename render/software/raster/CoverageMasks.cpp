// render/software/raster/CoverageMasks.cpp
#include "render/software/raster/CoverageMasks.h"

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/RasterPools.h"
#include "render/software/raster/ScanlineRasterizer.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace coveragemasks {

namespace {

int32_t floorDiv(int32_t v, int32_t n)
{
    return v >= 0 ? v / n : -((-int64_t(v) + n - 1) / n);
}

int32_t ceilDiv(int32_t v, int32_t n)
{
    return -floorDiv(-v, n);
}

// The rule the mask's raster crosses the edge by: under rule 0 an edge with
// the fill on both sides toggles it twice, which is no crossing (the
// raster's default rule crosses nothing).
uint8_t ruleFor(const REdge& e, const RColor* fill)
{
    return e.rule == 0 && e.fill2 == fill ? 0xff : e.rule;
}

// The words that name a mask: the header (scale, stepping, size), then
// per edge of the fill its position relative to the mask's first pixel,
// its control (curves only), and its line bit, rule and direction. They are
// visited straight from the edges, so a look-up writes nothing.
struct KeySource {
    const REdge* edges;
    const RColor* fill;
    int32_t header[4];
    int32_t dx, dy;

    template <typename Visit> bool visit(Visit&& word) const
    {
        for (int32_t w : header)
            if (!word(w))
                return false;
        for (const REdge* e = edges; e; e = e->next) {
            if (e->fill1 != fill)
                continue;
            const int32_t flags
                = int32_t(e->isLine) | int32_t(ruleFor(*e, fill)) << 8 | int32_t(uint8_t(e->direction)) << 16;
            if (!word(e->x0 - dx) || !word(e->y0 - dy) || !word(e->isLine ? 0 : e->cx - dx)
                || !word(e->isLine ? 0 : e->cy - dy) || !word(e->x1 - dx) || !word(e->y1 - dy)
                || !word(flags))
                return false;
        }
        return true;
    }

    uint64_t hash(size_t* count) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        size_t n = 0;
        visit([&](int32_t w) {
            h = (h ^ uint32_t(w)) * 0xff51afd7ed558ccdull;
            ++n;
            return true;
        });
        *count = n;
        return h ^ (h >> 32) ^ n;
    }

    bool equals(const std::vector<int32_t>& words) const
    {
        size_t i = 0;
        return visit([&](int32_t w) { return i < words.size() && words[i++] == w; }) && i == words.size();
    }

    std::vector<int32_t> words(size_t count) const
    {
        std::vector<int32_t> out;
        out.reserve(count);
        visit([&](int32_t w) {
            out.push_back(w);
            return true;
        });
        return out;
    }
};

// Masks by the hash of their words, each entry holding its words, so a hit
// is a hash look-up and one comparison walk over the edges. Two keys of one
// hash keep the newer.
class Cache {
public:
    std::shared_ptr<const CoverageMask> find(const KeySource& key, uint64_t hash)
    {
        auto at = m_entries.find(hash);
        if (at == m_entries.end() || !key.equals(at->second.words)) {
            ++m_misses;
            return nullptr;
        }
        ++m_hits;
        m_order.splice(m_order.begin(), m_order, at->second.place);
        return at->second.mask;
    }

    void add(uint64_t hash, std::vector<int32_t> words, std::shared_ptr<const CoverageMask> mask)
    {
        if (auto same = m_entries.find(hash); same != m_entries.end())
            remove(same);
        const size_t bytes = mask->counts.size() + words.size() * sizeof(int32_t);
        while (!m_order.empty() && m_bytes + bytes > kCacheBytes)
            remove(m_entries.find(m_order.back()));
        m_order.push_front(hash);
        m_entries.emplace(hash, Entry { std::move(words), std::move(mask), m_order.begin(), bytes });
        m_bytes += bytes;
    }

    void clear()
    {
        m_entries.clear();
        m_order.clear();
        m_bytes = 0;
    }

    CacheStats stats() const { return { m_entries.size(), m_bytes, m_hits, m_misses }; }

    std::mutex lock;

private:
    struct Entry {
        std::vector<int32_t> words;
        std::shared_ptr<const CoverageMask> mask;
        std::list<uint64_t>::iterator place;
        size_t bytes;
    };
    using Entries = std::unordered_map<uint64_t, Entry>;

    void remove(Entries::iterator at)
    {
        m_bytes -= at->second.bytes;
        m_order.erase(at->second.place);
        m_entries.erase(at);
    }

    Entries m_entries;
    std::list<uint64_t> m_order; // newest first
    size_t m_bytes = 0;
    uint64_t m_hits = 0;
    uint64_t m_misses = 0;
};

Cache& cache()
{
    static Cache* shared = new Cache(); // rasters may paint during exit
    return *shared;
}

// The counts of the edges (moved to start in pixel (0, 0)) over a width x
// height surface: the raster paints them in opaque white, and a pixel's
// alpha is 255 k / (N * N) rounded down, which names k. The raster's
// stepping is relative to each edge's start, so the moved edges cross where
// the placed ones do, moved.
std::shared_ptr<const CoverageMask> sample(
    REdge* edges, int32_t width, int32_t height, int32_t scale, int32_t contentVersion)
{
    MemoryPixelSurface surface(nullptr, nullptr, width, height, kSurface32Premultiplied);
    if (!surface.hasPixels() || !surface.lock(nullptr))
        return nullptr;
    surface.clearRect(nullptr);
    RColor white;
    white.setSolid(nullptr, 255, 255, 255, 255);
    {
        ScanlineRasterizer raster(nullptr, nullptr, nullptr);
        raster.setContentVersionWithoutPlayer(contentVersion);
        raster.attach(&surface, nullptr, scale);
        raster.reset();
        white.buildCache(&raster);
        for (REdge* e = edges; e; e = e->next)
            e->fill1 = &white;
        raster.addShape(edges, &white, 0, nullptr);
        raster.paint();
        white.freeCache();
    }
    auto mask = std::make_shared<CoverageMask>();
    mask->width = width;
    mask->height = height;
    mask->counts.resize(size_t(width) * size_t(height));
    const uint32_t samples = uint32_t(scale * scale);
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            surface.getPixels() + size_t(y) * size_t(surface.getRowBytes()));
        uint8_t* out = mask->counts.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = uint8_t(((row[x] >> 24) * samples + 127) / 255);
    }
    surface.unlock();
    return mask;
}

} // namespace

std::shared_ptr<const CoverageMask> maskFor(const REdge* edges, const RColor* fill, int32_t scale,
    int32_t contentVersion, int32_t* left, int32_t* top)
{
    if (scale != 2 && scale != 4 && scale != 8)
        return nullptr;
    // 1. The outlines' bounds (a curve lies within its anchors and control).
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    int32_t count = 0;
    for (const REdge* e = edges; e; e = e->next) {
        if (e->fill1 != fill)
            continue;
        ++count;
        const int32_t xs[3] = { e->x0, e->x1, e->isLine ? e->x0 : e->cx };
        const int32_t ys[3] = { e->y0, e->y1, e->isLine ? e->y0 : e->cy };
        for (int i = 0; i < 3; ++i) {
            minX = std::min<int64_t>(minX, xs[i]);
            maxX = std::max<int64_t>(maxX, xs[i]);
            minY = std::min<int64_t>(minY, ys[i]);
            maxY = std::max<int64_t>(maxY, ys[i]);
        }
    }
    // Far from the coordinate limits, so the pixel grid's multiples fit.
    constexpr int64_t kLimit = INT32_MAX / 2;
    if (count == 0 || minX < -kLimit || minY < -kLimit || maxX > kLimit || maxY > kLimit)
        return nullptr;
    const int32_t x0 = floorDiv(int32_t(minX), scale), y0 = floorDiv(int32_t(minY), scale);
    const int32_t width = std::max(ceilDiv(int32_t(maxX), scale) - x0, 1);
    const int32_t height = std::max(ceilDiv(int32_t(maxY), scale) - y0, 1);
    // Curves taller than the step tables are split where the clip lies;
    // a mask's rows never hold one.
    if (int64_t(width) * height > kMaxMaskPixels || int64_t(height) * scale > kMaxCurveRows)
        return nullptr;
    // 2. The key: the outlines relative to their first pixel.
    const bool floatStepping = contentVersion > 12;
    const int32_t dx = x0 * scale, dy = y0 * scale;
    const KeySource key { edges, fill, { scale, floatStepping ? 1 : 0, width, height }, dx, dy };
    size_t words = 0;
    const uint64_t hash = key.hash(&words);
    *left = x0;
    *top = y0;
    Cache& shared = cache();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (auto found = shared.find(key, hash))
        return found;
    std::vector<REdge> copies;
    copies.reserve(size_t(count));
    for (const REdge* e = edges; e; e = e->next) {
        if (e->fill1 != fill)
            continue;
        REdge& c = copies.emplace_back(*e);
        c.rule = ruleFor(*e, fill);
        c.fill2 = nullptr;
    }
    for (size_t i = 0; i + 1 < copies.size(); ++i)
        copies[i].next = &copies[i + 1];
    copies.back().next = nullptr;
    for (REdge& c : copies) {
        c.x0 -= dx;
        c.x1 -= dx;
        c.cx -= dx;
        c.y0 -= dy;
        c.y1 -= dy;
        c.cy -= dy;
    }
    auto made = sample(copies.data(), width, height, scale, contentVersion);
    if (made)
        shared.add(hash, key.words(words), made);
    return made;
}

void clearCache()
{
    Cache& shared = cache();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.clear();
}

CacheStats cacheStats()
{
    Cache& shared = cache();
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.stats();
}

namespace {

// k (c over d) + (N * N - k) d, over N * N: every lane stays below 2^16
// (255 x 64), so the four lanes are weighed in one 64-bit word. An opaque
// colour over d is the colour.
template <bool kOpaque> IPixel weigh(IPixel colour, IPixel d, uint32_t k, int32_t shift)
{
    const uint32_t full = 1u << shift;
    const IPixel over = kOpaque ? colour : sourceOver(colour, d);
    if (k >= full)
        return over;
    return ((over * k + d * (full - k)) >> shift) & 0x00ff00ff00ff00ffull;
}

template <bool kOpaque>
void weighRow(const uint8_t* counts, IPixel colour, int32_t shift, IPixel* span, int32_t n)
{
    int32_t i = 0;
#if defined(__x86_64__) || defined(_M_X64)
    if constexpr (kOpaque) {
        // Two pixels a step, eight 16-bit lanes: k c + (N * N - k) d stays
        // below 2^16 in every lane; a count of 0 gives d, a full one c.
        const __m128i c = _mm_set1_epi64x(int64_t(colour));
        const __m128i full = _mm_set1_epi16(int16_t(1 << shift));
        const __m128i shiftBy = _mm_cvtsi32_si128(shift);
        for (; i + 2 <= n; i += 2) {
            if ((counts[i] | counts[i + 1]) == 0)
                continue;
            const __m128i k = _mm_set_epi16(counts[i + 1], counts[i + 1], counts[i + 1], counts[i + 1],
                counts[i], counts[i], counts[i], counts[i]);
            auto* at = reinterpret_cast<__m128i*>(span + i);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i sum
                = _mm_add_epi16(_mm_mullo_epi16(c, k), _mm_mullo_epi16(d, _mm_sub_epi16(full, k)));
            _mm_storeu_si128(at, _mm_srl_epi16(sum, shiftBy));
        }
    }
#endif
    for (; i < n; ++i) {
        const uint32_t k = counts[i];
        if (k != 0)
            span[i] = weigh<kOpaque>(colour, span[i], k, shift);
    }
}

} // namespace

void compositeSpan(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    const auto* place = static_cast<const CoverageMaskPlacement*>(fill->kindData);
    const ScanlineRasterizer* raster = fill->raster;
    if (!place || !place->mask || !raster)
        return;
    const CoverageMask& mask = *place->mask;
    const int32_t row = raster->rowIndex() - place->top;
    if (row < 0 || row >= mask.height)
        return;
    const uint8_t* counts = mask.counts.data() + size_t(row) * size_t(mask.width);
    const int32_t from = std::max(x0, place->left);
    const int32_t to = std::min<int64_t>(x1, int64_t(place->left) + mask.width);
    if (from >= to)
        return;
    const uint8_t* first = counts + (from - place->left);
    if ((pixelAlpha(place->colour) & 0xff) == 255)
        weighRow<true>(first, place->colour, place->sampleShift, span + (from - x0), to - from);
    else
        weighRow<false>(first, place->colour, place->sampleShift, span + (from - x0), to - from);
}

void fetchPixel(RColor* fill, int32_t x)
{
    // In: the pixel below, in fill->colour; out: the fill over it.
    compositeSpan(fill, x, x + 1, &fill->colour);
}

} // namespace coveragemasks
