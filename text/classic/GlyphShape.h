// text/classic/GlyphShape.h
//
// GlyphShape: one glyph's outline in a 1024-unit em, y growing downwards,
// as the glyph renderer reads it; and GlyphShapeBuilder, which makes it
// either from the font engine (kind-91 fonts) or from the shape records
// embedded in fonts of the first three definition forms.
//
// A shape lives only while one glyph is processed; what survives is the
// DistanceOutline made from it.
#pragma once

#include <cstdint>

class CorePlayer;
struct GlyphFont;

struct ShapeSegment {
    enum Type : int32_t { kMove = 0, kLine = 1, kQuadratic = 2 };
    int32_t type;
    float x, y; // end point
    float cx, cy; // control point, quadratics only
};
static_assert(sizeof(ShapeSegment) == 20);

struct GlyphShape {
    int32_t kind = 0; // 0 filled outline, the only kind built
    float strokeWidth = 0;
    float bounds[4] = { 0, 0, 0, 0 }; // left, top, right, bottom
    float unitsPerEm = 1024.0f;
    int32_t glyphCode = 0;
    int32_t contourCount = 0;
    int32_t segmentCount = 0;
    ShapeSegment* segments = nullptr;
    uint16_t hintValues[4] = { 0, 0, 0, 0 };
    int32_t hintFlags = 0;
};

class GlyphShapeBuilder {
public:
    GlyphShapeBuilder(GlyphFont* font, uint16_t glyphCode)
        : m_font(font)
        , m_glyphCode(glyphCode)
    {
    }
    ~GlyphShapeBuilder() { release(); }
    GlyphShapeBuilder(const GlyphShapeBuilder&) = delete;
    GlyphShapeBuilder& operator=(const GlyphShapeBuilder&) = delete;

    // Kind 91: the font engine's outline of the glyph index at hintSize
    // pixels per em, scaled back to 1024 units.
    bool fromFontEngine(double hintSize);
    // Forms one to three: the glyph code's shape records. Malformed data
    // (offsets outside the data, records past its end) sets the player's
    // abort flag; a code missing from the code table fails silently.
    bool fromShapeRecords(CorePlayer* contentPlayer);
    // Frees the shape and its segments.
    void release();

    GlyphShape* shape() const { return m_shape; }

private:
    GlyphShape* begin(int32_t segmentCapacity);

    GlyphFont* m_font;
    uint16_t m_glyphCode;
    GlyphShape* m_shape = nullptr;
};
