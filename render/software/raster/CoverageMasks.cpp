// render/software/raster/CoverageMasks.cpp
#include "render/software/raster/CoverageMasks.h"

#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/RasterPools.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>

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

// One word per property that changes the sample counts.
struct Key {
    std::vector<int32_t> words;
    uint64_t hash = 0;

    bool operator==(const Key& other) const { return hash == other.hash && words == other.words; }
};

struct KeyHash {
    size_t operator()(const Key& key) const { return size_t(key.hash); }
};

uint64_t hashWords(const std::vector<int32_t>& words)
{
    uint64_t h = 0x9e3779b97f4a7c15ull ^ words.size();
    for (int32_t w : words)
        h = (h ^ uint32_t(w)) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

class Cache {
public:
    std::shared_ptr<const CoverageMask> find(const Key& key)
    {
        auto at = m_entries.find(key);
        if (at == m_entries.end()) {
            ++m_misses;
            return nullptr;
        }
        ++m_hits;
        m_order.splice(m_order.begin(), m_order, at->second.place);
        return at->second.mask;
    }

    void add(const Key& key, std::shared_ptr<const CoverageMask> mask)
    {
        // The key is kept twice: in the table and in the age order.
        const size_t bytes = mask->counts.size() + 2 * key.words.size() * sizeof(int32_t);
        while (!m_order.empty() && m_bytes + bytes > kCacheBytes) {
            auto oldest = m_entries.find(m_order.back());
            m_bytes -= oldest->second.bytes;
            m_entries.erase(oldest);
            m_order.pop_back();
        }
        m_order.push_front(key);
        m_entries.emplace(key, Entry { std::move(mask), m_order.begin(), bytes });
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
        std::shared_ptr<const CoverageMask> mask;
        std::list<Key>::iterator place;
        size_t bytes;
    };
    std::unordered_map<Key, Entry, KeyHash> m_entries;
    std::list<Key> m_order; // newest first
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

// The rule the mask's raster crosses the edge by: under rule 0 an edge with
// the fill on both sides toggles it twice, which is no crossing (the
// raster's default rule crosses nothing).
uint8_t ruleFor(const REdge& e, const RColor* fill)
{
    return e.rule == 0 && e.fill2 == fill ? 0xff : e.rule;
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
    // Looked up every frame for every line of text: the words are written
    // into a kept buffer, and the edges are copied only to make a mask.
    thread_local Key key;
    std::vector<int32_t>& words = key.words;
    words.clear();
    words.reserve(size_t(count) * 7 + 8);
    words.push_back(scale);
    words.push_back(floatStepping ? 1 : 0);
    words.push_back(width);
    words.push_back(height);
    for (const REdge* e = edges; e; e = e->next) {
        if (e->fill1 != fill)
            continue;
        const int32_t flags
            = int32_t(e->isLine) | int32_t(ruleFor(*e, fill)) << 8 | int32_t(uint8_t(e->direction)) << 16;
        words.insert(words.end(),
            { e->x0 - dx, e->y0 - dy, e->isLine ? 0 : e->cx - dx, e->isLine ? 0 : e->cy - dy, e->x1 - dx,
                e->y1 - dy, flags });
    }
    key.hash = hashWords(words);
    *left = x0;
    *top = y0;
    Cache& shared = cache();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (auto found = shared.find(key))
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
        shared.add(key, made);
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
    for (int32_t i = 0; i < n; ++i) {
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
