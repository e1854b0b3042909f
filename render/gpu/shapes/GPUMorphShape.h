// render/gpu/shapes/GPUMorphShape.h
//
// GPUMorphShape: a morph character's path as recorded once from its start
// and end records, replayed at a ratio into the renderer's shape builder
// whenever it is drawn at a ratio other than the last.
//
// The command stream holds one opcode byte per command, then its byte
// operands; the coordinates of moves, lines and curves go to the
// coordinate stream, pairs (start, end) per axis:
//   0 moveTo  (sx, sy, ex, ey)          1 lineTo (same)
//   2 curveTo (start control, start anchor, end control, end anchor)
//   3 / 4 / 5  fill 0 / fill 1 / line style, 1-byte index
//   6 / 7 / 8  the same, 4-byte little-endian index
//
// Invariants:
//  1. The style tables are owned here; built borrows them, and they are
//     taken back before built is deleted, so no object is deleted twice.
//  2. built, when present, is the replay at exactly builtRatio.
#pragma once

#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GeometryArray.h"

#include <cstdint>
#include <memory>

class GPUShapeBuilder;

class GPUMorphShape {
public:
    enum Op : uint8_t {
        kMoveTo = 0,
        kLineTo = 1,
        kCurveTo = 2,
        kFill0 = 3,
        kFill1 = 4,
        kLine = 5,
        kFill0Wide = 6,
        kFill1Wide = 7,
        kLineWide = 8,
    };

    // Tables of fillSlots and lineSlots null entries (one more than the
    // style counts: slot 0 stays empty).
    GPUMorphShape(GPUShapeBuilder* builder, uint64_t fillSlots, uint64_t lineSlots);
    virtual ~GPUMorphShape();
    GPUMorphShape(const GPUMorphShape&) = delete;
    GPUMorphShape& operator=(const GPUMorphShape&) = delete;

    // Builds at ratio (when it differs from the last) and draws the built
    // shape; false when no shape came of the replay or it drew nothing.
    virtual bool draw(
        GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, float ratio);
    virtual uint64_t getFillSlotCount() const { return m_fillObjects.count(); }
    virtual uint64_t getLineSlotCount() const { return m_lineObjects.count(); }
    // Plain stores into the prepared tables (a replaced object is deleted);
    // an index past the table is refused and the object deleted.
    virtual bool setFillObject(uint64_t index, std::unique_ptr<GPUFillStyle> object);
    virtual bool setLineObject(uint64_t index, std::unique_ptr<GPULineStyle> object);
    virtual uint64_t memorySize() const;

    // The built shape at ratio, replayed when the ratio changed.
    bool prepare(float ratio);
    GPUShape* built() const { return m_built.get(); }
    float builtRatio() const { return m_builtRatio; }

    // --- Recording (GPUMorphRecorder) ---------------------------------------------
    // A failed append drops the command.
    void appendPath(Op op, const int32_t* coords, int count);
    void appendStyle(Op narrow, uint32_t index);

    const GeometryArray<int32_t>& coords() const { return m_coords; }
    const GeometryArray<uint8_t>& ops() const { return m_ops; }
    GPUMorphShape* nextInGroup() const { return m_nextInGroup; }
    void setNextInGroup(GPUMorphShape* next) { m_nextInGroup = next; }

private:
    void releaseBuilt();
    void replay(float ratio);

    GPUMorphShape* m_nextInGroup = nullptr; // not owned: the group owns its parts
    GeometryArray<int32_t> m_coords;
    GeometryArray<uint8_t> m_ops;
    std::unique_ptr<GPUShape> m_built;
    GPUShapeBuilder* m_builder; // the renderer's, not owned
    PointerTable<GPUFillStyle> m_fillObjects; // owned
    PointerTable<GPULineStyle> m_lineObjects; // owned
    float m_builtRatio = 0;
};

// One coordinate at ratio r between start s and end e: s + (int)(r x
// (float)(e - s)), the product in single precision truncated toward zero
// (and saturated, so that no ratio or distance is undefined).
int32_t morphCoordinate(int32_t s, int32_t e, float r);
