// player/display/GraphicsReadBack.cpp: a node's edges chained back into
// path data, one run per fill in layer order.
#include "player/display/GraphicsReadBack.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/display/SObjectScriptQueries.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// An edge as drawn: from start through control to anchor.
struct EdgeRecord {
    SPOINT start;
    SPOINT control;
    SPOINT anchor;
    bool straight = false;
    const RColor* fillA = nullptr;
    const RColor* fillB = nullptr;
    uint8_t fillMode = 0;
    uint16_t layer = 0;
};

std::vector<EdgeRecord> edgeRecords(const RasterRecordHooks& hooks, const REdge* edge)
{
    std::vector<EdgeRecord> out;
    while (edge) {
        EdgeFields f;
        REdge* next = nullptr;
        hooks.readEdge(edge, &f, &next);
        EdgeRecord r;
        r.start = SPOINT { f.x1, f.y1 };
        r.control = SPOINT { f.cx, f.cy };
        r.anchor = SPOINT { f.x2, f.y2 };
        // A flipped edge goes back to the direction it was drawn in.
        if (f.direction == 255)
            std::swap(r.start, r.anchor);
        r.straight = f.isLine != 0;
        r.fillA = f.fill0;
        r.fillB = f.fill1;
        r.fillMode = f.fillMode;
        r.layer = f.layer;
        // An edge that carries no colour takes no part.
        if (r.fillA || r.fillB)
            out.push_back(r);
        edge = next;
    }
    return out;
}

// The edges of one fill, with the points they start and end at indexed, so
// that following a chain costs a lookup per edge however many edges there
// are (a curve of a large drawing may have been split into thousands).
class FillEdges {
public:
    void add(const EdgeRecord* edge) { m_edges.push_back(Entry { edge }); }

    void index()
    {
        for (uint32_t i = 0; i < m_edges.size(); ++i) {
            m_byStart[key(m_edges[i].edge->start)].push_back(i);
            m_byAnchor[key(m_edges[i].edge->anchor)].push_back(i);
        }
    }

    bool empty() const { return m_edges.empty(); }
    const EdgeRecord& edge(uint32_t i) const { return *m_edges[i].edge; }
    bool used(uint32_t i) const { return m_edges[i].used; }
    void use(uint32_t i) { m_edges[i].used = true; }

    // An unused edge starting (or, with anchors, ending) at p, none of
    // skip. Without skip, used entries are dropped from the back of the
    // list as they are met, so a chain costs a lookup per edge.
    bool find(SPOINT p, bool anchors, uint32_t* out, const std::unordered_set<uint32_t>* skip = nullptr)
    {
        auto& table = anchors ? m_byAnchor : m_byStart;
        const auto found = table.find(key(p));
        if (found == table.end())
            return false;
        std::vector<uint32_t>& list = found->second;
        if (!skip)
            while (!list.empty() && m_edges[list.back()].used)
                list.pop_back();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!m_edges[*it].used && !(skip && skip->count(*it))) {
                *out = *it;
                return true;
            }
        return false;
    }

    // The first unused edge in drawing order, if any.
    bool next(uint32_t* out)
    {
        while (m_cursor < m_edges.size() && m_edges[m_cursor].used)
            ++m_cursor;
        if (m_cursor == m_edges.size())
            return false;
        *out = m_cursor;
        return true;
    }

private:
    struct Entry {
        const EdgeRecord* edge;
        bool used = false;
    };
    static uint64_t key(SPOINT p) { return uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y); }

    std::vector<Entry> m_edges;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_byStart;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_byAnchor;
    uint32_t m_cursor = 0;
};

EdgeRecord reversed(const EdgeRecord& e)
{
    EdgeRecord r = e;
    std::swap(r.start, r.anchor);
    return r;
}

void appendPiece(const EdgeRecord& e, GraphicsDataCapture* out)
{
    if (e.straight) {
        out->commands.push_back(GraphicsDataCapture::kLineTo);
        out->points.push_back(e.anchor);
    } else {
        out->commands.push_back(GraphicsDataCapture::kCurveTo);
        out->points.push_back(e.control);
        out->points.push_back(e.anchor);
    }
}

// A move to the first edge's start, then every edge that continues the
// chain (an edge ending there, reversed, too unless the rule is non-zero).
void chainFrom(FillEdges& edges, uint32_t first, bool nonZero, GraphicsDataCapture* out)
{
    EdgeRecord current = edges.edge(first);
    edges.use(first);
    out->commands.push_back(GraphicsDataCapture::kMoveTo);
    out->points.push_back(current.start);
    for (;;) {
        appendPiece(current, out);
        uint32_t i = 0;
        if (edges.find(current.anchor, false, &i)) {
            current = edges.edge(i);
        } else if (!nonZero && edges.find(current.anchor, true, &i)) {
            current = reversed(edges.edge(i));
        } else {
            return;
        }
        edges.use(i);
    }
}

// The edge a chain through first starts with, followed backwards; a closed
// loop stops once it comes round to first.
uint32_t chainStart(FillEdges& edges, uint32_t first, bool nonZero)
{
    uint32_t at = first;
    SPOINT start = edges.edge(first).start;
    // Each edge is taken at most once going back.
    std::unordered_set<uint32_t> seen { first };
    for (;;) {
        uint32_t i = 0;
        if (edges.find(start, true, &i, &seen)) {
            start = edges.edge(i).start;
        } else if (!nonZero && edges.find(start, false, &i, &seen)) {
            start = edges.edge(i).anchor;
        } else {
            break;
        }
        at = i;
        seen.insert(i);
    }
    return at;
}

} // namespace

void readBackGraphics(
    const REdge* edges, const RColor* colors, const MATRIX& transform, GraphicsDataCapture* out)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    const std::vector<EdgeRecord> records = edgeRecords(*hooks, edges);
    std::unordered_map<const RColor*, FillEdges> byFill;
    for (const EdgeRecord& e : records) {
        if (e.fillA)
            byFill[e.fillA].add(&e);
        if (e.fillB && e.fillB != e.fillA)
            byFill[e.fillB].add(&e);
    }
    struct Layered {
        const RColor* color;
        uint32_t order;
    };
    std::vector<Layered> fills;
    for (const RColor* color = colors; color;) {
        ColorFields fields;
        hooks->readColor(color, &fields);
        fills.push_back(Layered { color, fields.layerOrder });
        color = fields.next;
    }
    std::stable_sort(
        fills.begin(), fills.end(), [](const Layered& a, const Layered& b) { return a.order < b.order; });
    for (const Layered& fill : fills) {
        const auto found = byFill.find(fill.color);
        if (found == byFill.end() || found->second.empty())
            continue;
        FillEdges& run = found->second;
        run.index();
        uint32_t first = 0;
        run.next(&first);
        const EdgeRecord& head = run.edge(first);
        const bool nonZero = head.fillMode == 2;
        out->styles.push_back(fill.color);
        out->matrices.push_back(transform);
        out->points.push_back(SPOINT { GraphicsDataCapture::kRunMarker, GraphicsDataCapture::kRunMarker });
        out->points.push_back(SPOINT { nonZero ? 2 : 1, head.layer });
        uint32_t start = head.layer != 0 ? chainStart(run, first, nonZero) : first;
        // Further pieces of the same fill start with a new move.
        do
            chainFrom(run, start, nonZero, out);
        while (run.next(&start));
    }
}

namespace {

void setExtraction(SObject* node, CorePlayer* player, bool on)
{
    if (DisplayList* list = node->displayList()) {
        list->graphicsExtraction[0] = on;
        list->graphicsExtraction[1] = on;
    } else if (player && player->mainDisplayList()) {
        player->mainDisplayList()->graphicsExtraction[2] = on;
    }
}

void collectNode(
    SObject* node, CorePlayer* player, const TransformState& state, bool recursive, GraphicsDataCapture* out)
{
    if (!node->hasFlag(SObject::kVisible))
        return;
    setExtraction(node, player, true);
    node->freeEdges();
    node->buildRenderData(player, state, nullptr, false, false);
    if (node->edges)
        readBackGraphics(node->edges, node->colors, state.matrix, out);
    if (!recursive)
        return;
    const SObjectScriptQueries* queries = sobjectScriptQueries();
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        // Content of a sandbox the node's content may not reach keeps its
        // drawings to itself.
        if (queries && queries->mayReach && node->scriptObject() && child->scriptObject()
            && !queries->mayReach(node->scriptObject(), child->scriptObject()))
            continue;
        TransformState childState;
        MATRIX childMatrix = child->matrix;
        MATRIX parentMatrix = state.matrix;
        MATRIX::concat(childMatrix, parentMatrix, &childState.matrix);
        childState.colorTransform = combineColorTransforms(state.colorTransform, child->colorTransform());
        collectNode(child, player, childState, true, out);
    }
}

} // namespace

void collectGraphicsData(
    SObject* node, CorePlayer* player, const TransformState& state, bool recursive, GraphicsDataCapture* out)
{
    collectNode(node, player, state, recursive, out);
}

void endGraphicsDataCapture(SObject* node, CorePlayer* player, bool recursive)
{
    node->freeEdges();
    setExtraction(node, player, false);
    if (!recursive)
        return;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        endGraphicsDataCapture(child, player, true);
}
