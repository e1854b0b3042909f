// player/display/GraphicsReadBack.cpp: a node's edges chained back into
// path data, one run per fill in layer order.
#include "player/display/GraphicsReadBack.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"

#include <algorithm>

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
    bool usedA = false;
    bool usedB = false;
};

bool same(SPOINT a, SPOINT b)
{
    return a.x == b.x && a.y == b.y;
}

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

// The edge's side that carries color and is not used yet, if any.
bool unusedSide(const EdgeRecord& e, const RColor* color, bool* sideB)
{
    if (e.fillA == color && !e.usedA) {
        *sideB = false;
        return true;
    }
    if (e.fillB == color && !e.usedB) {
        *sideB = true;
        return true;
    }
    return false;
}

void markUsed(EdgeRecord& e, bool sideB)
{
    (sideB ? e.usedB : e.usedA) = true;
}

EdgeRecord reversed(const EdgeRecord& e)
{
    EdgeRecord r = e;
    std::swap(r.start, r.anchor);
    return r;
}

class RunBuilder {
public:
    RunBuilder(std::vector<EdgeRecord>& edges, const RColor* color, GraphicsDataCapture* out)
        : m_edges(edges)
        , m_color(color)
        , m_out(out)
    {
    }

    void chainFrom(size_t first, bool sideB, bool nonZero)
    {
        EdgeRecord current = m_edges[first];
        markUsed(m_edges[first], sideB);
        m_out->commands.push_back(GraphicsDataCapture::kMoveTo);
        m_out->points.push_back(current.start);
        for (;;) {
            append(current);
            const SPOINT end = current.anchor;
            bool found = false;
            for (size_t i = 0; i < m_edges.size() && !found; ++i) {
                bool b = false;
                if (!unusedSide(m_edges[i], m_color, &b))
                    continue;
                if (same(m_edges[i].start, end)) {
                    current = m_edges[i];
                } else if (!nonZero && same(m_edges[i].anchor, end)) {
                    current = reversed(m_edges[i]);
                } else {
                    continue;
                }
                markUsed(m_edges[i], b);
                found = true;
            }
            if (!found)
                return;
        }
    }

    // The first edge of the chain through index, followed backwards.
    size_t chainStart(size_t index, bool nonZero)
    {
        size_t at = index;
        SPOINT start = m_edges[index].start;
        // Every step takes another edge, so a closed loop ends after a
        // full turn.
        for (size_t steps = 0; steps < m_edges.size(); ++steps) {
            bool moved = false;
            for (size_t i = 0; i < m_edges.size(); ++i) {
                bool b = false;
                if (i == at || i == index || !unusedSide(m_edges[i], m_color, &b))
                    continue;
                if (same(m_edges[i].anchor, start)) {
                    at = i;
                    start = m_edges[i].start;
                    moved = true;
                    break;
                }
                if (!nonZero && same(m_edges[i].start, start)
                    && !same(m_edges[i].anchor, m_edges[index].anchor)) {
                    at = i;
                    start = m_edges[i].anchor;
                    moved = true;
                    break;
                }
            }
            if (!moved || at == index)
                break;
        }
        return at;
    }

private:
    void append(const EdgeRecord& e)
    {
        if (e.straight) {
            m_out->commands.push_back(GraphicsDataCapture::kLineTo);
            m_out->points.push_back(e.anchor);
        } else {
            m_out->commands.push_back(GraphicsDataCapture::kCurveTo);
            m_out->points.push_back(e.control);
            m_out->points.push_back(e.anchor);
        }
    }

    std::vector<EdgeRecord>& m_edges;
    const RColor* m_color;
    GraphicsDataCapture* m_out;
};

} // namespace

void readBackGraphics(
    const REdge* edges, const RColor* colors, const MATRIX& transform, GraphicsDataCapture* out)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    std::vector<EdgeRecord> records = edgeRecords(*hooks, edges);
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
        size_t first = records.size();
        bool sideB = false;
        for (size_t i = 0; i < records.size(); ++i)
            if (unusedSide(records[i], fill.color, &sideB)) {
                first = i;
                break;
            }
        if (first == records.size())
            continue;
        if (sideB) {
            std::swap(records[first].fillA, records[first].fillB);
            std::swap(records[first].usedA, records[first].usedB);
            sideB = false;
        }
        const EdgeRecord& head = records[first];
        const bool nonZero = head.fillMode == 2;
        out->styles.push_back(fill.color);
        out->matrices.push_back(transform);
        out->points.push_back(SPOINT { GraphicsDataCapture::kRunMarker, GraphicsDataCapture::kRunMarker });
        out->points.push_back(SPOINT { nonZero ? 2 : 1, head.layer });
        RunBuilder run(records, fill.color, out);
        size_t start = first;
        if (head.layer != 0)
            start = run.chainStart(first, nonZero);
        for (;;) {
            bool b = false;
            if (!unusedSide(records[start], fill.color, &b))
                break;
            run.chainFrom(start, b, nonZero);
            // Further pieces of the same fill start with a new move.
            start = records.size();
            for (size_t i = 0; i < records.size(); ++i)
                if (unusedSide(records[i], fill.color, &b)) {
                    start = i;
                    break;
                }
            if (start == records.size())
                break;
        }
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
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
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
