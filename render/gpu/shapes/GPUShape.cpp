// render/gpu/shapes/GPUShape.cpp
#include "render/gpu/shapes/GPUShape.h"

#include "render/gpu/shapes/GPUShapeDrawEntry.h"

namespace {

// Keeps a shape's style objects, fill tessellators and stroke builders in tables of raw pointers
// that it deletes itself. Styles are handed in and can be taken back out by index, while
// tessellators and stroke builders are created the first time their index is asked for. Drawing
// and buffer deletion go through one entry shared by all shapes, which must be registered
// beforehand; without it a draw returns false.
template <class T> void deleteAll(PointerTable<T>& table)
{
    for (T* item : table)
        delete item;
    table.clear();
}

template <class T> bool storeOwned(PointerTable<T>& table, uint64_t index, std::unique_ptr<T> object)
{
    // An index equal to the count is let through, but one beyond it is refused, and the object is
    // then destroyed with its unique_ptr.
    if (index > table.count())
        return false;
    T* previous = table.at(index);
    if (!table.setAt(index, object.get()))
        return false;
    // The old object goes only after the new one is stored, so a failed store leaves the slot as
    // it was. Storing the same pointer again deletes nothing.
    if (previous != object.get())
        delete previous;
    object.release();
    return true;
}

template <class T> T* takeBack(PointerTable<T>& table, uint64_t index)
{
    if (index >= table.count())
        return nullptr;
    T* object = table[index];
    // Clearing the slot ends the shape's ownership, so its destructor will not delete the object;
    // the other indices do not move.
    table[index] = nullptr;
    return object;
}

const GPUShapeDrawEntry* s_drawEntry = nullptr;

void deleteBuffer(GPUBufferObject*& buffer)
{
    // Only the registered entry makes buffers, so it is there to delete them.
    if (buffer && s_drawEntry)
        s_drawEntry->deleteBuffer(buffer);
    buffer = nullptr;
}

} // namespace

void setGPUShapeDrawEntry(const GPUShapeDrawEntry* entry)
{
    s_drawEntry = entry;
}

const GPUShapeDrawEntry* gpuShapeDrawEntry()
{
    return s_drawEntry;
}

GPUShape::~GPUShape()
{
    deleteBuffer(m_pointBuffer);
    deleteBuffer(m_normalBuffer);
    // A tessellator does not delete its index buffer itself, so this must run before the
    // tessellators are deleted.
    for (GPUFillTessellator* fill : m_fillTessellators)
        deleteBuffer(fill->indexBuffer());
    deleteAll(m_fillObjects);
    deleteAll(m_lineObjects);
    deleteAll(m_fillTessellators);
    deleteAll(m_strokeBuilders);
}

bool GPUShape::setFillObject(uint64_t index, std::unique_ptr<GPUFillStyle> object)
{
    return storeOwned(m_fillObjects, index, std::move(object));
}

bool GPUShape::setLineObject(uint64_t index, std::unique_ptr<GPULineStyle> object)
{
    return storeOwned(m_lineObjects, index, std::move(object));
}

bool GPUShape::draw(
    GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, GPUFillStyle* override)
{
    return s_drawEntry && s_drawEntry->draw(*this, renderer, state, nineSlice, override);
}

GPUFillStyle* GPUShape::releaseFillObject(uint64_t index)
{
    return takeBack(m_fillObjects, index);
}

GPULineStyle* GPUShape::releaseLineObject(uint64_t index)
{
    return takeBack(m_lineObjects, index);
}

void GPUShape::prepareStyles(int32_t fillCount, int32_t lineCount)
{
    // A count of zero or less leaves the existing tables of that kind untouched.
    if (fillCount > 0) {
        deleteAll(m_fillObjects);
        m_fillObjects.prepare(uint64_t(fillCount));
        deleteAll(m_fillTessellators);
        m_fillTessellators.resetTo(uint64_t(fillCount) + 1);
    }
    if (lineCount > 0) {
        deleteAll(m_lineObjects);
        m_lineObjects.prepare(uint64_t(lineCount));
        deleteAll(m_strokeBuilders);
        m_strokeBuilders.prepare(uint64_t(lineCount));
    }
}

// Searches by fill index, because tessellators sit in order of creation, not at their index. The
// evenOdd flag matters only on creation; a later call with another value gets the existing
// tessellator and its rule.
GPUFillTessellator* GPUShape::fillTessellatorFor(int32_t fillIndex, bool evenOdd)
{
    for (GPUFillTessellator* fill : m_fillTessellators)
        if (fill->fillIndex() == fillIndex)
            return fill;
    auto fill = std::make_unique<GPUFillTessellator>(this, fillIndex, evenOdd);
    if (!m_fillTessellators.push(fill.get()))
        return nullptr;
    return fill.release();
}

GPUStrokeBuilder* GPUShape::strokeBuilderFor(int32_t lineIndex)
{
    const uint64_t slot = uint64_t(lineIndex);
    if (GPUStrokeBuilder* existing = m_strokeBuilders.at(slot))
        return existing;
    // Unlike the fills, strokes sit at their line index. With 2 entries and line index 5, room for
    // 6 is reserved, slots 2 to 4 are padded with null and the builder goes into slot 5. Reserving
    // first matters because the loop ends only when its pushes succeed.
    if (m_strokeBuilders.count() < slot && !m_strokeBuilders.reserve(slot + 1))
        return nullptr;
    while (m_strokeBuilders.count() < slot)
        m_strokeBuilders.push(nullptr);
    auto stroke = std::make_unique<GPUStrokeBuilder>(this, lineIndex);
    if (!m_strokeBuilders.setAt(slot, stroke.get()))
        return nullptr;
    return stroke.release();
}

void GPUShape::compact()
{
    m_edges.shrinkToFit();
    m_points.shrinkToFit();
    m_normals.shrinkToFit();
    m_fillTessellators.shrinkToFit();
    for (GPUFillTessellator* fill : m_fillTessellators)
        fill->compact();
    m_strokeBuilders.shrinkToFit();
    // Slots padded by strokeBuilderFor can be null, hence the check.
    for (GPUStrokeBuilder* stroke : m_strokeBuilders)
        if (stroke)
            stroke->compact();
}

// An estimate from capacities, not counts: 32 bytes per edge and 8 per point, normal or table
// pointer, plus what each tessellator and stroke builder reports. The style tables and their
// objects are left out.
uint64_t GPUShape::memorySize() const
{
    uint64_t size = 216 + 32 * m_edges.capacity()
        + 8
            * (m_points.capacity() + m_normals.capacity() + m_fillTessellators.capacity()
                + m_strokeBuilders.capacity());
    for (const GPUFillTessellator* fill : m_fillTessellators)
        size += fill->memorySize();
    for (const GPUStrokeBuilder* stroke : m_strokeBuilders)
        if (stroke)
            size += stroke->memorySize();
    return size;
}
