// Fuzz target: random paths (any coordinates, fill and line styles, fill
// rules, modes; heavily self-crossing ones are the common case) through the
// shape builder and its fill sweep, then flattened at a random tolerance,
// triangulated, and stroked under a random line style and matrix. Checks
// what each stage relies on: every stored edge is oriented, has distinct
// ends and a control inside its ends' box; evaluation stays between the
// ends; trapezoid links stay inside the fill; after a successful flatten
// every vertex index an edge or trapezoid implies is below the vertex
// count; and every triangle, hairline and per-draw index is below the
// count of the vertices it indexes, which 16-bit indices can address.
#include "render/gpu/shapes/EdgeIntersection.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/GPUStyles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Hands out the fuzz input byte by byte. Past the end each read gives 0 instead of failing, so
// callers may read without checking the length first.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // The first byte read is the most significant: 01 02 03 04 gives 0x01020304.
    uint32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    // Mostly small coordinates (shapes in twips), sometimes any 32-bit one.
    int32_t coordinate()
    {
        // The top bit of the first byte picks the form. If set, that byte is spent and the next
        // four form the value; if clear, it is the high byte of a value from 0 to 32767, so 0x12
        // 0x34 gives 4660. Negative coordinates come only from the long form.
        const uint8_t b = byte();
        if (b & 0x80)
            return int32_t(word());
        return int32_t(int16_t(uint16_t(b << 8 | byte())));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Traps in every build, unlike assert, which NDEBUG removes, so the fuzzer sees a broken rule as a
// crash.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkEdge(const GPUEdge& e, Input& in)
{
    // Edges run left to right, and vertical ones towards larger y. With the next check, a vertical
    // edge must have y0 strictly below y1.
    check(e.x0 < e.x1 || (e.x0 == e.x1 && e.y0 <= e.y1));
    check(e.x0 != e.x1 || e.y0 != e.y1);
    // Only x is ordered by the orientation rule; y may rise or fall along the edge, so its range
    // has to be sorted here.
    const int32_t yMin = std::min(e.y0, e.y1), yMax = std::max(e.y0, e.y1);
    if (!e.straight()) {
        check(e.cx >= e.x0 && e.cx <= e.x1);
        check(e.cy >= yMin && e.cy <= yMax);
    }
    // x comes from the input and not from the edge, so it may lie outside the edge's ends. The
    // result must stay within the y range even then.
    const int32_t x = in.coordinate();
    const int32_t y = e.yAt(x);
    check(y >= yMin && y <= yMax);
    int32_t ty, dx, dy;
    e.yAndTangentAt(x, ty, dx, dy);
    check(ty == y);
    (void)e.yAtFloat(x);
}

// Fills the style's members straight from the input: widths from 0 to 5100 in steps of 20, joins
// and caps from 0 to 2, and miter limits from 0 to just under 16, including values below 1.
class FuzzLine : public GPULineStyle {
public:
    explicit FuzzLine(Input& in)
    {
        m_width = float(in.byte()) * 20.0f;
        m_join = in.byte() % 3;
        m_startCap = in.byte() % 3;
        m_endCap = in.byte() % 3;
        m_miterLimit = float(in.byte()) / 16.0f;
    }
};

// Gives -8 to 7.9375 in steps of 1/16; the signed cast turns byte 0xF0 into -1.
float smallFloat(Input& in)
{
    return float(int8_t(in.byte())) / 16.0f;
}

void checkIndices(const GeometryArray<uint16_t>& indices, uint64_t count)
{
    for (uint16_t i : indices)
        check(i < count);
}

void checkStrokes(GPUShape& shape, Input& in, float tolerance)
{
    const FuzzLine line(in);
    // Braced initialisers are evaluated left to right, so the four bytes always land in the same
    // components.
    const StrokeMatrix matrix { smallFloat(in), smallFloat(in), smallFloat(in), smallFloat(in) };
    const float det = matrix.a * matrix.d - matrix.b * matrix.c;
    // A singular matrix has no inverse, so it is paired with zeros and not divided by 0. For a =
    // 2, d = 4 and b = c = 0 the determinant is 8 and the inverse has a = 0.5 and d = 0.25.
    const StrokeMatrix inverse = det == 0
        ? StrokeMatrix { 0, 0, 0, 0 }
        : StrokeMatrix { matrix.d / det, -matrix.b / det, -matrix.c / det, matrix.a / det };
    for (GPUStrokeBuilder* stroke : shape.strokeBuilders()) {
        if (!stroke)
            continue;
        // The point limit and the match between points and normals are checked after each variant.
        // The index lists are checked once both have run, against the final point count.
        for (const bool thin : { true, false }) {
            stroke->buildIndices(line, false, thin, tolerance);
            check(shape.points().count() <= GPUShape::kMaxVertices);
            check(shape.normals().count() == shape.points().count());
        }
        checkIndices(stroke->hairlineIndices(), shape.points().count());
        checkIndices(stroke->triangleIndices(), shape.points().count());
        check(stroke->triangleIndices().count() % 3 == 0);
        StrokeDrawGeometry pieces;
        stroke->addDrawTimeGeometry(line, matrix, inverse, pieces, smallFloat(in));
        check(pieces.points.count() <= GPUShape::kMaxVertices);
        check(pieces.normals.count() == pieces.points.count());
        // Draw-time pieces carry their own points, so their indices are measured against those and
        // not against the shape's.
        checkIndices(pieces.indices, pieces.points.count());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // Each of the low five bits is an independent switch, so modes combine freely: 0x11 turns on
    // the wide split and the mode without buffers.
    const uint8_t modes = in.byte();
    GPUShapeBuilder builder;
    builder.setWideSplit(modes & 1);
    builder.setFillOnly(modes & 2);
    builder.setFillRuleOverride(modes & 4, modes & 8);
    builder.setNoBuffers(modes & 16);
    const int32_t fillCount = in.byte() % 16;
    const int32_t lineCount = in.byte() % 16;
    // Any bit pattern is let through, so the tolerance may be zero, negative, infinite or NaN, and
    // flatten has to cope with it.
    uint32_t toleranceBits = in.word();
    float tolerance;
    std::memcpy(&tolerance, &toleranceBits, sizeof tolerance);

    builder.begin(fillCount, lineCount);
    // The cap on operations bounds the time for one input. An operation that starts on the last
    // bytes is completed with zeros.
    for (int op = 0; op < 4096 && !in.done(); ++op) {
        const uint8_t code = in.byte();
        switch (code % 6) {
        case 0:
            // The style runs from -4 to 27 while at most 15 are declared, so both ends of the
            // range are overrun. Code 0xC0 lands here with style 20 and the flag set.
            builder.setFill0(int32_t(code >> 3) - 4, code & 0x80);
            break;
        case 1:
            builder.setFill1(int32_t(code >> 3) - 4, code & 0x80);
            break;
        case 2:
            builder.setLineStyle(int32_t(code >> 3) - 4);
            break;
        case 3: {
            // Reading x in its own statement fixes the byte order. The order in which arguments
            // are evaluated is unspecified, so two reads in one call could make the same input
            // draw different paths under another compiler.
            const int32_t x = in.coordinate();
            builder.moveTo(x, in.coordinate());
            break;
        }
        case 4: {
            const int32_t x = in.coordinate();
            builder.lineTo(x, in.coordinate());
            break;
        }
        default: {
            const int32_t cx = in.coordinate();
            const int32_t cy = in.coordinate();
            const int32_t ax = in.coordinate();
            builder.curveTo(cx, cy, ax, in.coordinate());
            break;
        }
        }
    }
    std::unique_ptr<GPUShape> shape = builder.end();
    check(shape != nullptr);

    GeometryArray<GPUEdge>& edges = shape->edges();
    for (const GPUEdge& edge : edges)
        checkEdge(edge, in);
    for (GPUFillTessellator* fill : shape->fillTessellators()) {
        const GeometryArray<FillTrapezoid>& trapezoids = fill->trapezoids();
        // kNone marks a missing link, so it must never be a real index. With at most kNone
        // trapezoids the highest index is kNone - 1.
        check(trapezoids.count() <= FillTrapezoid::kNone);
        for (const FillTrapezoid& t : trapezoids) {
            check(t.edgeA < edges.count() && t.edgeB < edges.count());
            check(t.next == FillTrapezoid::kNone || t.next < trapezoids.count());
            check(t.prev == FillTrapezoid::kNone || t.prev < trapezoids.count());
        }
    }
    // Only neighbours in the list are paired, and at most 255 pairs, which keeps the work linear.
    // Swapping the two edges must not change the number of crossings.
    for (uint64_t i = 1; i < edges.count() && i < 256; ++i) {
        const EdgeCrossings crossings = intersectEdges(edges[i - 1], edges[i]);
        check(crossings.count >= 0 && crossings.count <= EdgeCrossings::kMaxPoints);
        check(crossings.count == intersectEdges(edges[i], edges[i - 1]).count);
    }

    // A refused flatten is a valid outcome. The checks below rely on its vertices, so they run
    // only after success.
    if (!shape->flatten(tolerance))
        return 0;
    const uint64_t vertices = shape->points().count();
    check(vertices <= GPUShape::kMaxVertices);
    if (shape->hasLineStyles())
        check(shape->normals().count() == vertices);
    for (const GPUEdge& edge : edges) {
        // A stroked edge in a shape with line styles takes a run of points for each of two sides.
        // With firstPoint 10 and pointCount 3 it uses vertices 10 to 15, so at least 16 must
        // exist.
        const uint64_t sides = (shape->hasLineStyles() && (edge.flags & GPUEdge::kStroked)) ? 2 : 1;
        check(edge.pointCount >= 2);
        check(edge.firstPoint + sides * edge.pointCount <= vertices);
    }
    // A trapezoid implies two consecutive vertices, firstVertex and the one after it, so the
    // second must exist as well.
    for (GPUFillTessellator* fill : shape->fillTessellators())
        for (const FillTrapezoid& t : fill->trapezoids())
            check(t.firstVertex == FillTrapezoid::kNone || t.firstVertex + 1u < vertices);
    for (GPUFillTessellator* fill : shape->fillTessellators()) {
        fill->triangulate();
        check(fill->triangleIndices().count() % 3 == 0);
        // Fill triangles are held to the count taken right after flattening, before the stroke
        // stage runs on the same shape.
        checkIndices(fill->triangleIndices(), vertices);
    }
    checkStrokes(*shape, in, tolerance);
    return 0;
}
