// render/gpu/shapes/GPUMorphShape.cpp
#include "render/gpu/shapes/GPUMorphShape.h"

#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <cmath>

namespace {

// Stores a morph path as an opcode stream and a coordinate stream, and turns them into a drawable
// shape for one ratio at a time. Drawing first prepares: an existing build at the same ratio is
// reused, otherwise the old one is dropped and the streams are replayed through the shared
// builder. The style objects then get the ratio and are lent to the new build, so two tables point
// at the same objects. Those loans must be withdrawn before a build is destroyed.
template <class T> bool storeInTable(PointerTable<T>& table, uint64_t index, std::unique_ptr<T> object)
{
    if (index >= table.count())
        return false;
    T* previous = table[index];
    table[index] = object.release();
    // Storing the pointer that is already in the slot must not delete it, since the slot still
    // uses it.
    if (previous != table[index])
        delete previous;
    return true;
}

// Truncated toward zero; NaN gives 0 and the rest saturate well inside
// 64 bits (the sum with a start coordinate saturates to 32 bits after).
int64_t truncatedProduct(float value)
{
    constexpr float kLimit = 4611686018427387904.0f; // 2^62
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return int64_t(1) << 62;
    if (value <= -kLimit)
        return -(int64_t(1) << 62);
    return int64_t(value);
}

uint32_t readWideIndex(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// The distance is taken in 64 bits because e - s can overflow 32. Truncation makes the result lean
// toward s: from 100 to 201 at 0.5 the product 50.5 becomes 50 and gives 150, while from 201 to
// 100 it becomes -50 and gives 151.
int32_t morphCoordinate(int32_t s, int32_t e, float r)
{
    const int64_t value = s + truncatedProduct(r * float(int64_t(e) - s));
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

GPUMorphShape::GPUMorphShape(GPUShapeBuilder* builder, uint64_t fillSlots, uint64_t lineSlots)
    : m_builder(builder)
{
    // A slot count of 0 is treated like 1, as subtracting from an unsigned 0 would wrap to a huge
    // size.
    m_fillObjects.prepare(fillSlots ? fillSlots - 1 : 0);
    m_lineObjects.prepare(lineSlots ? lineSlots - 1 : 0);
}

GPUMorphShape::~GPUMorphShape()
{
    // This has to come first: the built shape deletes whatever its style tables still hold, and
    // the loops below delete the same objects.
    releaseBuilt();
    for (GPUFillStyle* fill : m_fillObjects)
        delete fill;
    for (GPULineStyle* line : m_lineObjects)
        delete line;
}

bool GPUMorphShape::setFillObject(uint64_t index, std::unique_ptr<GPUFillStyle> object)
{
    return storeInTable(m_fillObjects, index, std::move(object));
}

bool GPUMorphShape::setLineObject(uint64_t index, std::unique_ptr<GPULineStyle> object)
{
    return storeInTable(m_lineObjects, index, std::move(object));
}

// Counts reserved capacity at 4 bytes per coordinate, 1 per opcode byte and 8 per table pointer.
// The style objects themselves are not included.
uint64_t GPUMorphShape::memorySize() const
{
    return 4 * m_coords.capacity() + m_ops.capacity() + (m_built ? m_built->memorySize() : 0)
        + 8 * (m_fillObjects.capacity() + m_lineObjects.capacity());
}

void GPUMorphShape::appendPath(Op op, const int32_t* coords, int count)
{
    // Room is secured in both streams before either is written, so a failure cannot leave
    // coordinates without their opcode and shift every later command.
    if (!m_coords.ensureRoom(uint64_t(count)) || !m_ops.ensureRoom(1))
        return;
    for (int i = 0; i < count; ++i)
        m_coords.push(coords[i]);
    m_ops.push(op);
}

// Indices up to 255 take two bytes and larger ones five. Fill 1 with index 300 is stored as opcode
// 7 followed by 2C 01 00 00, low byte first as readWideIndex expects.
void GPUMorphShape::appendStyle(Op narrow, uint32_t index)
{
    if (index < 256) {
        if (!m_ops.ensureRoom(2))
            return;
        m_ops.push(narrow);
        m_ops.push(uint8_t(index));
        return;
    }
    if (!m_ops.ensureRoom(5))
        return;
    // The wide opcodes follow the narrow ones in the same order.
    m_ops.push(uint8_t(narrow + 3));
    for (int shift = 0; shift < 32; shift += 8)
        m_ops.push(uint8_t(index >> shift));
}

void GPUMorphShape::releaseBuilt()
{
    if (!m_built)
        return;
    // The returned pointers are dropped on purpose: this shape's own tables still hold the
    // objects, and the call only empties the borrower's slots.
    for (uint64_t i = 1; i < m_fillObjects.count(); ++i)
        m_built->releaseFillObject(i);
    for (uint64_t i = 1; i < m_lineObjects.count(); ++i)
        m_built->releaseLineObject(i);
    m_built.reset();
}

bool GPUMorphShape::prepare(float ratio)
{
    // The comparison is exact, and a NaN ratio never equals itself, so it rebuilds on every call.
    // After a failed build m_built is null, so the next call tries again even at the same ratio.
    if (m_built && m_builtRatio == ratio)
        return true;
    releaseBuilt();
    m_builtRatio = ratio;
    if (!m_builder)
        return false;
    // A shape rebuilt at every new ratio stays in client memory: no upload
    // per frame.
    m_builder->setNoBuffers(true);
    m_builder->begin(int32_t(m_fillObjects.count()), int32_t(m_lineObjects.count()));
    replay(ratio);
    m_built = m_builder->end();
    // The builder is shared, so the mode is switched back before the early return below can leave
    // it set for other shapes.
    m_builder->setNoBuffers(false);
    if (!m_built)
        return false;
    for (uint64_t i = 1; i < m_fillObjects.count(); ++i)
        if (GPUFillStyle* fill = m_fillObjects[i]) {
            fill->setRatio(ratio);
            // The temporary unique_ptr only serves the call's signature; on success the built
            // shape and this table both keep the raw pointer. On refusal the object is gone, so
            // this slot must be cleared or the destructor would delete it again.
            if (!m_built->setFillObject(i, std::unique_ptr<GPUFillStyle>(fill)))
                m_fillObjects[i] = nullptr; // refused, and deleted with it
        }
    for (uint64_t i = 1; i < m_lineObjects.count(); ++i)
        if (GPULineStyle* line = m_lineObjects[i]) {
            line->setRatio(ratio);
            if (!m_built->setLineObject(i, std::unique_ptr<GPULineStyle>(line)))
                m_lineObjects[i] = nullptr;
        }
    return true;
}

void GPUMorphShape::replay(float ratio)
{
    const int32_t* c = m_coords.items();
    const uint64_t coordCount = m_coords.count();
    uint64_t used = 0;
    // The recorder wrote every operand with its opcode, so the streams agree;
    // the checks keep a replay inside them all the same.
    // n coordinates: the start points (n / 2 values), then the end points.
    auto take = [&](int n, int32_t* out) {
        if (used + uint64_t(n) > coordCount)
            return false;
        // For n = 4 the half is 2, so out[0] blends values 0 and 2 (x) and out[1] blends values 1
        // and 3 (y). A curve has n = 8 and fills all four entries of p.
        const int half = n / 2;
        for (int i = 0; i < half; ++i)
            out[i] = morphCoordinate(c[used + i], c[used + half + i], ratio);
        used += uint64_t(n);
        return true;
    };
    const uint8_t* ops = m_ops.items();
    const uint64_t opCount = m_ops.count();
    for (uint64_t i = 0; i < opCount;) {
        const uint8_t op = ops[i++];
        int32_t p[4]; // x, y of each interpolated point
        uint32_t index = 0;
        if (op >= kFill0 && op <= kLine) {
            // A style command cut off before its operand ends the replay; commands already sent to
            // the builder stay.
            if (i + 1 > opCount)
                return;
            index = ops[i++];
        } else if (op >= kFill0Wide && op <= kLineWide) {
            if (i + 4 > opCount)
                return;
            index = readWideIndex(ops + i);
            i += 4;
        }
        switch (op) {
        case kMoveTo:
            if (!take(4, p))
                return;
            m_builder->moveTo(p[0], p[1]);
            break;
        case kLineTo:
            if (!take(4, p))
                return;
            m_builder->lineTo(p[0], p[1]);
            break;
        case kCurveTo:
            if (!take(8, p))
                return;
            m_builder->curveTo(p[0], p[1], p[2], p[3]);
            break;
        case kFill0:
        case kFill0Wide:
            // Morph fills always use the even-odd rule.
            m_builder->setFill0(int32_t(index), true);
            break;
        case kFill1:
        case kFill1Wide:
            m_builder->setFill1(int32_t(index), true);
            break;
        case kLine:
        case kLineWide:
            m_builder->setLineStyle(int32_t(index));
            break;
        default:
            // The operand length of an unknown opcode is not known, so the next command cannot be
            // located and the replay stops.
            return;
        }
    }
}

bool GPUMorphShape::draw(
    GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, float ratio)
{
    if (!prepare(ratio))
        return false;
    return m_built->drawDefault(renderer, state, nineSlice);
}
