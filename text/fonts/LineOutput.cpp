// text/fonts/LineOutput.cpp
//
// The visual walk: a run at a level is walked forwards at even levels and
// backwards at odd ones; a span of records above the walk's level is
// walked, as a whole, one level deeper in the opposite direction. That is
// the reordering of the bidi algorithm done in place, without an order
// array.
//
// Clusters are reported with their edges meeting: when a cluster with ink
// closes, the one before it is reported with its right edge moved to the
// midpoint between the two, and the new one starts there. Clusters without
// ink (a zero-width mark atom) wait and are reported at that midpoint.
#include "text/fonts/LineOutput.h"

#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LayoutTables.h"
#include "text/fonts/ShapingDriver.h"

#include <algorithm>
#include <climits>

namespace fontengine {

namespace {

uint32_t outputError(uint32_t line, FontErrorKind kind = FontErrorNoMemory)
{
    return fontErrorCode(kind, FontModuleTextAnalysis, line);
}

// The offset and word fields belong to the visual edges, not to logical start and end: at an odd
// level offsetLeft comes from the join after the record, offsetRight from the join before it.
struct ClusterEdges {
    int32_t left;
    int32_t right;
    int32_t offsetLeft;
    int32_t offsetRight;
    int32_t wordLeft;
    int32_t wordRight;
    int32_t level;
};

// State of one walk over one buffer. A nested group gets a Walk of its own, so its clusters never
// share edges with those of the line around it.
struct Walk {
    GlyphBuffer* b;
    LineVisitor* v;
    uint32_t paragraphLevel;
    // Kept in 64 bits so that sums over a long line cannot wrap; positions are saturated to 32
    // bits only when they are stored in a cluster or handed to the visitor.
    int64_t pen;
    int64_t penY;
    // The cluster being built.
    bool open;
    // False until an extent of positive width arrives. Until then the edges in current are only
    // the position where the cluster was opened.
    bool inked;
    ClusterEdges current;
    // The last closed cluster with ink, not yet reported, and the clusters
    // without ink closed after it.
    bool hasPrevious;
    ClusterEdges previous;
    ClusterEdges* queue;
    int32_t queued;
    int32_t queueCapacity;
    uint32_t error;
    int32_t depth;
};

uint32_t recordAttr(const GlyphBuffer* b, int32_t k, GlyphBits f)
{
    return glyphBitsGet(b->glyphs[k].attributes, f);
}

// Trailing records take the paragraph's level whatever their own, which puts them at the
// paragraph's end of the line. w.paragraphLevel must therefore be set before the first call.
uint32_t effectiveLevel(const Walk& w, int32_t k)
{
    return recordAttr(w.b, k, kGlyphTrailing) ? w.paragraphLevel : recordAttr(w.b, k, kGlyphLevel);
}

// Writes the bit on every record of the range, clearing it as well as setting it, so marks from an
// earlier composition of the same records do not survive. A group is trailing as a whole: its
// nested records are all marked or all cleared.
void markTrailing(GlyphBuffer* b, int32_t first, int32_t trailingStart, int32_t end, int32_t depth)
{
    for (int32_t k = first; k < end; ++k) {
        const uint32_t trailing = k >= trailingStart ? 1 : 0;
        b->glyphs[k].attributes = glyphBitsSet(b->glyphs[k].attributes, kGlyphTrailing, trailing);
        if (GlyphBuffer* nested = glyphBufferGroup(b, k); nested && depth < kMaxGroupNesting)
            markTrailing(nested, 0, trailing ? 0 : nested->count, nested->count, depth + 1);
    }
}

void report(Walk& w, const ClusterEdges& c)
{
    if (w.v->cluster)
        w.v->cluster(w.v, c.left, int32_t((int64_t(c.left) + c.right) / 2), c.right, c.offsetLeft,
            c.offsetRight, c.wordLeft, c.wordRight, c.level);
}

// Collapses each waiting cluster to zero width at x, in the order they were closed, and empties
// the queue. The array itself is kept for reuse until the walk ends.
void reportQueuedAt(Walk& w, int32_t x)
{
    for (int32_t i = 0; i < w.queued; ++i) {
        ClusterEdges c = w.queue[i];
        c.left = c.right = x;
        report(w, c);
    }
    w.queued = 0;
}

void enqueue(Walk& w, const ClusterEdges& c)
{
    if (w.queued == w.queueCapacity) {
        // Capacity goes 8, 16, 32 and so on. The bound below is tested before the size is
        // computed, and it also keeps the next doubling within 32 bits.
        const int32_t capacity = w.queueCapacity ? w.queueCapacity * 2 : 8;
        FontAllocator* a = w.b->allocator;
        auto* queue = capacity < INT32_MAX / 64
            ? static_cast<ClusterEdges*>(a->realloc(a, w.queue, size_t(capacity) * sizeof(ClusterEdges)))
            : nullptr;
        // The old array and its capacity stay in place here, so the clusters already queued are
        // still reported and the array is still freed by whoever owns the walk. Only the first
        // error is kept.
        if (!queue) {
            // The cluster is lost; the walk goes on.
            if (!w.error)
                w.error = outputError(__LINE__);
            return;
        }
        w.queue = queue;
        w.queueCapacity = capacity;
    }
    w.queue[w.queued++] = c;
}

// Reporting lags one inked cluster behind, since a right edge is final only when the next inked
// cluster is known. With a previous cluster at 0..100 and this one at 110..200, the midpoint is
// 105: the previous one is reported as 0..105 and this one waits as 105..200.
void closeCluster(Walk& w, int32_t offsetRight, int32_t wordRight)
{
    if (!w.open)
        return;
    ClusterEdges c = w.current;
    c.offsetRight = offsetRight;
    c.wordRight = wordRight;
    w.open = false;
    // The second test matters even for an inked cluster: saturation can bring both edges to the
    // same 32-bit limit.
    if (!w.inked || c.right <= c.left) {
        c.left = c.right = w.hasPrevious ? w.previous.right : c.left;
        enqueue(w, c);
        return;
    }
    if (w.hasPrevious) {
        const int32_t mid = int32_t((int64_t(w.previous.right) + c.left) / 2);
        w.previous.right = mid;
        report(w, w.previous);
        c.left = mid;
        // Comes after the report of the previous cluster and before this one is stored, so the
        // visitor receives clusters in visual order. Before the first inked cluster there is no
        // midpoint, and the queue goes to that cluster's left edge instead.
        reportQueuedAt(w, mid);
    } else {
        reportQueuedAt(w, c.left);
    }
    w.previous = c;
    w.hasPrevious = true;
}

void openCluster(Walk& w, int32_t offsetLeft, int32_t wordLeft, int32_t level, int32_t x)
{
    w.open = true;
    w.inked = false;
    w.current = { x, x, offsetLeft, offsetLeft, wordLeft, wordLeft, level };
}

void mergeExtent(Walk& w, int64_t left, int64_t right)
{
    // A record whose leading join is no atom boundary may arrive with no cluster open. One is then
    // started with zero offsets so that its extent is not lost.
    if (!w.open)
        openCluster(w, 0, 0, 0, fontSaturate32(left));
    if (right <= left)
        return;
    // The first extent replaces the edges rather than widening them. A cluster opened at 500 with
    // ink at 520..600 becomes 520..600, not 500..600.
    if (!w.inked) {
        w.current.left = fontSaturate32(left);
        w.current.right = fontSaturate32(right);
        w.inked = true;
        return;
    }
    w.current.left = std::min(w.current.left, fontSaturate32(left));
    w.current.right = std::max(w.current.right, fontSaturate32(right));
}

// The last inked cluster has no neighbour to meet, so it keeps its own right edge, and the
// clusters queued after it collapse onto that edge.
void flush(Walk& w)
{
    if (w.hasPrevious) {
        report(w, w.previous);
        reportQueuedAt(w, w.previous.right);
        w.hasPrevious = false;
    } else {
        reportQueuedAt(w, 0);
    }
}

int32_t offsetOf(const CharMapEntry& e)
{
    return int32_t(e.low & kMapTextOffset);
}

int32_t wordOf(const CharMapEntry& e)
{
    return e.low & kMapWordBoundary ? 1 : 0;
}

void walkBuffer(Walk& w, int32_t first, int32_t end, uint32_t level);
void emitNested(Walk& outer, GlyphBuffer* nested, int64_t x);

// A ligature over several atoms: each inner boundary closes a cluster, at
// the font's caret when it gives one per boundary, else at equal parts.
void splitLigature(Walk& w, int32_t k, int64_t inkLeft, int64_t inkRight, bool odd)
{
    const GlyphRecord& r = w.b->glyphs[k];
    const LigatureComponentMap* map = r.extra->componentMap;
    const int32_t n = map->words[0];
    if (n <= 0 || n > 0xFFFF)
        return;
    // n counts inner boundaries, so there is one segment more. Without carets, n = 2 and an extent
    // of 0..300 give boundaries at 100 and 200.
    const int32_t segments = n + 1;
    int32_t carets[64];
    int32_t caretCount = -1;
    int32_t unitsPerEm = 0;
    // Only a real glyph with a font can have carets, and n must fit the array. A failed query
    // leaves caretCount at -1, which can never equal n, so the equal parts are used.
    if (recordAttr(w.b, k, kGlyphKind) == GlyphKindGlyph && r.font && n <= 64) {
        FontStatus status = 0;
        auto* font = static_cast<FontInstance*>(r.font);
        caretCount = fontGetLigatureCarets(&status, font, r.glyph, carets, 64);
        unitsPerEm = fontGetUnitsPerEm(&status, font);
        if (status || unitsPerEm <= 0)
            caretCount = -1;
    }
    const int64_t origin = w.pen + r.extra->spaceBefore + r.extra->xOffset;
    int64_t segmentStart = inkLeft;
    for (int32_t i = 0; i < n; ++i) {
        // Boundaries from left to right: logical order at even levels.
        const int32_t j = odd ? n - 1 - i : i;
        // Carets are in font units from the glyph origin: a caret of 500 at 1000 units per em and
        // a fontSize of 24576 lies 12288 to the right of origin. The product is formed in 64 bits
        // before the division.
        const int64_t x = caretCount == n ? origin + int64_t(carets[i]) * r.fontSize / unitsPerEm
                                          : inkLeft + (inkRight - inkLeft) * (i + 1) / segments;
        mergeExtent(w, segmentStart, x);
        const CharMapEntry boundary { uint32_t(map->words[2 + 2 * j]), 0 };
        closeCluster(w, offsetOf(boundary), wordOf(boundary));
        // Flag 1 tells a boundary inside a ligature from the atom boundaries, which are marked
        // with 0.
        if (w.v->marker)
            w.v->marker(w.v, 1);
        openCluster(
            w, offsetOf(boundary), wordOf(boundary), int32_t(effectiveLevel(w, k)), fontSaturate32(x));
        segmentStart = x;
    }
    // The last segment is left open on purpose; the record's trailing join, or a later one, closes
    // it.
    mergeExtent(w, segmentStart, inkRight);
}

void emitRecord(Walk& w, int32_t k, uint32_t level)
{
    GlyphBuffer* b = w.b;
    const GlyphRecord& r = b->glyphs[k];
    const GlyphExtra& e = *r.extra;
    const bool odd = level & 1;
    // charMap entries stand for joins: entry k lies before record k and entry k + 1 after it, so
    // one entry past the last record is read. Walking backwards, the join after the record is met
    // first and is the left edge.
    const CharMapEntry& leading = b->charMap[odd ? k + 1 : k];
    const CharMapEntry& trailing = b->charMap[odd ? k : k + 1];
    if (leading.low & kMapAtomBoundary) {
        // Usually a no-op, because the trailing join of the record before has closed the cluster.
        // It matters where the level changes and the two neighbours do not share a join.
        closeCluster(w, offsetOf(leading), wordOf(leading));
        openCluster(w, offsetOf(leading), wordOf(leading), int32_t(level), fontSaturate32(w.pen));
    }
    const int64_t x = w.pen + e.spaceBefore + e.xOffset;
    const int32_t y = fontSaturate32(w.penY + e.yOffset + e.baselineOffset);
    const uint32_t rotation = recordAttr(b, k, kGlyphRotation);
    // The extents take in the justification space on both sides. With pen 1000, spaceBefore 50,
    // spaceAfter 30, advance and extentAfter 400 and no offsets, the glyph is drawn at 1050 while
    // its cluster covers 1000..1480, and the pen moves on to 1480.
    const int64_t inkLeft = x - e.extentBefore - e.spaceBefore;
    const int64_t inkRight = x + r.extentAfter + r.spaceAfter;
    const uint32_t kind = recordAttr(b, k, kGlyphKind);
    bool split = false;
    switch (kind) {
    case GlyphKindCharacter:
        // A record still holding a character cannot be drawn. The error is set, but its extent and
        // advance still count, so the records after it keep their positions.
        glyphBufferSetError(b, outputError(__LINE__, FontErrorBadArgument));
        break;
    case GlyphKindGraphic:
        if (w.v->graphic)
            w.v->graphic(w.v, r.glyph, r.clientData, fontSaturate32(x), y, rotation);
        break;
    case GlyphKindGroup:
        if (GlyphBuffer* nested = glyphBufferGroup(b, k)) {
            // For a group record the font field points to an array of int32_t geometry instead of
            // a font; it may be null.
            const auto* geometry = static_cast<const int32_t*>(r.font);
            const int32_t ascent = geometry ? geometry[4] : 0;
            const int32_t descent = geometry ? geometry[5] : 0;
            const int64_t value
                = w.v->runBegin ? w.v->runBegin(w.v, 0, fontSaturate32(x), y, rotation, ascent, descent) : 0;
            // At the nesting limit the contents are dropped, but runBegin and runEnd still come as
            // a pair. The nested walk reports all its clusters before it returns, so they can
            // reach the visitor ahead of an outer cluster that is still waiting.
            if (w.depth < kMaxGroupNesting)
                emitNested(w, nested, x);
            if (w.v->runEnd)
                w.v->runEnd(w.v, value);
        }
        break;
    case GlyphKindGlyph:
    case GlyphKindSynthesizedSpace:
        if (w.v->glyph)
            w.v->glyph(w.v, r.font, r.glyph, r.fontSize, r.clientData, fontSaturate32(x), y, rotation);
        split = e.componentMap && e.componentMap->words[0] > 0;
        break;
    default:
        break;
    }
    if (split)
        splitLigature(w, k, inkLeft, inkRight, odd);
    else
        mergeExtent(w, inkLeft, inkRight);
    // partWidth adds up the same three terms; the two must change together, or the trailing part
    // of an odd paragraph no longer ends at the origin.
    w.pen += int64_t(e.spaceBefore) + r.advance + r.spaceAfter;
    w.penY += e.yAdvance;
    if (trailing.low & kMapAtomBoundary) {
        // The marker goes out at once, while the cluster closed here is usually reported only
        // later. Visitors cannot assume that a marker follows the cluster it ends.
        closeCluster(w, offsetOf(trailing), wordOf(trailing));
        if (w.v->marker)
            w.v->marker(w.v, 0);
    }
}

// Levels 0 1 2 2 1 0 for records 0 to 5 give the order 0, 4, 2, 3, 1, 5: records 1 to 4 are walked
// backwards at level 1, and inside them 2 and 3 forwards at level 2. Each call either emits a
// record or hands a non-empty span one level deeper, so the recursion ends at the highest level
// present.
void walkBuffer(Walk& w, int32_t first, int32_t end, uint32_t level)
{
    if (!(level & 1)) {
        int32_t k = first;
        while (k < end) {
            if (effectiveLevel(w, k) > level) {
                int32_t j = k;
                while (j < end && effectiveLevel(w, j) > level)
                    ++j;
                walkBuffer(w, k, j, level + 1);
                k = j;
            } else {
                emitRecord(w, k++, level);
            }
        }
        return;
    }
    int32_t k = end - 1;
    while (k >= first) {
        if (effectiveLevel(w, k) > level) {
            int32_t j = k;
            while (j >= first && effectiveLevel(w, j) > level)
                --j;
            walkBuffer(w, j + 1, k + 1, level + 1);
            k = j;
        } else {
            emitRecord(w, k--, level);
        }
    }
}

int64_t partWidth(const GlyphBuffer* b, int32_t first, int32_t end)
{
    int64_t sum = 0;
    for (int32_t k = first; k < end; ++k)
        sum += int64_t(b->glyphs[k].extra->spaceBefore) + b->glyphs[k].advance + b->glyphs[k].spaceAfter;
    return sum;
}

// Needs first < end, as the paragraph's direction is read from the first record; both callers
// return early on an empty range.
void walkLine(Walk& w, int32_t first, int32_t trailingStart, int32_t end, int64_t origin)
{
    GlyphBuffer* b = w.b;
    w.paragraphLevel = recordAttr(b, first, kGlyphParagraphOdd);
    if (w.paragraphLevel) {
        // The trailing part goes to the left of the origin, so the line proper still starts there.
        // With a trailing width of 300 and origin 0, the pen runs from -300 to 0 and then through
        // the line.
        w.pen = origin - partWidth(b, trailingStart, end);
        walkBuffer(w, trailingStart, end, 0);
        walkBuffer(w, first, trailingStart, 0);
    } else {
        w.pen = origin;
        walkBuffer(w, first, trailingStart, 0);
        walkBuffer(w, trailingStart, end, 0);
    }
    // Closes a cluster left open when the last join was no atom boundary, with the right offset it
    // already has. It must precede flush, which sees only closed clusters.
    closeCluster(w, w.current.offsetRight, w.current.wordRight);
    flush(w);
}

void emitNested(Walk& outer, GlyphBuffer* nested, int64_t x)
{
    if (!nested->count)
        return;
    Walk w {};
    w.b = nested;
    w.v = outer.v;
    w.penY = outer.penY;
    w.depth = outer.depth + 1;
    if (w.v->marker)
        w.v->marker(w.v, 0);
    // The nested count is passed as the trailing start, so the group has no trailing part of its
    // own in position. Its records may still carry the trailing bit set by markTrailing.
    walkLine(w, 0, nested->count, nested->count, x);
    if (w.error)
        glyphBufferSetError(outer.b, w.error);
    if (w.queue)
        nested->allocator->free(nested->allocator, w.queue);
}

} // namespace

void emitLine(GlyphBuffer* buffer, int32_t first, int32_t trailingStart, int32_t end, LineVisitor* visitor)
{
    if (!buffer || !visitor || first < 0 || first > end || end > buffer->count) {
        if (buffer)
            glyphBufferSetError(buffer, outputError(__LINE__, FontErrorBadArgument));
        return;
    }
    // A trailingStart beyond either end is accepted and means that all of the range, or none of
    // it, is trailing.
    trailingStart = std::clamp(trailingStart, first, end);
    markTrailing(buffer, first, trailingStart, end, 0);
    if (first == end)
        return;
    // Marks the left edge before the first atom; later markers come at closing joins. Three plain
    // one-record atoms at one level thus give four markers of 0.
    if (visitor->marker)
        visitor->marker(visitor, 0);
    Walk w {};
    w.b = buffer;
    w.v = visitor;
    walkLine(w, first, trailingStart, end, 0);
    if (w.error)
        glyphBufferSetError(buffer, w.error);
    if (w.queue)
        buffer->allocator->free(buffer->allocator, w.queue);
}

} // namespace fontengine
