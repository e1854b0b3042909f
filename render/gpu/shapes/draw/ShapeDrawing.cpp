// render/gpu/shapes/draw/ShapeDrawing.cpp
#include "render/gpu/shapes/draw/ShapeDrawing.h"

#include "player/display/SObject.h"
#include "render/gpu/renderer/GPUBufferObject.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUShapeDrawEntry.h"
#include "render/gpu/shapes/draw/MatrixForms.h"
#include "render/gpu/shapes/draw/NineSliceMapping.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxTolerance = 16777216.0;

// Reads every pending GL error; true when one of them was out of memory,
// which the renderer has reported to the player.
bool drainOutOfMemory(GPURenderer2D& renderer)
{
    bool outOfMemory = false;
    renderer.drainGLErrors(&outOfMemory);
    return outOfMemory;
}

void deleteBuffer(GPUBufferObject* buffer)
{
    delete buffer;
}

// Drops a buffer whose GL name went with a lost context.
void dropInvalid(GPUBufferObject*& buffer)
{
    if (buffer && !buffer->isValid()) {
        delete buffer;
        buffer = nullptr;
    }
}

const float* floats(const GeometryArray<ShapePoint>& points)
{
    static_assert(sizeof(ShapePoint) == 2 * sizeof(float));
    return reinterpret_cast<const float*>(points.items());
}

// Unless the shape keeps no buffers: the points (and normals) uploaded
// again after a rebuild or a lost buffer. False on GL out of memory.
bool uploadVertices(GPUShape& shape, GPURenderer2D& renderer, bool rebuilt)
{
    if (shape.noBuffers())
        return true;
    dropInvalid(shape.pointBuffer());
    dropInvalid(shape.normalBuffer());
    const bool withNormals = shape.hasLineStyles();
    if (!rebuilt && shape.pointBuffer() && (!withNormals || shape.normalBuffer()))
        return true;
    if (!shape.pointBuffer())
        shape.pointBuffer() = renderer.createBufferObject();
    const int32_t count = int32_t(shape.points().count());
    shape.pointBuffer()->setVertexData(count, 2, 4, shape.points().items());
    if (drainOutOfMemory(renderer))
        return false;
    if (withNormals) {
        if (!shape.normalBuffer())
            shape.normalBuffer() = renderer.createBufferObject();
        shape.normalBuffer()->setVertexData(count, 2, 4, shape.normals().items());
        if (drainOutOfMemory(renderer))
            return false;
    }
    return true;
}

// The whole units the points a fill's triangles use cover.
SRECT triangleBounds(GPUShape& shape, const GeometryArray<uint16_t>& triangles)
{
    float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    const uint64_t points = shape.points().count();
    for (uint64_t i = 0; i < triangles.count(); ++i) {
        const uint16_t index = triangles.items()[i];
        if (index >= points)
            continue;
        const ShapePoint& p = shape.points().items()[index];
        xmin = std::fmin(xmin, p.x);
        xmax = std::fmax(xmax, p.x);
        ymin = std::fmin(ymin, p.y);
        ymax = std::fmax(ymax, p.y);
    }
    SRECT bounds;
    bounds.setEmpty();
    if (xmin <= xmax && ymin <= ymax)
        bounds = SRECT { int32_t(std::floor(xmin)), int32_t(std::ceil(xmax)), int32_t(std::floor(ymin)),
            int32_t(std::ceil(ymax)) };
    return bounds;
}

// The end and control points of a stroke's edges.
SRECT strokeEdgeBounds(GPUShape& shape, const GPUStrokeBuilder& stroke)
{
    SRECT bounds;
    bounds.setEmpty();
    const GeometryArray<GPUEdge>& edges = shape.edges();
    for (uint64_t i = 0; i < stroke.edgeIndices().count(); ++i) {
        const uint16_t index = stroke.edgeIndices().items()[i];
        if (index >= edges.count())
            continue;
        const GPUEdge& edge = edges.items()[index];
        rectExtendToPoint(&bounds, SPOINT { edge.x0, edge.y0 });
        rectExtendToPoint(&bounds, SPOINT { edge.x1, edge.y1 });
        rectExtendToPoint(&bounds, SPOINT { edge.cx, edge.cy });
    }
    return bounds;
}

void drawFills(GPUShape& shape, GPURenderer2D& renderer, const TransformState& state,
    const NineSlice* nineSlice, GPUFillStyle* override, bool rebuilt)
{
    for (GPUFillTessellator* fill : shape.fillTessellators()) {
        GPUFillStyle* style = override ? override : shape.fillObjects().at(uint64_t(fill->fillIndex()));
        if (!style)
            continue;
        GeometryArray<uint16_t>& triangles = fill->triangleIndices();
        if (rebuilt || triangles.isEmpty()) {
            fill->triangulate();
            delete fill->indexBuffer();
            fill->indexBuffer() = nullptr;
        }
        if (triangles.isEmpty())
            continue;
        if (!shape.noBuffers()) {
            dropInvalid(fill->indexBuffer());
            if (!fill->indexBuffer()) {
                fill->indexBuffer() = renderer.createBufferObject();
                fill->indexBuffer()->setIndexData(int32_t(triangles.count()), triangles.items());
                // The rest of the fills wait for the next draw.
                if (drainOutOfMemory(renderer))
                    return;
            }
        }
        // Sliced, the fill still spreads over the whole shape.
        MATRIX mapping;
        const MATRIX* fillMatrix = nineSlice
            ? slicedFillMapping(*nineSlice, state.matrix, triangleBounds(shape, triangles), &mapping)
            : nullptr;
        if (!renderer.setupFill(state, nullptr, nineSlice, 0, style, nullptr, 0, fillMatrix))
            continue;
        if (shape.noBuffers() || !fill->indexBuffer() || !shape.pointBuffer())
            renderer.drawIndexedTriangles(
                floats(shape.points()), nullptr, triangles.items(), int32_t(triangles.count()));
        else
            renderer.drawBufferedMesh(shape.pointBuffer(), nullptr, nullptr, fill->indexBuffer());
    }
}

// The scale that turns a line's width into pixels, by its scale mode.
float strokeScale(int32_t scaleMode, const StrokeMatrix& m, int32_t aa)
{
    switch (scaleMode) {
    case 2:
        return m.a + m.c;
    case 4:
        return m.d + m.b;
    case 6:
        return float(aa) * 0.05f;
    default:
        return std::sqrt((m.a + m.c) * (m.a + m.c) + (m.b + m.d) * (m.b + m.d)) * 0.70710677f;
    }
}

bool strokesTransparent(GPUShape& shape, const TransformState& state)
{
    const ColorTransform& ct = state.colorTransform;
    if (ct.flags != 0 && (ct.alphaMultiplier < 256 || ct.alphaOffset < 0))
        return true;
    for (GPUStrokeBuilder* stroke : shape.strokeBuilders()) {
        if (!stroke)
            continue;
        const GPULineStyle* line = shape.lineObjects().at(uint64_t(stroke->lineIndex()));
        if (line && line->fill() && line->fill()->transparent())
            return true;
    }
    return false;
}

void drawStrokes(GPUShape& shape, GPURenderer2D& renderer, const TransformState& state,
    const NineSlice* nineSlice, const StrokeMatrix& m, int32_t tolerance, bool rebuilt)
{
    // Overlapping stroke triangles of a translucent stroke must blend once.
    const bool layered
        = !renderer.isDrawingMask() && renderer.blendNeedsLayer(nullptr, 0, strokesTransparent(shape, state));
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return;
    const StrokeMatrix inverse { m.d / det, -m.b / det, -m.c / det, m.a / det };
    const int32_t aa = renderer.getAntialiasFactor();

    for (GPUStrokeBuilder* stroke : shape.strokeBuilders()) {
        if (!stroke || stroke->edgeIndices().isEmpty())
            continue;
        GPULineStyle* line = shape.lineObjects().at(uint64_t(stroke->lineIndex()));
        if (!line || !line->fill())
            continue;
        const float scale = strokeScale(line->scaleFlags(), m, aa);
        const bool thin = scale * line->width() <= float(2 * aa);
        stroke->buildIndices(*line, rebuilt, thin, float(tolerance));
        GeometryArray<uint16_t>& indices = thin ? stroke->hairlineIndices() : stroke->triangleIndices();
        if (indices.isEmpty())
            continue;
        if (layered)
            renderer.beginDepthLayer();
        MATRIX mapping;
        const MATRIX* fillMatrix = nineSlice ? slicedStrokeMapping(*nineSlice, state.matrix,
                                       strokeEdgeBounds(shape, *stroke), line->width(), &mapping)
                                             : nullptr;
        if (renderer.setupFill(state, nullptr, nineSlice, thin ? 2 : 3, line->fill(), line, 0, fillMatrix)) {
            // Strokes draw from client memory: their cap and tip pieces
            // change with every matrix anyway.
            if (thin) {
                renderer.drawIndexedLines(floats(shape.points()), indices.items(), int32_t(indices.count()));
            } else {
                renderer.drawIndexedTriangles(floats(shape.points()), floats(shape.normals()),
                    indices.items(), int32_t(indices.count()));
                StrokeDrawGeometry pieces;
                if (stroke->addDrawTimeGeometry(*line, m, inverse, pieces, scale)
                    && !pieces.indices.isEmpty())
                    renderer.drawIndexedTriangles(floats(pieces.points), floats(pieces.normals),
                        pieces.indices.items(), int32_t(pieces.indices.count()));
            }
        }
        if (layered)
            renderer.endDepthLayer();
    }
}

const GPUShapeDrawEntry kEntry { drawGPUShape, deleteBuffer };

} // namespace

void installGPUShapeDrawing()
{
    setGPUShapeDrawEntry(&kEntry);
}

int32_t squaredTolerance(const MATRIX& matrix, int32_t aa)
{
    const FloatMatrix f = matrixToFloat(matrix);
    const float m = std::fmax(f.a * f.a + f.b * f.b, f.c * f.c + f.d * f.d);
    if (m == 0)
        return int32_t(kMaxTolerance);
    const double half = double(aa) * 0.5;
    const double t = half * half / double(m);
    // A NaN or infinite scale draws with straight chords, as a zero one.
    if (!(t < kMaxTolerance))
        return int32_t(kMaxTolerance);
    return int32_t(t);
}

bool drawGPUShape(GPUShape& shape, GPURenderer2D* renderer, const TransformState& state,
    const NineSlice* nineSlice, GPUFillStyle* override)
{
    // 1. Nothing to draw with, or a shape disabled by a failed flatten.
    if (!renderer || shape.minTolerance() < 1)
        return false;
    // 2. What takes part; mask content is coverage only.
    const bool fills = !shape.fillTessellators().isEmpty();
    const bool strokes = !override && shape.hasLineStyles() && !renderer->isDrawingMask();
    if ((!fills && !strokes) || shape.edges().isEmpty())
        return true;
    // 3. The tolerance of this scale.
    const FloatMatrix f = matrixToFloat(state.matrix);
    const int32_t tolerance
        = std::max(squaredTolerance(state.matrix, renderer->getAntialiasFactor()), shape.minTolerance());
    // 4. Vertices again when the scale left the window around the last one.
    const int64_t last = shape.flattenedTolerance();
    bool rebuilt = false;
    if (last == -1 || tolerance < (last >> 2) || int64_t(tolerance) > 4 * last) {
        if (!shape.flatten(float(tolerance))) {
            shape.setMinTolerance(0);
            return false;
        }
        shape.setFlattenedTolerance(tolerance);
        rebuilt = true;
    }
    // 5. Buffers.
    if (!uploadVertices(shape, *renderer, rebuilt))
        return false;
    // 6. Fills, then strokes.
    if (fills)
        drawFills(shape, *renderer, state, nineSlice, override, rebuilt);
    if (strokes) {
        // Sliced, a stroke keeps the width the margins are drawn with (the
        // matrices around the slices), as the software raster's sliced
        // thickness does, instead of growing with the node's own scale.
        TransformState strokeState = state;
        if (nineSlice) {
            MATRIX before = nineSlice->composite;
            MATRIX after = nineSlice->toRoot;
            MATRIX::concat(before, after, &strokeState.matrix);
        }
        const FloatMatrix sf = nineSlice ? matrixToFloat(strokeState.matrix) : f;
        drawStrokes(shape, *renderer, strokeState, nineSlice, StrokeMatrix { sf.a, sf.b, sf.c, sf.d },
            tolerance, rebuilt);
    }
    return true;
}
