// render/gpu/renderer/RendererPrimitives.cpp: the draw primitives, the
// vertex-attribute cache and the renderer's buffer objects.
//
// Every primitive returns at once while the scissor is empty, feeds its
// attributes through the cache, flushes the target's pending clears and
// issues exactly one GL draw call. Location 0 stays enabled between
// draws; the other locations are disabled again after the draw that used
// them. Client arrays built on the stack may keep one address from draw to
// draw: GL reads them at the draw call, so a cached equal pointer is right.
#include "platform/ios/gl/GLEntryPoints.h"
#include "render/gpu/renderer/GPUBufferObject.h"
#include "render/gpu/renderer/GPURenderer2D.h"

#include <algorithm>

namespace {

// A fixed address, so that drawing it twice sets the pointer once.
const float kUnitQuad[8] = { 0, 0, 1, 0, 0, 1, 1, 1 };

// (position, normal) pairs of a thick rectangle outline's strip.
constexpr int32_t kStrokeRectVertices = 18;
// One strip vertex: right and bottom pick x1 over x0 and y1 over y0, and (nx, ny) is its normal.
struct StrokeCorner {
    bool right, bottom;
    float nx, ny;
};
// The strip walks the four corners and comes back to the first. Vertices come in pairs at one
// corner with opposite normals, and each corner has a pair for both edges that meet there, which
// keeps the strip unbroken through the turn. The last pair repeats the first to close the outline:
// 4 corners with 4 vertices, plus 2, makes 18.
const StrokeCorner kStrokeRect[kStrokeRectVertices] = {
    { false, false, 0, 1 },
    { false, false, 0, -1 },
    { true, false, 0, 1 },
    { true, false, 0, -1 },
    { true, false, -1, 0 },
    { true, false, 1, 0 },
    { true, true, -1, 0 },
    { true, true, 1, 0 },
    { true, true, 0, -1 },
    { true, true, 0, 1 },
    { false, true, 0, -1 },
    { false, true, 0, 1 },
    { false, true, 1, 0 },
    { false, true, -1, 0 },
    { false, false, 1, 0 },
    { false, false, -1, 0 },
    { false, false, 0, 1 },
    { false, false, 0, -1 },
};

} // namespace

// Skips the GL call when the location is already enabled with the same pointer and format. The
// buffer bound to GL_ARRAY_BUFFER is not part of the comparison, so two buffers used at the same
// offset look alike here; drawBufferedMesh empties the cache for that reason.
void GPURenderer2D::setAttribute(uint32_t location, const void* pointer, int32_t components, uint32_t type,
    bool normalized, int32_t stride)
{
    AttributeEntry& e = m_attributes[location];
    if (e.enabled && e.pointer == pointer && e.components == components && e.stride == stride
        && e.type == type && e.normalized == normalized)
        return;
    gl().glVertexAttribPointer(location, components, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
    if (!e.enabled)
        gl().glEnableVertexAttribArray(location);
    e = AttributeEntry { pointer, components, stride, type, normalized, true };
}

void GPURenderer2D::disableAttribute(uint32_t location)
{
    gl().glDisableVertexAttribArray(location);
    // The rest of the entry may stay stale: a disabled entry does not count as a match, so the
    // next setAttribute specifies the pointer again.
    m_attributes[location].enabled = false;
}

void GPURenderer2D::fillRect(float x0, float y0, float x1, float y1)
{
    if (skipsDraws())
        return;
    // Zigzag order, as a strip needs: (10, 20) to (30, 40) gives (10, 20), (30, 20), (10, 40),
    // (30, 40), two triangles that share a diagonal.
    const float strip[8] = { x0, y0, x1, y0, x0, y1, x1, y1 };
    setAttribute(kAttributePosition, strip, 2, GL_FLOAT, false, 0);
    // Pending clears must reach GL before the draw, since a clear issued afterwards would wipe it
    // out. The early return above leaves them pending.
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GPURenderer2D::strokeRect(bool hairline, float x0, float y0, float x1, float y1)
{
    if (skipsDraws())
        return;
    if (hairline) {
        // Here the corners follow the perimeter, because a line loop in the strip's zigzag order
        // would draw the diagonals.
        const float loop[8] = { x0, y0, x1, y0, x1, y1, x0, y1 };
        setAttribute(kAttributePosition, loop, 2, GL_FLOAT, false, 0);
        flushPendingClears();
        gl().glDrawArrays(GL_LINE_LOOP, 0, 4);
        return;
    }
    float positions[kStrokeRectVertices * 2];
    float normals[kStrokeRectVertices * 2];
    // With the rectangle (10, 20) to (30, 40), entry 4 becomes position (30, 20) with normal (-1,
    // 0).
    for (int32_t i = 0; i < kStrokeRectVertices; ++i) {
        const StrokeCorner& v = kStrokeRect[i];
        positions[i * 2] = v.right ? x1 : x0;
        positions[i * 2 + 1] = v.bottom ? y1 : y0;
        normals[i * 2] = v.nx;
        normals[i * 2 + 1] = v.ny;
    }
    setAttribute(kAttributePosition, positions, 2, GL_FLOAT, false, 0);
    setAttribute(kAttributeNormal, normals, 2, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, kStrokeRectVertices);
    // The normals live on this stack frame. Left enabled, the location would still point at them
    // in a later draw that sets no normals. The position location can stay enabled because every
    // primitive sets it again.
    disableAttribute(kAttributeNormal);
}

void GPURenderer2D::drawLine(const float p0[2], const float p1[2], bool hairline)
{
    if (skipsDraws())
        return;
    if (hairline) {
        const float line[4] = { p0[0], p0[1], p1[0], p1[1] };
        setAttribute(kAttributePosition, line, 2, GL_FLOAT, false, 0);
        flushPendingClears();
        gl().glDrawArrays(GL_LINES, 0, 2);
        return;
    }
    // Not normalised: the stroke program normalises.
    const float dx = p1[0] - p0[0];
    const float dy = p1[1] - p0[1];
    // Each end point appears twice, once for either side of the line, and the normals are the
    // direction turned a quarter both ways. From (0, 0) to (3, 4) they are (4, -3) and (-4, 3), as
    // long as the line itself.
    const float positions[8] = { p0[0], p0[1], p0[0], p0[1], p1[0], p1[1], p1[0], p1[1] };
    const float normals[8] = { dy, -dx, -dy, dx, dy, -dx, -dy, dx };
    setAttribute(kAttributePosition, positions, 2, GL_FLOAT, false, 0);
    setAttribute(kAttributeNormal, normals, 2, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    disableAttribute(kAttributeNormal);
}

void GPURenderer2D::drawIndexedLines(const float* positions, const uint16_t* indices, int32_t indexCount)
{
    if (skipsDraws() || !positions || !indices || indexCount <= 0)
        return;
    // The count is of indices, two to a segment: 6 indices draw three separate lines.
    setAttribute(kAttributePosition, positions, 2, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawElements(GL_LINES, indexCount, GL_UNSIGNED_SHORT, indices);
}

void GPURenderer2D::drawUnitQuad()
{
    if (skipsDraws())
        return;
    // The quad spans 0 to 1 and carries no placement of its own. compositeLayer, for one, calls
    // drawTexture with the source and destination first and draws the quad only if that succeeds.
    setAttribute(kAttributePosition, kUnitQuad, 2, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GPURenderer2D::drawTriangles4(const float* positions, int32_t vertexCount)
{
    if (skipsDraws() || !positions || vertexCount <= 0)
        return;
    // Four floats a vertex, tightly packed: 6 vertices read 24 floats and make two triangles.
    setAttribute(kAttributePosition, positions, 4, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawArrays(GL_TRIANGLES, 0, vertexCount);
}

void GPURenderer2D::drawIndexedTriangles(
    const float* positions, const float* normals, const uint16_t* indices, int32_t indexCount)
{
    if (skipsDraws() || !positions || !indices || indexCount <= 0)
        return;
    setAttribute(kAttributePosition, positions, 2, GL_FLOAT, false, 0);
    // Normals are optional; without them the location stays disabled, and the same test after the
    // draw keeps enable and disable paired.
    if (normals)
        setAttribute(kAttributeNormal, normals, 2, GL_FLOAT, false, 0);
    flushPendingClears();
    gl().glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    if (normals)
        disableAttribute(kAttributeNormal);
}

void GPURenderer2D::drawBufferedMesh(
    GPUBufferObject* positions, GPUBufferObject* normals, GPUBufferObject* ids, GPUBufferObject* indices)
{
    // Positions and indices are required, while missing or invalid normals or ids only leave their
    // attribute out.
    if (skipsDraws() || !positions || !indices || !positions->isValid() || !indices->isValid())
        return;
    // With a buffer bound, the null pointer means offset 0 in that buffer. glVertexAttribPointer
    // records the buffer bound at the call, so each bind must come directly before its own
    // setAttribute.
    positions->bindBuffer();
    setAttribute(kAttributePosition, nullptr, positions->componentsPerVertex(), GL_FLOAT, false, 0);
    const bool withNormals = normals && normals->isValid();
    const bool withIds = ids && ids->isValid();
    if (withNormals) {
        normals->bindBuffer();
        setAttribute(kAttributeNormal, nullptr, normals->componentsPerVertex(), GL_FLOAT, false, 0);
    }
    if (withIds) {
        ids->bindBuffer();
        // The id bytes are not normalised, so a stored 7 reaches the shader as 7.0.
        setAttribute(kAttributeStrokeId, nullptr, ids->componentsPerVertex(), GL_UNSIGNED_BYTE, false, 0);
    }
    // The attributes keep the buffers they were set with, so unbinding does not disturb this draw.
    // A client array set later would otherwise be taken as an offset into the buffer.
    gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
    indices->bindBuffer();
    flushPendingClears();
    gl().glDrawElements(GL_TRIANGLES, indices->elementCount(), GL_UNSIGNED_SHORT, nullptr);
    // The other indexed primitives pass client memory, which GL would read as an offset if an
    // element buffer were still bound.
    gl().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (withNormals)
        disableAttribute(kAttributeNormal);
    if (withIds)
        disableAttribute(kAttributeStrokeId);
    // The cached pointers were offsets into buffers: none is valid now.
    for (AttributeEntry& entry : m_attributes)
        entry = AttributeEntry {};
}

void GPURenderer2D::drawTexturedTriangles(const float* positions, const float* texCoords,
    const uint32_t* colours, const uint16_t* indices, int32_t indexCount)
{
    if (skipsDraws() || !positions || !texCoords || !indices || indexCount <= 0)
        return;
    setAttribute(kAttributePosition, positions, 2, GL_FLOAT, false, 0);
    setAttribute(kAttributeTexCoord, texCoords, 2, GL_FLOAT, false, 0);
    // Each colour is four bytes taken in memory order and normalised, so 255 arrives as 1.0. Null
    // colours leave the attribute disabled.
    if (colours)
        setAttribute(kAttributeColor, colours, 4, GL_UNSIGNED_BYTE, true, 0);
    flushPendingClears();
    gl().glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    disableAttribute(kAttributeTexCoord);
    if (colours)
        disableAttribute(kAttributeColor);
}

bool GPURenderer2D::drawTrianglesUVT(
    const float* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount, int32_t culling)
{
    // An empty scissor counts as success, even with null vertices; false is kept for calls that
    // have no vertices to draw.
    if (skipsDraws())
        return true;
    if (!vertices || vertexCount <= 0)
        return false;
    // Five interleaved floats a vertex: two of position, then three of texture coordinate. The
    // second vertex therefore starts at float 5, its texture coordinate at float 7.
    constexpr int32_t kStride = 5 * sizeof(float);
    setAttribute(kAttributePosition, vertices, 2, GL_FLOAT, false, kStride);
    setAttribute(kAttributeTexCoord, vertices + 2, 3, GL_FLOAT, false, kStride);
    if (culling != 0) {
        gl().glEnable(GL_CULL_FACE);
        // A positive value drops back faces, a negative one front faces, and 0 leaves culling
        // alone.
        gl().glCullFace(culling >= 0 ? GL_BACK : GL_FRONT);
    }
    flushPendingClears();
    // Without usable indices the vertices are taken in order, three to a triangle.
    if (indices && indexCount > 0)
        gl().glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        gl().glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    // The other primitives do not touch culling, so leaving it on could make their triangles
    // vanish.
    if (culling != 0)
        gl().glDisable(GL_CULL_FACE);
    disableAttribute(kAttributeTexCoord);
    return true;
}

GPUBufferObject* GPURenderer2D::createBufferObject()
{
    GLuint name = 0;
    // Names on the free list are used up before GL is asked for a new one.
    if (!m_freeBufferNames.empty()) {
        name = m_freeBufferNames.back();
        m_freeBufferNames.pop_back();
    } else {
        gl().glGenBuffers(1, &name);
    }
    auto* object = new GPUBufferObject(this, name);
    m_bufferObjects.push_back(object);
    return object;
}

void GPURenderer2D::removeBufferObject(GPUBufferObject* object)
{
    // Only takes the object off the renderer's list: neither the object nor its GL name is freed
    // here, and an object that is not listed is ignored.
    auto at = std::find(m_bufferObjects.begin(), m_bufferObjects.end(), object);
    if (at != m_bufferObjects.end())
        m_bufferObjects.erase(at);
}
