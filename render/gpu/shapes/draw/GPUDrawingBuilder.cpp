// render/gpu/shapes/draw/GPUDrawingBuilder.cpp
#include "render/gpu/shapes/draw/GPUDrawingBuilder.h"

#include "player/display/VectorDrawing.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/draw/GPUTriangleMesh.h"
#include "render/gpu/shapes/draw/MatrixForms.h"

#include <algorithm>
#include <cmath>

namespace {

// Under the default rounding mode ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
int32_t wholeTwips(float value)
{
    return saturateDoubleToInt32(std::nearbyint(double(value)));
}

StyleMatrix styleMatrix(const MATRIX& m)
{
    const FixedMatrix f = matrixToFixed(m);
    return StyleMatrix { f.a, f.b, f.c, f.d, f.tx, f.ty };
}

// Out-of-range values stick to the nearer end instead of wrapping: 70000 gives 65535 and -5 gives
// 0.
uint16_t clampU16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF));
}

} // namespace

// Makes a new object on every call, owned by the caller. A kind outside the three cases gives
// null.
std::unique_ptr<GPUFillStyle> gpuFillStyle(const GpuFillStyle& style)
{
    switch (style.kind) {
    case GpuFillStyle::kSolid: {
        auto fill = std::make_unique<GPUSolidFill>();
        fill->setColour(style.argb);
        return fill;
    }
    case GpuFillStyle::kGradient: {
        // Gradient types above kFocal are treated as kFocal. Without a ramp, no stops are set.
        auto fill
            = std::make_unique<GPUGradientFill>(std::min<int>(style.gradientType, GPUGradientFill::kFocal));
        if (style.ramp)
            fill->setStops(style.ramp->count, style.ramp->colors, style.ramp->ratios);
        // The drawing's spread numbers are the fill's (0 pad, 1 repeat, 2 reflect).
        fill->setSpread(style.spread);
        fill->setInterpolation(style.linearRGB ? 1 : 0);
        fill->setFocalRatio(style.focalRatio);
        fill->setGradientMatrix(styleMatrix(style.matrix));
        return fill;
    }
    case GpuFillStyle::kBitmap: {
        auto fill = std::make_unique<GPUBitmapFill>();
        fill->setBitmapCore(style.bitmap);
        // A style without a bitmap still gives a bitmap fill, marked as not transparent.
        fill->setTransparent(style.bitmap && style.bitmap->isTransparent());
        fill->setRepeat(style.repeat ? 1 : 0);
        fill->setSmoothing(style.smooth);
        fill->setMatrix(styleMatrix(style.matrix));
        return fill;
    }
    }
    return nullptr;
}

// The paint goes through gpuFillStyle, so a line can carry a solid, gradient or bitmap fill.
// Widths are limited to 16 bits first.
std::unique_ptr<GPULineStyle> gpuLineStyle(const GpuLineStyle& style)
{
    auto line = std::make_unique<GPULineStyle>();
    line->setWidth(clampU16(style.width));
    line->setCaps(style.startCap, style.endCap);
    line->setJoin(style.joint);
    line->setMiterLimit(style.miterLimit);
    line->setScaleFlags(style.scaleMode);
    line->setFill(gpuFillStyle(style.paint));
    return line;
}

// Drops whatever the current batch holds unless finishBatch has already kept it. The fill index
// returns to 0, so triangles recorded before the next setFillStyle have no fill.
void GPUDrawingBuilder::beginBatch()
{
    m_batch = Batch {};
    m_fillIndex = 0;
}

// values may hold four numbers at most, the size of a command's array; places not given stay 0.
void GPUDrawingBuilder::add(Op op, std::initializer_list<float> values)
{
    Command c { op, { 0, 0, 0, 0 } };
    int i = 0;
    for (float v : values)
        c.values[i++] = wholeTwips(v);
    m_batch.commands.push_back(c);
}

// Index 0 means no fill and negative indices become 0. The index is recorded as a command for the
// path and also remembered, because triangles stores it with each mesh. The maximum lets build
// open the shape with enough fill slots.
void GPUDrawingBuilder::setFillStyle(int32_t index)
{
    m_fillIndex = std::max(index, 0);
    m_batch.maxFill = std::max(m_batch.maxFill, m_fillIndex);
    m_batch.commands.push_back(Command { Op::kFill, { m_fillIndex, 0, 0, 0 } });
}

void GPUDrawingBuilder::setStrokeStyle(int32_t index)
{
    const int32_t stroke = std::max(index, 0);
    m_batch.maxStroke = std::max(m_batch.maxStroke, stroke);
    m_batch.commands.push_back(Command { Op::kStroke, { stroke, 0, 0, 0 } });
}

// A move does not mark the batch as drawn, so a batch of moves and style changes alone is
// discarded by finishBatch.
void GPUDrawingBuilder::moveTo(float x, float y)
{
    add(Op::kMove, { x, y });
}

void GPUDrawingBuilder::lineTo(float x, float y)
{
    add(Op::kLine, { x, y });
    m_batch.drawn = true;
}

void GPUDrawingBuilder::quadTo(float cx, float cy, float x, float y)
{
    add(Op::kQuad, { cx, cy, x, y });
    m_batch.drawn = true;
}

// Copies all the arrays, so the caller's pointers need to last only for this call. The mesh is
// kept apart from the commands, with the fill index current at this moment.
void GPUDrawingBuilder::triangles(const float* vertices, uint32_t vertexFloats, const int32_t* indices,
    uint32_t indexCount, const float* textures, uint32_t stride, int32_t culling)
{
    // Fewer than two floats make no vertex, so nothing is recorded and the batch is not marked as
    // drawn.
    if (!vertices || vertexFloats < 2)
        return;
    Mesh mesh { m_fillIndex, std::vector<float>(vertices, vertices + vertexFloats), {}, {}, stride, culling };
    if (indices && indexCount)
        mesh.indices.assign(indices, indices + indexCount);
    // textures must hold stride floats for each vertex: 6 vertex floats with stride 3 copy 9
    // floats. The product is taken in 64 bits so that it cannot wrap at 32.
    if (textures && stride)
        mesh.textures.assign(textures, textures + uint64_t(vertexFloats / 2) * stride);
    m_batch.meshes.push_back(std::move(mesh));
    m_batch.drawn = true;
}

// True tells the caller that the batch was kept and that build expects a style table for it. A
// discarded batch takes no place in m_kept, which keeps the two lists in step.
bool GPUDrawingBuilder::finishBatch()
{
    if (!m_batch.drawn)
        return false;
    m_kept.push_back(std::move(m_batch));
    // Moving empties the vectors but leaves the maxima and the drawn flag as they were, so the
    // batch is reset explicitly.
    m_batch = Batch {};
    return true;
}

// Replays each kept batch through the shared builder, then attaches the styles. Kept batches and
// tables are paired by position, and surplus entries on either side are ignored.
std::vector<std::unique_ptr<GPUShape>> GPUDrawingBuilder::build(const std::vector<GpuPathBatch>& styles)
{
    std::vector<std::unique_ptr<GPUShape>> out;
    const size_t count = std::min(styles.size(), m_kept.size());
    for (size_t b = 0; b < count; ++b) {
        const Batch& batch = m_kept[b];
        const GpuPathBatch& table = styles[b];
        // A recorded index may exceed the table. With fill 5 used and three styles given, the
        // builder is opened for 5 fills, and slots 4 and 5 get no style object here.
        const int32_t fills = std::max(batch.maxFill, int32_t(table.fills.size()));
        const int32_t lines = std::max(batch.maxStroke, int32_t(table.lines.size()));
        m_builder.begin(fills, lines);
        for (const Command& c : batch.commands) {
            switch (c.op) {
            case Op::kFill:
                m_builder.setFill0(c.values[0], true);
                break;
            case Op::kStroke:
                m_builder.setLineStyle(c.values[0]);
                break;
            case Op::kMove:
                m_builder.moveTo(c.values[0], c.values[1]);
                break;
            case Op::kLine:
                m_builder.lineTo(c.values[0], c.values[1]);
                break;
            case Op::kQuad:
                m_builder.curveTo(c.values[0], c.values[1], c.values[2], c.values[3]);
                break;
            }
        }
        std::unique_ptr<GPUShape> shape = m_builder.end();
        // An empty path adds no shape, but the batch's meshes below are still built.
        if (shape && !shape->isEmpty()) {
            // Slot 0 stands for no style, so table entry i goes to slot i + 1.
            for (size_t i = 0; i < table.fills.size(); ++i)
                shape->setFillObject(i + 1, gpuFillStyle(table.fills[i]));
            for (size_t i = 0; i < table.lines.size(); ++i)
                shape->setLineObject(i + 1, gpuLineStyle(table.lines[i]));
            out.push_back(std::move(shape));
        }
        // Meshes follow their batch's path shape in the output, whatever order the two were
        // recorded in.
        for (const Mesh& mesh : batch.meshes) {
            if (mesh.fillIndex < 1 || size_t(mesh.fillIndex) > table.fills.size())
                continue;
            std::unique_ptr<GPUFillStyle> fill = gpuFillStyle(table.fills[size_t(mesh.fillIndex) - 1]);
            // The cast to GPUBitmapFill further down relies on this check.
            if (fill->kind() != GPUFillStyle::kBitmap)
                continue;
            TriangleMeshInput input;
            const uint64_t vertexCount = mesh.vertices.size() / 2;
            // Both counts are passed on as int32_t, so a larger mesh is skipped rather than
            // truncated.
            if (vertexCount > uint64_t(INT32_MAX) || mesh.indices.size() > size_t(INT32_MAX))
                continue;
            input.setVertices(mesh.vertices.data(), int32_t(vertexCount));
            input.setIndices(mesh.indices.data(), int32_t(mesh.indices.size()));
            input.setTextureCoordinates(
                mesh.textures.empty() ? nullptr : mesh.textures.data(), int32_t(mesh.stride));
            input.setCulling(mesh.culling);
            input.setFill(static_cast<const GPUBitmapFill*>(fill.get()));
            // A mesh that cannot be built is left out, and the others go on.
            if (std::unique_ptr<GPUTriangleMesh> built = buildTriangleMesh(input))
                out.push_back(std::move(built));
        }
    }
    // Each recording is built once; another call returns nothing until finishBatch has kept new
    // batches.
    m_kept.clear();
    return out;
}
