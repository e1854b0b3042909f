// player/display/VectorDrawingWalk.cpp: the software walk of a drawing into
// the raster's fills and edges, the measuring walk behind exact bounds, and
// the cubic approximation both walks share.
#include "player/core/CorePlayer.h"
#include "player/display/BitmapSampling.h"
#include "player/display/DisplayList.h"
#include "player/display/EdgeBuilder.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/StrokeSink.h"
#include "player/display/StrokerHook.h"
#include "player/display/TriangleTexture.h"
#include "player/display/VectorDrawing.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/platform/WaitingSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

int32_t nearestTwip(float v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::lrintf(std::clamp(v, -2147483520.0f, 2147483520.0f)));
}

// A float view of a matrix of either form.
struct FloatMatrix {
    float m[6] = { 1, 0, 0, 1, 0, 0 };
    explicit FloatMatrix(const MATRIX& matrix) { matrix.toFloats(m); }
    SPOINTF apply(SPOINTF p) const
    {
        return SPOINTF { m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5] };
    }
    SPOINT device(SPOINTF p) const
    {
        const SPOINTF q = apply(p);
        return SPOINT { nearestTwip(q.x), nearestTwip(q.y) };
    }
};

int32_t scaledWord(int32_t v, int32_t factor)
{
    return int32_t(std::clamp<int64_t>(int64_t(v) * factor, INT32_MIN, INT32_MAX));
}

SPOINTF floatPoint(SPOINT p)
{
    return SPOINTF { float(p.x), float(p.y) };
}

// The line colour of a line-style command: alpha = stored / 100.
ColorChannels lineChannels(const DrawingCommand& c)
{
    const uint32_t rgb = c.u32(12);
    ColorChannels out;
    out.red = uint16_t((rgb >> 16) & 0xFF);
    out.green = uint16_t((rgb >> 8) & 0xFF);
    out.blue = uint16_t(rgb & 0xFF);
    out.alpha = uint16_t(c.u16(10) / 100);
    return out;
}

// The colour of a solid fill command, whose fields sit where a line
// style's do not (and which ends before a line style's colour word).
ColorChannels solidChannels(const DrawingCommand& c)
{
    ColorChannels out;
    const uint32_t rgb = c.u32(8);
    out.red = uint16_t((rgb >> 16) & 0xFF);
    out.green = uint16_t((rgb >> 8) & 0xFF);
    out.blue = uint16_t(rgb & 0xFF);
    out.alpha = uint16_t(c.u16(6) / 100);
    return out;
}

// A point of the drawing in device units, twice: under the node's matrix
// and through the scale-9 mapping (the same point when there is none).
struct DevicePoint {
    SPOINT plain;
    SPOINT mapped;
};

// A segment in both point sets.
struct CurvePair {
    ShapeCurve plain;
    ShapeCurve mapped;

    static CurvePair line(const DevicePoint& a, const DevicePoint& b)
    {
        return CurvePair { ShapeCurve::line(a.plain, b.plain), ShapeCurve::line(a.mapped, b.mapped) };
    }
    static CurvePair curve(const DevicePoint& a, const DevicePoint& c, const DevicePoint& b)
    {
        return CurvePair { ShapeCurve { a.plain, c.plain, b.plain, false },
            ShapeCurve { a.mapped, c.mapped, b.mapped, false } };
    }
};

// Where a segment goes: the fill's edges and the stroke, in device units.
class SegmentTarget {
public:
    virtual ~SegmentTarget() = default;
    virtual void fillCurve(const CurvePair& curve) = 0;
    virtual void strokeCurve(const CurvePair& curve) = 0;
    // A stroke run begins; false when none can be made.
    virtual bool beginStroke(int32_t width, uint16_t flags, uint16_t miter) = 0;
    virtual void endStroke() = 0;
    // A fill command: a new fill made current; none for an unfilled one.
    virtual void setFill(const DrawingCommand* command) = 0;
    virtual bool fillOpen() const = 0;
    virtual void setFillRule(uint32_t winding) = 0;
    // A fresh copy of the open fill after a path or triangles command.
    virtual void renewFill() = 0;
    // A kept triangle's own fill: a copy of the open fill, or for a
    // textured one the bitmap mapped onto it.
    virtual void triangleFill(const TriangleTexture* texture) = 0;
    // The three sides of a kept triangle under its own fill.
    virtual void fillTriangle(const CurvePair (&sides)[3])
    {
        for (const CurvePair& side : sides)
            fillCurve(side);
    }
    // The walk has ended.
    virtual void finish() { }
};

// The walk over the commands, shared by drawing and measuring.
class CommandWalk final : public PathSink {
public:
    CommandWalk(const VectorDrawing& drawing, SegmentTarget& target, const MATRIX& matrix, bool clip,
        int32_t version, const Scale9Mapping* scale9 = nullptr)
        : m_drawing(drawing)
        , m_target(target)
        , m_matrix(matrix)
        , m_floats(matrix)
        , m_scale9(scale9)
        , m_clip(clip)
        , m_version(version)
    {
    }

    // True when a fill was left open and had to be closed.
    bool run()
    {
        for (const DrawingCommand& c : m_drawing.commands())
            take(c);
        bool closed = false;
        if (m_target.fillOpen() && !m_endedAtStart) {
            closePath();
            closed = true;
        }
        endStroke();
        m_target.finish();
        return closed;
    }

    // --- PathSink: path commands in the drawing's twips ---
    void beginFill(SPOINTF) override { }
    void beginStroke() override { m_pathStroke = m_lineActive && !m_clip && startStroke(); }
    void line(SPOINTF from, SPOINTF to, bool fill, bool stroke) override
    {
        piece(CurvePair::line(device(from), device(to)), fill, stroke);
    }
    void curve(SPOINTF from, SPOINTF control, SPOINTF to, bool fill, bool stroke) override
    {
        piece(CurvePair::curve(device(from), device(control), device(to)), fill, stroke);
    }
    void cubic(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to, bool fill, bool stroke) override
    {
        std::vector<SPOINTF> quads;
        approximateCubic(from, c1, c2, to, 1.0f, m_matrix, &quads);
        SPOINTF at = from;
        for (size_t i = 0; i + 1 < quads.size(); i += 2) {
            curve(at, quads[i], quads[i + 1], fill, stroke);
            at = quads[i + 1];
        }
    }
    void closeFill(SPOINTF from, SPOINTF start) override
    {
        m_target.fillCurve(CurvePair::line(device(from), device(start)));
    }
    void endFill() override { }
    void endStroke() override
    {
        if (m_strokeInProgress)
            m_target.endStroke();
        m_strokeInProgress = false;
        m_pathStroke = false;
    }

private:
    // Shapes map their whole twips through the grid; so does a drawing, its
    // float points rounded to whole twips first.
    DevicePoint device(SPOINTF p) const
    {
        DevicePoint out;
        out.plain = m_floats.device(p);
        out.mapped = out.plain;
        if (m_scale9)
            m_scale9->mapPoint(SPOINT { nearestTwip(p.x), nearestTwip(p.y) }, &out.mapped);
        return out;
    }

    void piece(const CurvePair& curve, bool fill, bool)
    {
        if (fill && m_target.fillOpen())
            m_target.fillCurve(curve);
        if (m_pathStroke)
            m_target.strokeCurve(curve);
    }

    bool startStroke()
    {
        if (m_strokeInProgress)
            return true;
        m_strokeInProgress = m_target.beginStroke(m_lineWidth, uint16_t(m_lineFlags & ~0x8u), m_lineMiter);
        return m_strokeInProgress;
    }

    void closePath()
    {
        if (m_target.fillOpen())
            m_target.fillCurve(CurvePair::line(m_current, device(floatPoint(m_figureStart))));
        m_endedAtStart = true;
    }

    // A segment in the drawing's twips (kind 3 or 4).
    void addSegment(bool isCurve, SPOINT control, SPOINT to, bool advance)
    {
        const DevicePoint deviceTo = device(floatPoint(to));
        const CurvePair curve = isCurve ? CurvePair::curve(m_current, device(floatPoint(control)), deviceTo)
                                        : CurvePair::line(m_current, deviceTo);
        m_endedAtStart = to.x == m_figureStart.x && to.y == m_figureStart.y;
        if (m_lineActive && !m_clip && startStroke())
            m_target.strokeCurve(curve);
        if (m_target.fillOpen()) {
            m_target.fillCurve(curve);
            m_hasSegments = true;
        }
        if (isCurve || advance) {
            m_current = deviceTo;
            m_pen = to;
        }
    }

    void takeFill(const DrawingCommand& c)
    {
        const bool isLine = c.kind() != kDrawSolidFill && c.byte(5);
        if (isLine) {
            // Paints the strokes of the current line style from here on.
            endStroke();
            m_lineFill = c;
            return;
        }
        if (m_target.fillOpen() && !m_endedAtStart)
            closePath();
        const bool none = c.kind() == kDrawSolidFill && c.byte(4);
        m_target.setFill(none ? nullptr : &c);
        m_figureStart = m_pen;
        m_hasSegments = false;
        m_endedAtStart = true;
    }

    void take(const DrawingCommand& c)
    {
        if (isFillCommand(c.kind())) {
            takeFill(c);
            return;
        }
        switch (c.kind()) {
        case kDrawLineStyle:
            endStroke();
            if (c.byte(2)) {
                m_lineActive = false;
                break;
            }
            m_lineActive = true;
            m_lineFill = DrawingCommand(nullptr);
            m_lineWidth = c.u16(8);
            m_lineFlags = c.u16(6);
            m_lineMiter = c.u16(4);
            m_lineCommand = c;
            break;
        case kDrawMove:
            if (m_target.fillOpen() && m_hasSegments && !m_endedAtStart)
                closePath();
            m_hasSegments = false;
            endStroke();
            if (!c.byte(2)) {
                m_pen = SPOINT { c.i32(4), c.i32(8) };
                m_current = device(floatPoint(m_pen));
            }
            m_figureStart = m_pen;
            m_endedAtStart = true;
            break;
        case kDrawLine:
            addSegment(false, SPOINT {}, SPOINT { c.i32(4), c.i32(8) }, c.byte(3));
            break;
        case kDrawCurve:
            addSegment(true, SPOINT { c.i32(4), c.i32(8) }, SPOINT { c.i32(12), c.i32(16) }, true);
            break;
        case kDrawCubic: {
            std::vector<SPOINTF> quads;
            approximateCubic(floatPoint(m_pen), SPOINTF { float(c.i32(4)), float(c.i32(8)) },
                SPOINTF { float(c.i32(12)), float(c.i32(16)) },
                SPOINTF { float(c.i32(20)), float(c.i32(24)) }, 1.0f, m_matrix, &quads);
            for (size_t i = 0; i + 1 < quads.size(); i += 2)
                addSegment(true, SPOINT { nearestTwip(quads[i].x), nearestTwip(quads[i].y) },
                    SPOINT { nearestTwip(quads[i + 1].x), nearestTwip(quads[i + 1].y) }, true);
            break;
        }
        case kDrawEndFill:
            if (m_target.fillOpen() && !m_endedAtStart) {
                if (m_hasSegments)
                    closePath();
                m_endedAtStart = true;
            }
            m_target.setFill(nullptr);
            break;
        case kDrawPath: {
            endStroke();
            const PathData* store = m_drawing.pathData();
            if (!store)
                break;
            const PathCommandRef path { { c.u32(4), c.u32(8) }, { c.u32(12), c.u32(16) }, c.u32(20) };
            const bool filling = m_target.fillOpen();
            if (filling)
                m_target.setFillRule(path.winding);
            store->walkPath(path, m_version, filling, &m_pen, *this);
            endStroke();
            if (filling) {
                m_target.setFillRule(kWindingEvenOdd);
                m_target.renewFill();
            }
            m_current = device(floatPoint(m_pen));
            break;
        }
        case kDrawTriangles:
            endStroke();
            addTriangles(c);
            if (m_target.fillOpen())
                m_target.renewFill();
            break;
        default:
            break;
        }
    }

    void addTriangles(const DrawingCommand& c)
    {
        const PathData* store = m_drawing.pathData();
        if (!store)
            return;
        const TriangleCommandRef t { { c.u32(4), c.u32(8) }, { c.u32(12), c.u32(16) },
            { c.u32(20), c.u32(24) }, c.i32(28) };
        const bool textured = PathData::textureStride(t) != 0;
        const bool filling = m_target.fillOpen();
        // Texture coordinates under anything but a bitmap fill draw nothing,
        // not even the lines.
        if (textured && filling && m_fillKind != kDrawBitmapFill)
            return;
        const uint32_t count = PathData::triangleCount(t);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index[3];
            if (!store->triangleIndices(t, i, index))
                return;
            DevicePoint p[3];
            SPOINTF pf[3];
            for (int k = 0; k < 3; ++k) {
                const SPOINTF v = store->vertex(t, index[k]);
                pf[k] = m_floats.apply(v);
                p[k] = device(v);
                p[k].plain = SPOINT { nearestTwip(pf[k].x), nearestTwip(pf[k].y) };
                if (!m_scale9)
                    p[k].mapped = p[k].plain;
            }
            if (PathData::culled(t.culling, pf[0], pf[1], pf[2]))
                continue;
            if (filling) {
                TriangleTexture texture;
                for (int k = 0; k < 3 && textured; ++k) {
                    // The bitmap follows the triangle where it is drawn.
                    texture.corners[k] = m_scale9 ? floatPoint(p[k].mapped) : pf[k];
                    store->textureOf(t, index[k], texture.uvt[k]);
                }
                m_target.triangleFill(textured ? &texture : nullptr);
                const CurvePair sides[3] = { CurvePair::line(p[0], p[1]), CurvePair::line(p[1], p[2]),
                    CurvePair::line(p[2], p[0]) };
                m_target.fillTriangle(sides);
            }
            if (m_lineActive && !m_clip
                && m_target.beginStroke(m_lineWidth, uint16_t(m_lineFlags & ~0x8u), m_lineMiter)) {
                for (int k = 0; k < 3; ++k)
                    m_target.strokeCurve(CurvePair::line(p[k], p[(k + 1) % 3]));
                m_target.endStroke();
            }
        }
    }

public:
    uint8_t m_fillKind = 0;
    DrawingCommand m_lineCommand { nullptr };
    DrawingCommand m_lineFill { nullptr };

private:
    const VectorDrawing& m_drawing;
    SegmentTarget& m_target;
    MATRIX m_matrix;
    FloatMatrix m_floats;
    const Scale9Mapping* m_scale9;
    bool m_clip;
    int32_t m_version;
    SPOINT m_pen;
    DevicePoint m_current {};
    SPOINT m_figureStart;
    bool m_hasSegments = false;
    bool m_endedAtStart = true;
    bool m_lineActive = false;
    bool m_strokeInProgress = false;
    bool m_pathStroke = false;
    int32_t m_lineWidth = 0;
    uint16_t m_lineFlags = 0;
    uint16_t m_lineMiter = 0;
};

// The raster's fills and edges of one node.
class RasterTarget final : public SegmentTarget {
public:
    RasterTarget(SObject* node, const VectorDrawing::SoftwareWalk& walk, CommandWalk** walker)
        : m_node(node)
        , m_walk(walk)
        , m_hooks(rasterRecordHooks())
        , m_walker(walker)
    {
        m_builder.init(walk.player, node->renderTarget(), &node->edges);
        m_builder.contentLevel = walk.version;
        m_builder.fillMode = kWindingEvenOdd;
        if (walk.scale9) {
            // As a shape record's: the plain points only measure what each
            // pattern fill covers; the mapped ones make the edges.
            m_mapped = m_builder;
            m_builder.flags = EdgeBuilder::kTrackOnly | EdgeBuilder::kTrackPatternBounds;
            m_mapped.flags = EdgeBuilder::kTrackStrokeBounds;
        }
        m_state.matrix = walk.matrix;
        m_state.colorTransform = walk.colorTransform;
        m_raster = node->paintingRaster();
    }

    void fillCurve(const CurvePair& curve) override
    {
        if (!m_builder.fill0)
            return;
        m_builder.addCurve(curve.plain);
        if (m_walk.scale9)
            m_mapped.addCurve(curve.mapped);
    }
    void strokeCurve(const CurvePair& curve) override
    {
        if (!m_walk.strokes)
            return;
        // Only the mapped set is stroked; a pattern painting the stroke
        // measures both sets itself, the stroker keeping no bounds.
        if (m_walk.scale9 && m_strokePattern) {
            if (SRECT* pair = m_hooks->fillBounds(m_strokePattern)) {
                rectUnion(&pair[0], pair[0], curveBounds(curve.plain));
                rectUnion(&pair[1], pair[1], curveBounds(curve.mapped));
            }
        }
        m_walk.strokes->addCurve(m_walk.scale9 ? curve.mapped : curve.plain);
    }
    bool beginStroke(int32_t width, uint16_t flags, uint16_t miter) override
    {
        if (!m_hooks || !m_walk.strokes)
            return false;
        const DrawingCommand& lineFill = (*m_walker)->m_lineFill;
        RColor* color
            = lineFill.raw() ? makeFill(lineFill) : m_node->addSolidColor(lineColor(), m_state, &m_layer);
        if (!color)
            return false;
        m_strokePattern = lineFill.raw() && lineFill.kind() != kDrawSolidFill ? color : nullptr;
        m_walk.strokes->beginStroke(strokeWidth(width, flags), color, flags, miter);
        return true;
    }
    void endStroke() override
    {
        if (m_walk.strokes)
            m_walk.strokes->endStroke();
    }
    void setFill(const DrawingCommand* command) override
    {
        m_fill = command ? *command : DrawingCommand(nullptr);
        m_hasFill = command != nullptr;
        (*m_walker)->m_fillKind = command ? command->kind() : 0;
        useFill(command ? makeFill(*command) : nullptr);
        m_openFill = m_builder.fill0;
    }
    bool fillOpen() const override { return m_hasFill; }
    void setFillRule(uint32_t winding) override
    {
        m_builder.fillMode = uint8_t(winding);
        m_mapped.fillMode = uint8_t(winding);
    }
    void renewFill() override
    {
        if (m_hasFill)
            useFill(makeFill(m_fill));
        m_openFill = m_builder.fill0;
    }
    void triangleFill(const TriangleTexture* texture) override
    {
        // Each kept triangle is its own layer, over the triangles before it.
        if (!m_hasFill)
            return;
        useFill(texture ? makeTexturedTriangle(*texture) : makeFill(m_fill));
    }
    // The sides go through the stroker with the display list's
    // pass-through flags set, so that they arrive as the triangle's own
    // fill edges, not as an outline; the flags are put back before the
    // triangle's line is stroked. Where the stroker's edges could differ
    // from the fill builder's (a scale-9 grid tracks the plain points,
    // graphics read back keep the fill rule, another content level clips
    // old ranges otherwise) the sides go to the fill builder directly.
    void fillTriangle(const CurvePair (&sides)[3]) override
    {
        StrokeSink* strokes = m_walk.strokes;
        DisplayList* list = strokes ? strokes->passThroughList() : nullptr;
        if (!m_builder.fill0 || !list || m_walk.scale9 || m_builder.extractingGraphics() || !m_walk.player
            || m_builder.contentLevel != m_walk.player->currentQMVVersion()) {
            SegmentTarget::fillTriangle(sides);
            return;
        }
        const bool every = list->strokePassThrough[0];
        const bool plainSolid = list->strokePassThrough[1];
        list->setStrokePassThrough(true, true);
        strokes->beginStroke(1, m_builder.fill0, 0, 0);
        for (const CurvePair& side : sides)
            strokes->addCurve(side.plain);
        strokes->endStroke();
        list->setStrokePassThrough(every, plainSolid);
    }
    void finish() override
    {
        if (m_walk.scale9)
            refitFillMatrices();
    }

private:
    void useFill(RColor* fill)
    {
        m_builder.fill0 = fill;
        m_mapped.fill0 = fill;
    }

    // The pattern fills of a walk under a scale-9 mapping: each fill's
    // sampling matrix again, with the cell that maps the device rectangle
    // its plain points cover onto the one its mapped points cover, and
    // then its span cache, which was held back until now.
    void refitFillMatrices()
    {
        for (const MadePattern& made : m_patterns) {
            const SRECT* pair = m_hooks->fillBounds(made.color);
            if (pair && !pair[0].isEmpty() && !pair[1].isEmpty()) {
                MATRIX cell;
                cell.setRectToRect(pair[0], pair[1], m_walk.player);
                if (made.command.kind() == kDrawGradientFill)
                    setGradient(made.color, made.command, &cell);
                else
                    setBitmap(made.color, made.command, &cell);
            }
            if (m_raster)
                m_hooks->buildCache(made.color, m_raster);
        }
    }

    ColorChannels lineColor() const
    {
        const DrawingCommand& line = (*m_walker)->m_lineCommand;
        return line.raw() ? lineChannels(line) : ColorChannels { 0, 0, 0, 255 };
    }

    int32_t strokeWidth(int32_t width, uint16_t flags) const
    {
        // Under a grid the strokes are drawn from the mapped points, as wide
        // as the grid's whole matrix makes them; the scale mode has no say.
        if (m_walk.scale9)
            return m_walk.scale9->mapThickness(width);
        const MATRIX& m = m_walk.matrix;
        DisplayList* list = m_node->displayList();
        const bool extracting = list && list->graphicsExtraction[1];
        const uint16_t mode = extracting ? 0 : uint16_t(flags & LineFlags::kScaleMask);
        if (mode == 0)
            return m.transformThickness(width);
        SPOINT v;
        m.deltaTransformPoint(SPOINT { width, width }, &v);
        int32_t out = 0;
        if (mode == LineFlags::kScaleVertical)
            out = v.x;
        else if (mode == LineFlags::kScaleHorizontal)
            out = v.y;
        else
            out = width * std::max(1, m_walk.rasterScale) / 20;
        return std::max(out, 1);
    }

    // The perspective kind made from the open bitmap fill and mapped onto
    // the triangle; transparent when the map cannot be made.
    RColor* makeTexturedTriangle(const TriangleTexture& texture)
    {
        if (!m_hooks)
            return nullptr;
        RColor* source = m_openFill;
        RColor* color = m_hooks->newColor(m_raster, m_node->colors);
        m_node->colors = color;
        m_hooks->setLayerOrder(color, m_layer++);
        BitmapFill bitmap;
        PerspectiveMapping mapping;
        const bool mapped = source && m_hooks->setPerspective && m_hooks->readBitmap(source, &bitmap)
            && bitmap.core
            && perspectiveMapping(texture, m_walk.rasterScale, bitmap.core->getWidth(),
                bitmap.core->getHeight(), !(bitmap.type & 1), &mapping);
        if (mapped)
            m_hooks->setPerspective(color, source, mapping);
        else
            m_hooks->setSolid(color, nullptr, ColorChannels { 0, 0, 0, 0 });
        if (m_raster)
            m_hooks->buildCache(color, m_raster);
        return color;
    }

    RColor* makeFill(const DrawingCommand& c)
    {
        if (!m_hooks)
            return nullptr;
        if (c.kind() == kDrawSolidFill)
            return m_node->addSolidColor(solidChannels(c), m_state, &m_layer);
        RColor* color = m_hooks->newColor(m_raster, m_node->colors);
        m_node->colors = color;
        m_hooks->setLayerOrder(color, m_layer++);
        const bool pattern = c.kind() == kDrawGradientFill || c.kind() == kDrawBitmapFill;
        if (c.kind() == kDrawGradientFill)
            setGradient(color, c, nullptr);
        else if (c.kind() == kDrawBitmapFill)
            setBitmap(color, c, nullptr);
        else {
            // A shader fill has no shader to run here.
            tvmplus::reachedWaitingStep("RColor::setShader");
            m_hooks->setSolid(color, nullptr, ColorChannels { 255, 0, 255, 255 });
        }
        // Under a grid a pattern's cache waits for its refitted matrix.
        if (pattern && m_walk.scale9)
            m_patterns.push_back(MadePattern { color, c });
        else if (m_raster)
            m_hooks->buildCache(color, m_raster);
        return color;
    }

    // The node's matrix, then the cell of a refit (device units to device
    // units), then for content before version 7 down to pixels.
    MATRIX deviceMatrix(const MATRIX* cell, bool inPixels) const
    {
        MATRIX shape = m_walk.matrix;
        if (cell) {
            MATRIX cellCopy = *cell;
            MATRIX::concat(shape, cellCopy, &shape);
        }
        if (m_raster && inPixels)
            m_hooks->unscaleMatrix(m_raster, shape, &shape);
        return shape;
    }

    void setGradient(RColor* color, const DrawingCommand& c, const MATRIX* cell)
    {
        const GradientRamp* ramp = c.pointer<GradientRamp>(16);
        const uint32_t flags = c.u32(24);
        GradientFill g;
        g.type = c.u16(6) ? 0x10 : ((flags & GradientFlags::kFocalMask) ? 0x13 : 0x12);
        g.count = ramp->count;
        g.spread = (flags & GradientFlags::kReflect) ? 1 : ((flags & GradientFlags::kRepeat) ? 2 : 0);
        g.interpolation = (flags & GradientFlags::kLinearRGB) ? 1 : 0;
        int32_t focal = int32_t(flags & GradientFlags::kFocalMask);
        if (focal & 0x100)
            focal -= 0x200;
        g.focalPoint = int16_t(focal * 256 / 255);
        g.matrix = *c.pointer<MATRIX>(8);
        bool translucent = false;
        for (uint32_t i = 0; i < ramp->count; ++i) {
            g.ratios[i] = ramp->ratios[i];
            g.colors[i] = ramp->colors[i];
            translucent |= (ramp->colors[i] >> 24) < 255;
        }
        // As a shape record's gradient: from version 7 sampled in the
        // raster's sub-pixels, before it in pixels.
        const bool inPixels = m_walk.version < 7;
        MATRIX shape = deviceMatrix(cell, inPixels);
        MATRIX fill = g.matrix;
        shape.tx = scaledWord(shape.tx, 256);
        shape.ty = scaledWord(shape.ty, 256);
        const int32_t factor = g.spread ? 255 : 256;
        fill.tx = scaledWord(fill.tx, factor);
        fill.ty = scaledWord(fill.ty, factor);
        MATRIX product;
        MATRIX::concat(fill, shape, &product);
        if (!product.invert(&g.sampling, m_walk.player)) {
            // One retry of a singular product: a flat linear gradient gets
            // d = 1, a radial one a tiny scale.
            if (c.u16(6))
                product.setD(1);
            else {
                if (product.getA() == 0)
                    product.setA(0.000001);
                if (product.getD() == 0)
                    product.setD(0.000001);
            }
            product.invert(&g.sampling, m_walk.player);
        }
        g.pixelScale = inPixels ? 1 : std::max(1, m_walk.rasterScale);
        m_hooks->setGradient(color, g, translucent);
    }

    void setBitmap(RColor* color, const DrawingCommand& c, const MATRIX* cell)
    {
        const BitmapReference* reference = c.pointer<BitmapReference>(16);
        BitmapFill b;
        b.type = uint8_t(0x40 | (c.byte(6) ? 1 : 0) | (c.byte(7) ? 0 : 2));
        // A bitmap data still showing its library bitmap fills with that.
        b.core = reference && reference->core ? reference->core->shownPixels() : nullptr;
        b.matrix = *c.pointer<MATRIX>(8);
        b.colorTransform = m_walk.colorTransform;
        // As a shape record's bitmap: from version 7 sampled in the raster's
        // sub-pixels, before it in pixels; with float matrices from 8 on
        // inverted in double precision.
        const bool inPixels = m_walk.version < 7;
        const int32_t scale = std::max(1, m_walk.rasterScale);
        const MATRIX shape = deviceMatrix(cell, inPixels);
        CorePlayer* player = m_walk.player;
        const bool inDouble = m_walk.version >= 8 && player && player->isVersion8Context();
        bitmapStyleSampling(b.matrix, shape, scale, inPixels ? 1 : scale, inDouble, player, &b);
        m_hooks->setBitmap(color, b, false);
    }

    SObject* m_node;
    const VectorDrawing::SoftwareWalk& m_walk;
    const RasterRecordHooks* m_hooks;
    CommandWalk** m_walker;
    struct MadePattern {
        RColor* color;
        DrawingCommand command;
    };

    EdgeBuilder m_builder;
    // The builder of the mapped points under a scale-9 mapping.
    EdgeBuilder m_mapped;
    std::vector<MadePattern> m_patterns;
    // The pattern record painting the stroke in progress, if any.
    RColor* m_strokePattern = nullptr;
    TransformState m_state;
    ScanlineRasterizer* m_raster = nullptr;
    DrawingCommand m_fill { nullptr };
    // The open fill as its command made it (the triangles' own fills
    // aside): what textured triangles copy.
    RColor* m_openFill = nullptr;
    bool m_hasFill = false;
    uint32_t m_layer = 0;
};

// Measuring: the bounds of every filled piece and of every stroke's
// outline. Strokes go through the registered stroker into a chain of our
// own, so miter spikes and square caps count as drawn; without a stroker a
// stroked piece counts as grown by half the stroke width.
class MeasureTarget final : public SegmentTarget {
public:
    explicit MeasureTarget(CorePlayer* player)
        : m_hooks(rasterRecordHooks())
    {
        if (const ChainStrokerMaker make = chainStrokerMaker(); make && m_hooks)
            m_stroker = make(player, &m_outline);
    }
    ~MeasureTarget() override { takeOutline(); }
    MeasureTarget(const MeasureTarget&) = delete;
    MeasureTarget& operator=(const MeasureTarget&) = delete;

    void fillCurve(const CurvePair& curve) override { rectUnion(&bounds, bounds, curveBounds(curve.plain)); }
    void strokeCurve(const CurvePair& curve) override
    {
        if (m_stroker)
            m_stroker->addCurve(curve.plain);
        else
            rectUnion(&bounds, bounds, inflatedRect(curveBounds(curve.plain), (m_width + 1) / 2));
    }
    bool beginStroke(int32_t width, uint16_t flags, uint16_t miter) override
    {
        m_width = width;
        if (m_stroker)
            m_stroker->beginStroke(width, nullptr, flags, miter);
        return true;
    }
    void endStroke() override
    {
        if (!m_stroker)
            return;
        m_stroker->endStroke();
        takeOutline();
    }
    void setFill(const DrawingCommand* command) override { m_open = command != nullptr; }
    bool fillOpen() const override { return m_open; }
    void setFillRule(uint32_t) override { }
    void renewFill() override { }
    void triangleFill(const TriangleTexture*) override { }

    SRECT bounds;

private:
    // Joins the outline's edges to the bounds and frees them.
    void takeOutline()
    {
        if (!m_outline)
            return;
        REdge* next = nullptr;
        for (REdge* edge = m_outline; edge; edge = next) {
            EdgeFields f;
            m_hooks->readEdge(edge, &f, &next);
            const ShapeCurve piece { { f.x1, f.y1 }, { f.cx, f.cy }, { f.x2, f.y2 }, f.isLine != 0 };
            rectUnion(&bounds, bounds, curveBounds(piece));
        }
        m_hooks->freeEdges(m_outline);
        m_outline = nullptr;
    }

    const RasterRecordHooks* m_hooks;
    std::unique_ptr<StrokeSink> m_stroker;
    REdge* m_outline = nullptr;
    int32_t m_width = 0;
    bool m_open = false;
};

} // namespace

void approximateCubic(SPOINTF p0, SPOINTF p1, SPOINTF p2, SPOINTF p3, float tolerance, const MATRIX& matrix,
    std::vector<SPOINTF>* out)
{
    const FloatMatrix m(matrix);
    auto mid = [](SPOINTF a, SPOINTF b) { return SPOINTF { (a.x + b.x) / 2, (a.y + b.y) / 2 }; };
    auto control = [](SPOINTF a, SPOINTF b, SPOINTF c, SPOINTF d) {
        // 2 B(0.5) - (P0 + P3) / 2, B(0.5) = (P0 + 3 P1 + 3 P2 + P3) / 8.
        const float bx = (a.x + 3 * b.x + 3 * c.x + d.x) / 8;
        const float by = (a.y + 3 * b.y + 3 * c.y + d.y) / 8;
        return SPOINTF { 2 * bx - (a.x + d.x) / 2, 2 * by - (a.y + d.y) / 2 };
    };
    auto flat = [&](SPOINTF a, SPOINTF b, SPOINTF c, SPOINTF d) {
        const SPOINTF q = control(a, b, c, d);
        const SPOINTF e = m.apply(SPOINTF { a.x / 3 + 2 * q.x / 3, a.y / 3 + 2 * q.y / 3 });
        const SPOINTF f = m.apply(b);
        const float dx = e.x - f.x;
        const float dy = e.y - f.y;
        return dx * dx + dy * dy < (2 * tolerance) * (2 * tolerance);
    };
    // The depth at which the leftmost piece is flat enough holds for all.
    int32_t depth = 0;
    {
        SPOINTF a = p0, b = p1, c = p2, d = p3;
        while (depth < 5 && !flat(a, b, c, d)) {
            const SPOINTF ab = mid(a, b), bc = mid(b, c), cd = mid(c, d);
            const SPOINTF abc = mid(ab, bc), bcd = mid(bc, cd);
            const SPOINTF abcd = mid(abc, bcd);
            b = ab;
            c = abc;
            d = abcd;
            ++depth;
        }
    }
    const int32_t pieces = 1 << depth;
    auto at = [&](float t) {
        const float u = 1 - t;
        return SPOINTF { u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y };
    };
    auto derivative = [&](float t) {
        const float u = 1 - t;
        return SPOINTF { 3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x)),
            3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y)) };
    };
    for (int32_t i = 0; i < pieces; ++i) {
        const float t0 = float(i) / float(pieces);
        const float t1 = float(i + 1) / float(pieces);
        const float h = (t1 - t0) / 3;
        // The piece's own cubic control points, then its quadratic.
        const SPOINTF a = at(t0);
        const SPOINTF d = at(t1);
        const SPOINTF d0 = derivative(t0);
        const SPOINTF d1 = derivative(t1);
        const SPOINTF b { a.x + d0.x * h, a.y + d0.y * h };
        const SPOINTF c { d.x - d1.x * h, d.y - d1.y * h };
        out->push_back(control(a, b, c, d));
        out->push_back(i + 1 == pieces ? p3 : d);
    }
}

void invertFloatMatrix(const MATRIX& m, MATRIX* out)
{
    float f[6];
    m.toFloats(f);
    float r[6] = { 1, 0, 0, 1, 0, 0 };
    if (f[1] == 0 && f[2] == 0) {
        r[0] = 1 / f[0];
        r[3] = 1 / f[3];
        r[4] = -f[4] / f[0];
        r[5] = -f[5] / f[3];
    } else {
        const float det = f[0] * f[3] - f[1] * f[2];
        if (det != 0) {
            r[0] = f[3] / det;
            r[1] = -f[1] / det;
            r[2] = -f[2] / det;
            r[3] = f[0] / det;
            r[4] = -(r[0] * f[4] + r[2] * f[5]);
            r[5] = -(r[1] * f[4] + r[3] * f[5]);
        }
    }
    MATRIX result;
    result.form = MATRIX::kFloat;
    result.a = MATRIX::floatWord(r[0]);
    result.b = MATRIX::floatWord(r[1]);
    result.c = MATRIX::floatWord(r[2]);
    result.d = MATRIX::floatWord(r[3]);
    result.tx = nearestTwip(r[4]);
    result.ty = nearestTwip(r[5]);
    *out = result;
}

void VectorDrawing::buildSoftwareEdges(SObject* node, const SoftwareWalk& walk)
{
    CommandWalk* walker = nullptr;
    RasterTarget target(node, walk, &walker);
    CommandWalk commandWalk(*this, target, walk.matrix, walk.clip, walk.version, walk.scale9);
    walker = &commandWalk;
    // A fill left open is closed as if it had been ended, and the node is
    // drawn again on every append from then on.
    if (commandWalk.run())
        m_refreshOnAppend = true;
}

void VectorDrawing::measureDrawing(CorePlayer* player, SRECT* out) const
{
    MeasureTarget target(player);
    CommandWalk walk(*this, target, MATRIX::identity(), false, 43);
    walk.run();
    *out = target.bounds;
}
