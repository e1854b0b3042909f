// render/software/raster/LineStrokeSink.cpp: strokes of display nodes
// through the line stroker.
#include "render/software/raster/LineStrokeSink.h"

#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/StrokerHook.h"

#include <memory>

namespace {

// A render target supplies both its owner's list and its raster scale; without one the node's own
// list is used at scale 1. The stroker writes to the node's own edge chain.
std::unique_ptr<StrokeSink> makeStroker(CorePlayer* player, SObject* node)
{
    if (!node)
        return nullptr;
    RenderTarget* target = node->renderTarget();
    DisplayList* list = target ? target->owner() : node->displayList();
    const int32_t scale = target ? target->rasterScale() : 1;
    return std::make_unique<LineStrokeSink>(player, list, &node->edges, scale);
}

// With no display list the stroker never passes strokes through, and scale 1 skips pixel snapping.
std::unique_ptr<StrokeSink> makeChainStroker(CorePlayer* player, REdge** head)
{
    return std::make_unique<LineStrokeSink>(player, nullptr, head, 1);
}

} // namespace

LineStrokeSink::LineStrokeSink(CorePlayer* player, DisplayList* list, REdge** head, int32_t rasterScale)
    : m_stroker(player, list, head, 0, 0, rasterScale)
{
}

void LineStrokeSink::beginStroke(int32_t width, RColor* color, uint16_t flags, uint16_t miterLimit)
{
    // A stroke still open must end first, since beginLine clears haveSegment and its caps or
    // closing join would be lost.
    endStroke();
    m_width = width;
    m_color = color;
    // The 8.8 limit of the records is at most 255.996; the stroker's field
    // is signed, so larger values are held at its maximum.
    m_stroker.setStyle(flags, int16_t(miterLimit > 0x7FFF ? 0x7FFF : miterLimit));
    m_stroker.beginLine(width, color);
    m_open = true;
    // Keeps the first curve from being compared with the previous stroke's pen.
    m_moved = false;
}

void LineStrokeSink::addCurve(const ShapeCurve& curve)
{
    if (!m_open)
        return;
    // A curve ending at (20, 0) followed by one starting at (21, 0) already splits the path.
    if (m_moved && (curve.anchor1.x != m_pen.x || curve.anchor1.y != m_pen.y)) {
        m_stroker.endPath();
        // Restarts from the requested width, because the stroker may have raised or rounded its
        // own.
        m_stroker.beginLine(m_width, m_color);
    }
    SCURVE segment { curve.anchor1, curve.control, curve.anchor2, uint8_t(curve.isLine ? 1 : 0) };
    m_stroker.addSegment(segment);
    m_pen = curve.anchor2;
    m_moved = true;
}

void LineStrokeSink::endStroke()
{
    // Calling this again without a new beginStroke does nothing.
    if (m_open)
        m_stroker.endPath();
    m_open = false;
}

StrokeSink::MoveKeeps LineStrokeSink::moveKeeps() const
{
    // Tested first because it forbids even the whole-pixel moves that snapping allows.
    if (m_stroker.placesByPosition() || m_stroker.leftOldRange)
        return kNoMove;
    return m_stroker.snapsToPixels() ? kWholePixelMoves : kAnyMove;
}

void installLineStroker()
{
    setStrokerMaker(makeStroker);
    setChainStrokerMaker(makeChainStroker);
}
