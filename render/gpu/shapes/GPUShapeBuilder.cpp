// render/gpu/shapes/GPUShapeBuilder.cpp
#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <algorithm>

namespace {

// A segment needs at most two splits (x extremum, then y extremum in one
// half). Rounding of the 16.16 split can leave a part's control a unit
// outside its ends again; past this depth the control is pulled inside
// instead, so splitting always ends.
constexpr int kMaxSplitDepth = 8;

bool outside(int32_t v, int32_t a, int32_t b)
{
    return v < std::min(a, b) || v > std::max(a, b);
}

} // namespace

void GPUShapeBuilder::begin(int32_t fillCount, int32_t lineCount)
{
    m_shape = std::make_unique<GPUShape>();
    m_fillIndex[0] = m_fillIndex[1] = 0;
    m_lineIndex = 0;
    m_fill[0] = m_fill[1] = nullptr;
    m_stroke = nullptr;
    m_current = m_curveStart = m_previous = m_subpathStart = m_firstSegmentEnd = Point {};
    m_pendingIsLine = false;
    m_nothingPending = true;
    m_pendingFlags = GPUEdge::kOpenStart;
    m_shape->prepareStyles(fillCount, lineCount);
    if (m_noBuffers)
        m_shape->disableBuffers();
}

std::unique_ptr<GPUShape> GPUShapeBuilder::end()
{
    if (!m_shape)
        return nullptr;
    finishSubpath();
    for (GPUFillTessellator* fill : m_shape->fillTessellators())
        fill->sweep();
    m_shape->setFlattenedTolerance(-1);
    m_shape->compact();
    m_fill[0] = m_fill[1] = nullptr;
    m_stroke = nullptr;
    return std::move(m_shape);
}

void GPUShapeBuilder::setFill0(int32_t index, bool evenOdd)
{
    setFill(0, index, evenOdd);
}

void GPUShapeBuilder::setFill1(int32_t index, bool evenOdd)
{
    setFill(1, index, evenOdd);
}

void GPUShapeBuilder::setFill(int side, int32_t index, bool evenOdd)
{
    if (!m_shape)
        return;
    if (m_fillOnly && index != 0) {
        index = 1;
        if (m_overrideFillRule)
            evenOdd = m_overrideEvenOdd;
    }
    finishSubpath();
    m_subpathStart = m_current;
    m_fillIndex[side] = index;
    if (index == 0)
        m_fill[side] = nullptr;
    else if (!m_fill[side] || m_fill[side]->fillIndex() != index)
        // The even-odd flag of a fill index is fixed by its first selection.
        m_fill[side] = m_shape->fillTessellatorFor(index, evenOdd);
}

void GPUShapeBuilder::setLineStyle(int32_t index)
{
    if (!m_shape || (m_fillOnly && index != 0))
        return;
    finishSubpath();
    m_subpathStart = m_current;
    // Style indices are 1-based; a negative one names no style.
    m_lineIndex = std::max(index, 0);
    m_stroke = m_lineIndex ? m_shape->strokeBuilderFor(m_lineIndex) : nullptr;
}

void GPUShapeBuilder::moveTo(int32_t x, int32_t y)
{
    if (!m_shape)
        return;
    finishSubpath();
    m_current = m_subpathStart = Point { x, y };
    m_pendingFlags = GPUEdge::kOpenStart;
    m_nothingPending = true;
}

void GPUShapeBuilder::lineTo(int32_t x, int32_t y)
{
    const Point to { x, y };
    if (!m_shape || to == m_current)
        return;
    startSegment(to);
    m_previous = m_current;
    m_current = to;
    m_pendingIsLine = true;
    m_nothingPending = false;
}

void GPUShapeBuilder::curveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay)
{
    if (!m_shape)
        return;
    const Point control { cx, cy };
    const Point anchor { ax, ay };
    if (control == m_current || control == anchor) {
        lineTo(ax, ay);
        return;
    }
    startSegment(control);
    m_curveStart = m_current;
    m_previous = control;
    m_current = anchor;
    m_pendingIsLine = false;
    m_nothingPending = false;
}

// A new segment leaves the current point towards next (a line's anchor, a
// curve's control): the pending segment is done, and joins it there.
void GPUShapeBuilder::startSegment(Point next)
{
    flushSegment();
    if (m_nothingPending)
        m_firstSegmentEnd = next;
    else if (m_stroke)
        m_stroke->addJoin(m_previous.x, m_previous.y, m_current.x, m_current.y, next.x, next.y);
}

void GPUShapeBuilder::flushSegment()
{
    if (m_nothingPending)
        return;
    addPendingEdge();
    // Only the first edge of a subpath carries the open-start mark.
    m_pendingFlags = 0;
}

void GPUShapeBuilder::finishSubpath()
{
    if (m_nothingPending)
        return;
    if (m_stroke && m_current == m_subpathStart) {
        // Closed: no caps, and the last segment joins the first. While the
        // pending edge is still the subpath's first, its own mark is the one
        // to drop; an earlier subpath's cap must stay.
        if (!(m_pendingFlags & GPUEdge::kOpenStart))
            m_stroke->clearStartCap();
        m_pendingFlags = 0;
        m_stroke->addJoin(
            m_previous.x, m_previous.y, m_current.x, m_current.y, m_firstSegmentEnd.x, m_firstSegmentEnd.y);
    } else {
        m_pendingFlags |= GPUEdge::kOpenEnd;
    }
    addPendingEdge();
    m_pendingFlags = GPUEdge::kOpenStart;
    m_nothingPending = true;
}

void GPUShapeBuilder::addPendingEdge()
{
    GPUEdge edge {};
    if (m_pendingIsLine) {
        edge.x0 = m_previous.x, edge.y0 = m_previous.y;
        edge.cx = m_previous.x, edge.cy = m_previous.y;
        edge.flags = uint16_t(m_pendingFlags | GPUEdge::kStraight);
    } else {
        edge.x0 = m_curveStart.x, edge.y0 = m_curveStart.y;
        edge.cx = m_previous.x, edge.cy = m_previous.y;
        edge.flags = m_pendingFlags;
    }
    edge.x1 = m_current.x, edge.y1 = m_current.y;
    addEdge(edge, 0);
}

void GPUShapeBuilder::addEdge(GPUEdge edge, int depth)
{
    edge.orient();
    if (!edge.straight()) {
        if (edge.isStraight())
            edge.flags |= GPUEdge::kStraight;
        else
            edge.flags &= uint16_t(~GPUEdge::kStraight);
    }
    if (!edge.straight()) {
        const bool xOutside = outside(edge.cx, edge.x0, edge.x1);
        const bool yOutside = outside(edge.cy, edge.y0, edge.y1);
        if ((xOutside || yOutside) && depth >= kMaxSplitDepth) {
            edge.cx = std::clamp(edge.cx, std::min(edge.x0, edge.x1), std::max(edge.x0, edge.x1));
            edge.cy = std::clamp(edge.cy, std::min(edge.y0, edge.y1), std::max(edge.y0, edge.y1));
            addEdge(edge, depth);
            return;
        }
        if (xOutside || yOutside) {
            GPUEdge second {};
            const bool split = xOutside ? edge.splitAtXExtremum(second, m_wideSplit)
                                        : edge.splitAtYExtremum(second, m_wideSplit);
            if (!split) {
                addEdge(edge, depth + 1);
                return;
            }
            // In path order: a reversed edge's second part comes first.
            const bool reversed = edge.flags & GPUEdge::kReversed;
            addEdge(reversed ? second : edge, depth + 1);
            addEdge(reversed ? edge : second, depth + 1);
            return;
        }
    }
    if (edge.x0 == edge.x1 && edge.y0 == edge.y1)
        return;
    fileEdge(edge);
}

void GPUShapeBuilder::fileEdge(GPUEdge& edge)
{
    GeometryArray<GPUEdge>& edges = m_shape->edges();
    // Index lists are 16-bit, as the sweep and strokes read them.
    const uint16_t index = uint16_t(edges.count());
    if (m_fill[0] != m_fill[1]) {
        // An edge with the same fill on both sides bounds nothing.
        for (GPUFillTessellator* fill : m_fill)
            if (fill)
                fill->addEdge(index);
    }
    if (m_stroke)
        m_stroke->addEdge(edge, index);
    edges.push(edge);
}
