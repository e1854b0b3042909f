// render/gpu/shapes/GPUShape.h
//
// GPUShape: a vector shape made ready for the GPU. It owns its edges, one
// fill tessellator per fill index used, one stroke builder per line index
// used, the style objects handed to it, and the vertex arrays the edges are
// flattened into at draw time.
//
// Invariants:
//  1. Every edge is oriented (left end first) and monotone in x and y, and
//     its end points differ.
//  2. After flatten succeeds, points.count() <= 65535 and every vertex index
//     the fills and strokes derive (corner vertices, firstPoint + 2 x
//     pointCount for stroked edges) is below it: 16-bit indices never wrap.
//  3. normals is parallel to points whenever the shape has line styles.
//  4. The point, normal and index buffer objects, when present, hold the
//     arrays of the last flatten and triangulation (the draw re-uploads
//     whenever it rebuilds them).
#pragma once

#include "render/gpu/shapes/GPUEdge.h"
#include "render/gpu/shapes/GPUFillTessellator.h"
#include "render/gpu/shapes/GPUStrokeBuilder.h"
#include "render/gpu/shapes/GPUStyles.h"
#include "render/gpu/shapes/GeometryArray.h"
#include "render/gpu/shapes/ShapePoint.h"

#include <cstdint>
#include <memory>

class GPUBufferObject;
class GPURenderer2D;
struct NineSlice;
struct TransformState;

class GPUShape {
public:
    // Vertex indices are 16-bit; the flattener stops before passing this.
    static constexpr uint64_t kMaxVertices = 65535;

    GPUShape() = default;
    virtual ~GPUShape();
    GPUShape(const GPUShape&) = delete;
    GPUShape& operator=(const GPUShape&) = delete;

    // Draws through the renderer's side (GPUShapeDrawEntry.h): override,
    // when given, replaces every fill's own style and drops the strokes.
    // False when the shape cannot draw (no renderer, a failed flatten, a
    // buffer upload out of memory); true when it drew or had nothing to.
    virtual bool draw(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice,
        GPUFillStyle* override);
    virtual bool drawDefault(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice)
    {
        return draw(renderer, state, nineSlice, nullptr);
    }
    virtual uint64_t getFillSlotCount() const { return m_fillObjects.count(); }
    virtual uint64_t getLineSlotCount() const { return m_lineObjects.count(); }
    // The shape takes the style object; an index past the table's end is
    // refused (false) and the object deleted. A replaced object is deleted.
    virtual bool setFillObject(uint64_t index, std::unique_ptr<GPUFillStyle> object);
    virtual bool setLineObject(uint64_t index, std::unique_ptr<GPULineStyle> object);
    virtual bool isEmpty() const { return m_edges.isEmpty(); }
    virtual void compact();
    virtual uint64_t memorySize() const;
    virtual void disableBuffers() { m_noBuffers = true; }

    // Takes a style object back without deleting it (null when the slot is
    // empty or past the table): a morph shape lends its objects to the
    // shape it built and takes them back before deleting it.
    GPUFillStyle* releaseFillObject(uint64_t index);
    GPULineStyle* releaseLineObject(uint64_t index);

    // Tables for n fill styles and m line styles (slot 0 stays empty).
    void prepareStyles(int32_t fillCount, int32_t lineCount);
    // The first tessellator of this fill index, or a new one appended.
    GPUFillTessellator* fillTessellatorFor(int32_t fillIndex, bool evenOdd);
    // The stroke builder at slot lineIndex (> 0), made when missing.
    GPUStrokeBuilder* strokeBuilderFor(int32_t lineIndex);
    // Rebuilds points (and normals) at squared tolerance t; false when the
    // vertices would not fit 16-bit indices.
    bool flatten(float tolerance);
    bool hasLineStyles() const { return m_strokeBuilders.count() > 0; }

    GeometryArray<GPUEdge>& edges() { return m_edges; }
    const GeometryArray<GPUEdge>& edges() const { return m_edges; }
    PointerTable<GPUFillTessellator>& fillTessellators() { return m_fillTessellators; }
    PointerTable<GPUStrokeBuilder>& strokeBuilders() { return m_strokeBuilders; }
    const PointerTable<GPUFillStyle>& fillObjects() const { return m_fillObjects; }
    const PointerTable<GPULineStyle>& lineObjects() const { return m_lineObjects; }
    GeometryArray<ShapePoint>& points() { return m_points; }
    GeometryArray<ShapePoint>& normals() { return m_normals; }
    bool noBuffers() const { return m_noBuffers; }
    int32_t flattenedTolerance() const { return m_flattenedTolerance; }
    void setFlattenedTolerance(int32_t t) { m_flattenedTolerance = t; }
    int32_t minTolerance() const { return m_minTolerance; }
    // 0 disables the shape for good (its vertices could not be built).
    void setMinTolerance(int32_t t) { m_minTolerance = t; }

    // GL buffers of the points and normals, owned; deleted through the
    // draw entry, which made them.
    GPUBufferObject*& pointBuffer() { return m_pointBuffer; }
    GPUBufferObject*& normalBuffer() { return m_normalBuffer; }

    // The next part of the render group that owns this shape.
    GPUShape* nextInGroup() const { return m_nextInGroup; }
    void setNextInGroup(GPUShape* next) { m_nextInGroup = next; }

private:
    void addCornerVertices(GPUFillTessellator& fill, bool& ok);

    GPUShape* m_nextInGroup = nullptr; // not owned: the group owns its parts
    PointerTable<GPUFillStyle> m_fillObjects; // owned
    PointerTable<GPULineStyle> m_lineObjects; // owned
    GeometryArray<GPUEdge> m_edges;
    PointerTable<GPUFillTessellator> m_fillTessellators; // owned, order of first use
    PointerTable<GPUStrokeBuilder> m_strokeBuilders; // owned, slot = line index
    GeometryArray<ShapePoint> m_points;
    GeometryArray<ShapePoint> m_normals;
    GPUBufferObject* m_pointBuffer = nullptr;
    GPUBufferObject* m_normalBuffer = nullptr;
    bool m_noBuffers = false;
    int32_t m_flattenedTolerance = -1; // -1: vertices must be rebuilt
    int32_t m_minTolerance = 1;
};
