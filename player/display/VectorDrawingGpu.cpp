// player/display/VectorDrawingGpu.cpp: the GPU walk of a drawing, as calls
// of the GPU path builder with per-batch fill and stroke style tables.
#include "player/display/VectorDrawing.h"

#include "player/display/TriangleTexture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <cmath>

namespace {

// Figures per batch before a new fill starts another.
constexpr int32_t kFiguresPerBatch = 511;

// Turns one fill command into a style entry by value. The kind is set only for gradients and
// bitmaps; a solid fill and the default case keep the kind a new style starts with.
GpuFillStyle gpuFillStyle(const DrawingCommand& c)
{
    GpuFillStyle style;
    switch (c.kind()) {
    case kDrawSolidFill: {
        // Alpha is stored times 100: a stored 12800 gives 128, so the colour becomes 0x80 followed
        // by the low 24 bits of the colour word.
        const uint32_t alpha = c.u16(6) / 100;
        style.argb = alpha << 24 | (c.u32(8) & 0xFFFFFF);
        break;
    }
    case kDrawGradientFill: {
        const uint32_t flags = c.u32(24);
        int32_t focal = int32_t(flags & GradientFlags::kFocalMask);
        // The focal field is signed with 0x100 as its sign bit: 0x180 is 384, less 512 gives -128,
        // which becomes a ratio of -0.5.
        if (focal & 0x100)
            focal -= 0x200;
        style.kind = GpuFillStyle::kGradient;
        const bool spread = (flags & (GradientFlags::kReflect | GradientFlags::kRepeat)) != 0;
        // A nonzero word at 6 marks a linear gradient, type 0. A radial one is type 1 only when
        // its focal point is central and it neither reflects nor repeats; otherwise it is type 2.
        style.gradientType = c.u16(6) ? 0 : ((focal != 0 || spread) ? 2 : 1);
        style.focalRatio = float(focal) / 256.0f;
        // Reflect wins when both flags are set. The numbers are the reverse of the software walk's
        // GradientFill, where reflect is 1 and repeat is 2, so the two must not be swapped over.
        style.spread = (flags & GradientFlags::kReflect) ? 2 : ((flags & GradientFlags::kRepeat) ? 1 : 0);
        style.linearRGB = (flags & GradientFlags::kLinearRGB) != 0;
        style.ramp = c.pointer<GradientRamp>(16);
        style.matrix = *c.pointer<MATRIX>(8);
        break;
    }
    case kDrawBitmapFill: {
        const BitmapReference* reference = c.pointer<BitmapReference>(16);
        // A script bitmap still showing another's pixels gets its own
        // first, as the GPU reads the core's.
        const BitmapUserHooks* users = BitmapUserHooks::get();
        if (reference && reference->core && users && users->commitChanges
            && users->countsUsers(reference->core))
            users->commitChanges(reference->core);
        style.kind = GpuFillStyle::kBitmap;
        style.bitmap = reference ? reference->core : nullptr;
        style.matrix = *c.pointer<MATRIX>(8);
        // Byte 6 set means the bitmap does not repeat, hence the negation.
        style.repeat = !c.byte(6);
        style.smooth = c.byte(7) != 0;
        break;
    }
    default:
        // Shader fills are drawn as opaque cyan.
        style.argb = 0xFF00FFFF;
        break;
    }
    return style;
}

// With a line fill the paint comes wholly from that command, and the line's own colour and alpha
// are ignored. Without one they are read from 10 and 12, not from a solid fill's 6 and 8.
GpuLineStyle gpuLineStyle(const DrawingCommand& c, const DrawingCommand* lineFill)
{
    const uint16_t flags = c.u16(6);
    GpuLineStyle style;
    style.width = c.u16(8);
    // Bevel is tested first, so it wins if the miter bit is set too; with neither bit the joint is
    // 0. The caps below follow the same first-bit-wins pattern.
    style.joint = (flags & LineFlags::kBevel) ? 1 : ((flags & LineFlags::kMiter) ? 2 : 0);
    style.startCap = (flags & 0x40) ? 1 : ((flags & 0x80) ? 2 : 0);
    style.endCap = (flags & 0x100) ? 1 : ((flags & 0x200) ? 2 : 0);
    style.scaleMode = uint8_t(flags & LineFlags::kScaleMask);
    style.miterLimit = c.u16(4);
    if (lineFill) {
        style.paint = gpuFillStyle(*lineFill);
    } else {
        style.paint.argb = uint32_t(c.u16(10) / 100) << 24 | (c.u32(12) & 0xFFFFFF);
    }
    return style;
}

// Replays the commands in order against the builder while filling the current batch's style
// tables. Style indices count from 1 within a batch and 0 means no style. It keeps pointers to the
// fill and line commands in force, so those commands must stay in place until the walk ends.
class GpuWalk final : public PathSink {
public:
    GpuWalk(const VectorDrawing& drawing, GpuPathBuilder& builder, int32_t version)
        : m_drawing(drawing)
        , m_builder(builder)
        , m_version(version)
    {
    }

    std::vector<GpuPathBatch> run()
    {
        m_builder.beginBatch();
        for (const DrawingCommand& c : m_drawing.commands())
            take(c);
        // The last figure must be closed before the flush, which zeroes the fill index that
        // closeFigure tests and finishes the batch its line belongs to.
        closeFigure();
        flush();
        return std::move(m_batches);
    }

    // --- Path commands ---
    void beginFill(SPOINTF) override { m_builder.setFillStyle(m_fillIndex); }
    // Nothing to start: the builder already has the stroke style in force, so one call per segment
    // serves both fill and stroke. The fill and stroke flags of the segment methods are ignored
    // for the same reason.
    void beginStroke() override { }
    void line(SPOINTF from, SPOINTF to, bool, bool) override
    {
        moveIfNeeded(from);
        m_builder.lineTo(to.x, to.y);
    }
    void curve(SPOINTF from, SPOINTF control, SPOINTF to, bool, bool) override
    {
        moveIfNeeded(from);
        m_builder.quadTo(control.x, control.y, to.x, to.y);
    }
    void cubic(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to, bool, bool) override
    {
        moveIfNeeded(from);
        quadratics(from, c1, c2, to);
    }
    void closeFill(SPOINTF, SPOINTF start) override
    {
        // The closing line belongs to the fill only.
        if (m_strokeIndex)
            m_builder.setStrokeStyle(0);
        m_builder.lineTo(start.x, start.y);
        if (m_strokeIndex)
            m_builder.setStrokeStyle(m_strokeIndex);
    }
    void endFill() override { m_builder.setFillStyle(0); }
    // Makes the next segment send a moveTo for its own starting point.
    void endStroke() override { m_pathMoved = false; }

private:
    void moveIfNeeded(SPOINTF from)
    {
        if (m_pathMoved)
            return;
        m_builder.moveTo(from.x, from.y);
        m_pathMoved = true;
    }

    // The tolerance is applied after scaling by 0.2. approximateCubic accepts a control point
    // error below 2 * 4 = 8 scaled units, which is 40 units of the drawing, and stops halving at
    // 32 pieces.
    void quadratics(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to)
    {
        MATRIX scale;
        scale.setScaleFloat(0.2f, 0.2f);
        std::vector<SPOINTF> quads;
        approximateCubic(from, c1, c2, to, 4.0f, scale, &quads);
        // The points come in pairs, a control point and then an end point, so 32 pieces give 64
        // points.
        for (size_t i = 0; i + 1 < quads.size(); i += 2)
            m_builder.quadTo(quads[i].x, quads[i].y, quads[i + 1].x, quads[i + 1].y);
    }

    void flush()
    {
        if (m_builder.finishBatch())
            m_batches.push_back(std::move(m_batch));
        // The tables are replaced whether or not the batch was kept, and the indices go to zero
        // with them because they pointed into the old tables.
        m_batch = GpuPathBatch {};
        m_fillIndex = 0;
        m_strokeIndex = 0;
        m_figures = 0;
    }

    void newBatch()
    {
        const DrawingCommand* fill = m_fillCommand;
        const DrawingCommand* line = m_lineCommand;
        flush();
        m_builder.beginBatch();
        // The styles in force carry over into the new batch.
        if (line)
            selectLine(*line);
        if (fill)
            selectFill(*fill);
    }

    // The index is the table's size after the push, so a batch's first fill is 1 and 0 stays free
    // for no fill.
    void selectFill(const DrawingCommand& c)
    {
        m_batch.fills.push_back(gpuFillStyle(c));
        m_fillIndex = int32_t(m_batch.fills.size());
        m_builder.setFillStyle(m_fillIndex);
    }

    // Reads m_lineFillCommand, so that must be set or cleared before the call. Each call adds an
    // entry instead of changing the last one, leaving earlier segments their own style.
    void selectLine(const DrawingCommand& c)
    {
        m_batch.lines.push_back(gpuLineStyle(c, m_lineFillCommand));
        m_strokeIndex = int32_t(m_batch.lines.size());
        m_builder.setStrokeStyle(m_strokeIndex);
    }

    // Draws the missing side of a filled figure with the stroke off. For a start at 0,0 and a pen
    // at 100,0 it adds a line back to 0,0; with the pen already at the start it adds nothing. A
    // second call does nothing, as the figure is then marked closed.
    void closeFigure()
    {
        if (m_fillIndex && m_figureOpen && (m_pen.x != m_start.x || m_pen.y != m_start.y)) {
            if (m_strokeIndex)
                m_builder.setStrokeStyle(0);
            m_builder.lineTo(m_start.x, m_start.y);
            if (m_strokeIndex)
                m_builder.setStrokeStyle(m_strokeIndex);
        }
        m_figureOpen = false;
    }

    void moveTo(SPOINTF p)
    {
        m_builder.moveTo(p.x, p.y);
        m_pen = p;
        m_start = p;
    }

    void takeFill(const DrawingCommand& c)
    {
        if (c.kind() != kDrawSolidFill && c.byte(5)) {
            // A line fill paints the current stroke.
            m_lineFillCommand = &c;
            // Selecting the line again gives it an entry with the new paint. With no line in force
            // the fill is only remembered, and the next line style command clears it.
            if (m_lineCommand)
                selectLine(*m_lineCommand);
            return;
        }
        // Must run before the fill changes, while m_fillIndex still belongs to the figure being
        // closed.
        closeFigure();
        const bool none = c.kind() == kDrawSolidFill && c.byte(4);
        m_fillCommand = none ? nullptr : &c;
        // With a stroke in force every new fill starts a batch. Otherwise the count decides: the
        // 512th fill finds m_figures at 511 and still fits, the 513th finds 512 and starts
        // another.
        if (m_figures > kFiguresPerBatch || m_strokeIndex)
            newBatch();
        ++m_figures;
        if (none) {
            m_fillIndex = 0;
            m_builder.setFillStyle(0);
        } else {
            selectFill(c);
        }
        m_start = m_pen;
        m_figureOpen = true;
    }

    void take(const DrawingCommand& c)
    {
        if (isFillCommand(c.kind())) {
            takeFill(c);
            return;
        }
        switch (c.kind()) {
        case kDrawLineStyle:
            // A new line style drops the earlier line fill; left in place, it would paint this
            // line too.
            m_lineFillCommand = nullptr;
            if (c.byte(2)) {
                m_lineCommand = nullptr;
                m_strokeIndex = 0;
                m_builder.setStrokeStyle(0);
            } else {
                m_lineCommand = &c;
                selectLine(c);
            }
            break;
        case kDrawMove:
            closeFigure();
            // Moves are counted only for figures that are stroked but not filled, since a filled
            // figure was counted by its fill command.
            if (m_strokeIndex && !m_fillIndex) {
                if (m_figures > kFiguresPerBatch + 1)
                    newBatch();
                ++m_figures;
            }
            // Byte 2 set means the move carries no point: a new figure starts at the pen and the
            // builder gets no call.
            if (!c.byte(2))
                moveTo(SPOINTF { float(c.i32(4)), float(c.i32(8)) });
            else
                m_start = m_pen;
            m_figureOpen = true;
            break;
        case kDrawLine:
            m_pen = SPOINTF { float(c.i32(4)), float(c.i32(8)) };
            m_builder.lineTo(m_pen.x, m_pen.y);
            break;
        case kDrawCurve:
            m_builder.quadTo(float(c.i32(4)), float(c.i32(8)), float(c.i32(12)), float(c.i32(16)));
            m_pen = SPOINTF { float(c.i32(12)), float(c.i32(16)) };
            break;
        case kDrawCubic: {
            const SPOINTF to { float(c.i32(20)), float(c.i32(24)) };
            quadratics(m_pen, SPOINTF { float(c.i32(4)), float(c.i32(8)) },
                SPOINTF { float(c.i32(12)), float(c.i32(16)) }, to);
            // The pen moves only now, because quadratics needed its old position as the start of
            // the curve.
            m_pen = to;
            break;
        }
        case kDrawEndFill:
            closeFigure();
            // Clearing the command as well as the index keeps newBatch from carrying the ended
            // fill into a later batch.
            m_fillCommand = nullptr;
            m_fillIndex = 0;
            m_builder.setFillStyle(0);
            break;
        case kDrawPath: {
            const PathData* store = m_drawing.pathData();
            if (!store)
                break;
            closeFigure();
            const PathCommandRef path { { c.u32(4), c.u32(8) }, { c.u32(12), c.u32(16) }, c.u32(20) };
            const int32_t fill = m_fillIndex;
            SPOINT pen { int32_t(std::lrintf(m_pen.x)), int32_t(std::lrintf(m_pen.y)) };
            m_pathMoved = false;
            // Calls back into the PathSink methods above and leaves the end position in pen.
            // endFill sets the builder's fill to 0, so the saved index is set again afterwards.
            store->walkPath(path, m_version, fill != 0, &pen, *this);
            m_pen = SPOINTF { float(pen.x), float(pen.y) };
            if (fill)
                m_builder.setFillStyle(fill);
            break;
        }
        case kDrawTriangles:
            triangles(c);
            break;
        default:
            break;
        }
    }

    void triangles(const DrawingCommand& c)
    {
        const PathData* store = m_drawing.pathData();
        if (!store || (!m_fillIndex && !m_strokeIndex))
            return;
        closeFigure();
        // Triangles start a batch of their own, in which the carried-over fill is entry 1.
        newBatch();
        const TriangleCommandRef t { { c.u32(4), c.u32(8) }, { c.u32(12), c.u32(16) },
            { c.u32(20), c.u32(24) }, c.i32(28) };
        const uint32_t stride = PathData::textureStride(t);
        const bool bitmapFill = m_fillCommand && m_fillCommand->kind() == kDrawBitmapFill;
        // Texture coordinates under a fill that is not a bitmap draw nothing, not even the lines,
        // as in the software walk.
        if (stride && m_fillIndex && !bitmapFill)
            return;
        // Without a stroke the builder takes the whole mesh at once; null stands for absent
        // indices or texture coordinates.
        if (!m_strokeIndex && bitmapFill) {
            m_builder.triangles(store->coordinates.data() + t.vertices.first, t.vertices.size(),
                t.indices.size() ? store->commands.data() + t.indices.first : nullptr, t.indices.size(),
                stride ? store->textures.data() + t.textures.first : nullptr, stride, t.culling);
            return;
        }
        // Textured triangles each get their own fill, the bitmap mapped
        // onto them, appended to the batch's fills; the open fill is the
        // command's own again after them.
        const bool textured = stride && m_fillIndex && bitmapFill;
        const int32_t openFill = m_fillIndex;
        const uint32_t count = PathData::triangleCount(t);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index[3];
            // A triangle whose indices cannot be read ends the loop, keeping those already sent.
            if (!store->triangleIndices(t, i, index))
                break;
            const SPOINTF p0 = store->vertex(t, index[0]);
            const SPOINTF p1 = store->vertex(t, index[1]);
            const SPOINTF p2 = store->vertex(t, index[2]);
            if (PathData::culled(t.culling, p0, p1, p2))
                continue;
            if (textured)
                selectTriangleFill(*store, t, index);
            m_builder.moveTo(p0.x, p0.y);
            m_builder.lineTo(p1.x, p1.y);
            m_builder.lineTo(p2.x, p2.y);
            // Returning to the first corner gives the stroke its third side.
            m_builder.lineTo(p0.x, p0.y);
        }
        if (textured) {
            // If three textured triangles were kept they took entries 2, 3 and 4, and the index
            // now returns to 1.
            m_fillIndex = openFill;
            m_builder.setFillStyle(openFill);
        }
    }

    // The open bitmap fill mapped onto one triangle; the fill's own matrix
    // when its texture coordinates span no area.
    void selectTriangleFill(const PathData& store, const TriangleCommandRef& t, const uint32_t index[3])
    {
        // Starts from the open fill's style so that repeat and smooth carry over; only the matrix
        // may change. A fill with no bitmap keeps its own matrix.
        GpuFillStyle style = gpuFillStyle(*m_fillCommand);
        TriangleTexture texture;
        for (int k = 0; k < 3; ++k) {
            texture.corners[k] = store.vertex(t, index[k]);
            store.textureOf(t, index[k], texture.uvt[k]);
        }
        MATRIX mapped;
        if (style.bitmap
            && bitmapToCorners(texture, style.bitmap->getWidth(), style.bitmap->getHeight(), &mapped))
            style.matrix = mapped;
        m_batch.fills.push_back(style);
        m_fillIndex = int32_t(m_batch.fills.size());
        m_builder.setFillStyle(m_fillIndex);
    }

    const VectorDrawing& m_drawing;
    GpuPathBuilder& m_builder;
    int32_t m_version;
    std::vector<GpuPathBatch> m_batches;
    GpuPathBatch m_batch;
    // Unlike the indices, the command pointers survive a flush; newBatch selects the styles again
    // from them.
    const DrawingCommand* m_fillCommand = nullptr;
    const DrawingCommand* m_lineCommand = nullptr;
    const DrawingCommand* m_lineFillCommand = nullptr;
    int32_t m_fillIndex = 0;
    int32_t m_strokeIndex = 0;
    int32_t m_figures = 0;
    bool m_figureOpen = false;
    bool m_pathMoved = false;
    SPOINTF m_pen;
    SPOINTF m_start;
};

} // namespace

// Returns only the batches for which finishBatch reported true, so the result can be empty.
std::vector<GpuPathBatch> VectorDrawing::buildGpuPaths(GpuPathBuilder& builder, int32_t version) const
{
    GpuWalk walk(*this, builder, version);
    return walk.run();
}
