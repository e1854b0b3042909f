// tools/movie/Shapes.h
//
// Fill and line styles and shape records, for DefineShape 1 to 4, glyph
// outlines and the two halves of morph shapes. A shape is its style arrays
// and a list of records; the end-of-shape record is always written last and
// is not in the list.
#pragma once

#include "tools/movie/Records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qmvwriter {

struct GradientStop {
    uint8_t ratio = 0;
    Rgba color {};
};

enum class FillKind : uint8_t { Solid, Linear, Radial, Focal, Bitmap };

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color {}; // Solid
    // Linear, Radial, Focal: the gradient square (-16384..16384 twips) to
    // shape space; Bitmap: pixels to shape space.
    Matrix matrix {};
    uint8_t spread = 0; // 0 pad, 1 reflect, 2 repeat
    uint8_t interpolation = 0; // 0 normal RGB, 1 linear RGB
    std::vector<GradientStop> stops {}; // at most 15
    int32_t focalPoint = 0; // Focal: signed 8.8
    uint16_t bitmapId = 0;
    bool clipped = false; // Bitmap: clipped, else repeating
    bool smoothed = true;
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

struct LineStyle {
    uint32_t width = 0; // twips
    Rgba color {};
    // Line style 2 only (DefineShape4, DefineMorphShape2).
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    bool noHorizontalScale = false;
    bool noVerticalScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    uint32_t miterLimit = 3 * 256; // 8.8, written only for miter joins
    std::optional<FillStyle> fill {}; // the stroke painted with a fill style
};

struct StyleArrays {
    std::vector<FillStyle> fills {};
    std::vector<LineStyle> lines {};
};

enum class RecordKind : uint8_t { StyleChange, Straight, Curve };

struct ShapeRecord {
    RecordKind kind = RecordKind::StyleChange;
    // StyleChange: each change present only when set; indexes are 1-based
    // into the style arrays in force (the new ones when newStyles is set),
    // 0 for none.
    std::optional<int32_t> moveX {}, moveY {}; // absolute twips, both or neither
    std::optional<uint32_t> fill0 {}, fill1 {}, line {};
    std::shared_ptr<const StyleArrays> newStyles {};
    // Straight: (dx, dy), written as a horizontal, vertical or general line.
    // Curve: control (dx, dy), then anchor (anchorDx, anchorDy), each
    // relative to the point before it.
    int32_t dx = 0, dy = 0;
    int32_t anchorDx = 0, anchorDy = 0;

    static ShapeRecord moveTo(int32_t x, int32_t y);
    static ShapeRecord lineBy(int32_t dx, int32_t dy);
    static ShapeRecord curveBy(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady);
};

struct Shape {
    StyleArrays styles {};
    std::vector<ShapeRecord> records {};
};

// What a tag's shapes may hold (Part of the tag, not of the shape).
struct ShapeForm {
    bool rgba = false; // colours carry alpha
    bool lineStyle2 = false;
};

// Straight and curved edges take a 4-bit count of n - 2: a delta must fit in
// 17 signed bits.
inline constexpr int32_t kMaxEdgeDelta = 65535;

void writeFillStyle(BitWriter& out, const FillStyle& fill, ShapeForm form);
void writeLineStyle(BitWriter& out, const LineStyle& line, ShapeForm form);
void writeStyleArrays(BitWriter& out, const StyleArrays& styles, ShapeForm form);
// The two 4-bit index widths, the records and the end record, then a byte
// boundary; the index widths are the fewest that hold the largest index of
// each array. Every index is checked against its arrays.
void writeShapeRecords(BitWriter& out, const Shape& shape, ShapeForm form);
// The style arrays, then the records (DefineShape's body after its bounds).
void writeShapeWithStyle(BitWriter& out, const Shape& shape, ShapeForm form);

// A morph shape: the same styles at the start and at the end.
struct MorphFillStyle {
    FillStyle start {}, end {}; // the same kind, spread, stop count and bitmap
};

struct MorphLineStyle {
    LineStyle start, end; // widths and colours (or fills) of each; the
                          // start gives the style-2 flags
};

struct MorphShape {
    std::vector<MorphFillStyle> fills {};
    std::vector<MorphLineStyle> lines {};
    std::vector<ShapeRecord> startRecords {}; // no new styles in a morph
    std::vector<ShapeRecord> endRecords {};
};

void writeMorphFillStyle(BitWriter& out, const MorphFillStyle& fill);
void writeMorphLineStyle(BitWriter& out, const MorphLineStyle& line, bool lineStyle2);

} // namespace qmvwriter

namespace qmvwriter {

// A morph body after its bounds (and DefineMorphShape2's flags): the 32-bit
// offset to the end edges, the morph style arrays, the start shape, then the
// end shape. Both shapes must have the same number of edges.
void writeMorphBody(BitWriter& out, const MorphShape& morph, bool lineStyle2);

} // namespace qmvwriter
