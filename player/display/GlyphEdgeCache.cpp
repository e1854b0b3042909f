// player/display/GlyphEdgeCache.cpp: glyph outlines decoded once per
// buffer and size, replayed as edges wherever they are drawn.
#include "player/display/GlyphEdgeCache.h"

#include "player/display/EdgeBuilder.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/movie/SharedDataBuffer.h"

#include <atomic>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> g_enabled { true };
std::atomic<int64_t> g_entries { 0 };
std::atomic<int64_t> g_bytes { 0 };
std::atomic<int64_t> g_hits { 0 };
std::atomic<int64_t> g_misses { 0 };

// Pieces and moves up to this size keep every sum of the two, and every
// point made between them, inside int32.
constexpr int64_t kMaxCoordinate = int64_t(1) << 29;

struct Key {
    int32_t start = 0;
    int32_t end = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
    int32_t form = 0;
    int32_t contentLevel = 0;
    int32_t movieVersion = 0;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const int32_t word :
            { k.start, k.end, k.a, k.b, k.c, k.d, k.form, k.contentLevel, k.movieVersion })
            h = (h ^ uint32_t(word)) * 0x100000001b3ull;
        return size_t(h ^ (h >> 29));
    }
};

struct Entry {
    std::vector<EdgePiece> pieces;
    int64_t extent = 0;
};

int64_t entryBytes(const Entry& entry)
{
    // The map's node and bucket besides the pieces.
    return int64_t(sizeof(Key) + sizeof(Entry) + 4 * sizeof(void*))
        + int64_t(entry.pieces.capacity() * sizeof(EdgePiece));
}

class GlyphEdgeCache final : public SharedDataBuffer::Derived {
public:
    // The buffer's cache, made on first use; none when the buffer keeps
    // something else.
    static GlyphEdgeCache* of(SharedDataBuffer& buffer)
    {
        if (!buffer.derived())
            buffer.setDerived(std::make_unique<GlyphEdgeCache>());
        return dynamic_cast<GlyphEdgeCache*>(buffer.derived());
    }

    ~GlyphEdgeCache() override { clear(); }

    const Entry* find(const Key& key) const
    {
        const auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }

    const Entry& insert(const Key& key, EdgeRecording&& recording)
    {
        Entry entry;
        entry.extent = recording.extent;
        // One that could not be moved safely is kept without its pieces, so
        // that it is decoded directly from now on without recording again.
        if (recording.extent <= kMaxCoordinate)
            entry.pieces.assign(recording.pieces.begin(), recording.pieces.end());
        const int64_t bytes = entryBytes(entry);
        if (m_bytes + bytes > glyphedges::kMaxBytes)
            clear();
        m_bytes += bytes;
        g_bytes += bytes;
        ++g_entries;
        return m_entries.emplace(key, std::move(entry)).first->second;
    }

private:
    void clear()
    {
        g_entries -= int64_t(m_entries.size());
        g_bytes -= m_bytes;
        m_entries.clear();
        m_bytes = 0;
    }

    std::unordered_map<Key, Entry, KeyHash> m_entries;
    int64_t m_bytes = 0;
};

// A shape parser over the outline with the one fill, as every glyph was
// always drawn; with a recording the pieces go there instead.
bool decodeGlyph(SObject* node, const GlyphOutline& glyph, const MATRIX& matrix, EdgeRecording* recording)
{
    ShapeParser parser(glyph.player, glyph.list, glyph.buffer, glyph.start, glyph.end, matrix);
    if (parser.error())
        return false;
    parser.movieVersion = glyph.movieVersion;
    parser.fillCount = 1;
    parser.fills[1] = glyph.fill;
    parser.recording = recording;
    return node->buildShapeEdges(parser, false, false);
}

} // namespace

bool buildGlyphEdges(SObject* node, const GlyphOutline& glyph)
{
    // 1. The builder the parser's own would be.
    EdgeBuilder builder;
    builder.init(glyph.player, node->renderTarget(), &node->edges);
    if (!node->renderTarget())
        builder.displayList = glyph.list;
    GlyphEdgeCache* cache
        = g_enabled.load(std::memory_order_relaxed) && glyph.buffer && !builder.extractingGraphics()
        ? GlyphEdgeCache::of(*glyph.buffer)
        : nullptr;
    if (!cache)
        return decodeGlyph(node, glyph, glyph.matrix, nullptr);
    // 2. The entry for the matrix without its move, recorded when missing.
    const MATRIX& m = glyph.matrix;
    const Key key { glyph.start, glyph.end, m.a, m.b, m.c, m.d, m.form, builder.contentLevel,
        glyph.movieVersion };
    const Entry* entry = cache->find(key);
    if (entry) {
        g_hits.fetch_add(1, std::memory_order_relaxed);
    } else {
        g_misses.fetch_add(1, std::memory_order_relaxed);
        MATRIX unmoved = m;
        unmoved.tx = unmoved.ty = 0;
        EdgeRecording recording;
        // A fault is left to the plain decoding, which reports it and keeps
        // what it built before it as it always did.
        if (!decodeGlyph(node, glyph, unmoved, &recording))
            return decodeGlyph(node, glyph, m, nullptr);
        entry = &cache->insert(key, std::move(recording));
    }
    // 3. The pieces moved into place.
    if (entry->extent > kMaxCoordinate || std::abs(int64_t(m.tx)) > kMaxCoordinate
        || std::abs(int64_t(m.ty)) > kMaxCoordinate)
        return decodeGlyph(node, glyph, m, nullptr);
    for (const EdgePiece& piece : entry->pieces)
        builder.replay(piece, SPOINT { m.tx, m.ty }, glyph.fill);
    return true;
}

GlyphEdgeCacheStats glyphEdgeCacheStats()
{
    return GlyphEdgeCacheStats { g_entries.load(), g_bytes.load(), g_hits.load(), g_misses.load() };
}

void setGlyphEdgeCacheEnabled(bool enabled)
{
    g_enabled.store(enabled);
}

bool glyphEdgeCacheEnabled()
{
    return g_enabled.load();
}
