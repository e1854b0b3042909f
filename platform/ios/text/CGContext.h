// platform/ios/text/CGContext.h
//
// CGContext: the host's drawing context for device text, over the pixel
// memory a CGBitmapContext describes (a CGPixelSurface's). Coordinates are
// the platform's: the origin at the bottom left, y growing upwards, one
// unit a pixel. Glyphs are the font engine's outlines filled by its
// coverage rasteriser (the glyph scaler) and blended over the pixels;
// rectangles and line segments are filled the same way.
//
// Only what device text uses exists: the graphics-state stack (CTM, text
// matrix, fill and stroke colours, font and size, character spacing, one
// clip rectangle), glyphs shown with advances or at positions, filled
// rectangles and stroked segments. Pixels are 32-bit premultiplied
// 0xAARRGGBB words (the 16-bit layout draws nothing).
//
// Invariants:
//  1. Nothing is ever written outside the bitmap or the clip rectangle.
//  2. restoreGState without a matching save does nothing.
#pragma once

#include "platform/ios/CGGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGBitmapContext;

namespace fontengine {
struct FontInstance;
struct GlyphScaler;
} // namespace fontengine

class CGContext {
public:
    // Null for memory the context cannot draw into (no bitmap, or the
    // 16-bit layout).
    static std::unique_ptr<CGContext> create(const CGBitmapContext* bitmap);
    // Over plain memory: width x height 32-bit words, rows stride bytes apart.
    CGContext(uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    void saveGState();
    void restoreGState();
    void translateCTM(double x, double y);
    void concatCTM(const CGAffineTransform& transform);
    const CGAffineTransform& ctm() const { return m_state.ctm; }
    void setTextMatrix(const CGAffineTransform& transform) { m_state.textMatrix = transform; }
    void setTextPosition(double x, double y)
    {
        m_state.textMatrix.tx = x;
        m_state.textMatrix.ty = y;
    }
    void setTextDrawingMode(int32_t mode) { m_state.textMode = mode; }
    void setCharacterSpacing(double spacing) { m_state.characterSpacing = spacing; }
    void setFont(fontengine::FontInstance* font) { m_state.font = font; }
    void setFontSize(double size) { m_state.fontSize = size; }
    void setRGBFillColor(double r, double g, double b, double a);
    void setRGBStrokeColor(double r, double g, double b, double a);
    // Intersects the clip with the rectangle (user space, its device box).
    void clipToRect(double x, double y, double width, double height);
    void flush() { }

    // Glyphs from the text position, each advance moving it (text space).
    void showGlyphsWithAdvances(const uint16_t* glyphs, const CGSize* advances, int32_t count);
    // Glyphs at their own positions (text space).
    void showGlyphsAtPositions(const uint16_t* glyphs, const CGPoint* positions, int32_t count);
    void fillRect(double x, double y, double width, double height);
    // Pairs of points, each pair one segment one pixel wide.
    void strokeLineSegments(const CGPoint* points, int32_t count);

    // The pixel at (x, y) counted from the top row (tests).
    uint32_t pixelAt(int32_t x, int32_t y) const;

private:
    struct State {
        CGAffineTransform ctm;
        CGAffineTransform textMatrix;
        int32_t textMode = 0;
        double characterSpacing = 0;
        fontengine::FontInstance* font = nullptr;
        double fontSize = 0;
        uint32_t fill = 0xFF000000; // premultiplied
        uint32_t stroke = 0xFF000000;
        // Device pixels, rows from the top: [left, right) x [top, bottom).
        int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    };

    // The glyph with its origin at the text-space point (x, y).
    void drawGlyph(uint16_t glyph, double x, double y);
    // Coverage 0..255 of colour over the pixel at column x, row y (top down).
    void blend(int32_t x, int32_t y, uint32_t colour, uint32_t coverage);
    void fillDeviceBox(double x0, double y0, double x1, double y1, uint32_t colour);
    fontengine::GlyphScaler* scalerFor(fontengine::FontInstance* font);

    uint8_t* m_pixels;
    int32_t m_width;
    int32_t m_height;
    int32_t m_stride;
    State m_state;
    std::vector<State> m_saved;
    fontengine::FontInstance* m_scalerFont = nullptr;
    fontengine::GlyphScaler* m_scaler = nullptr;
    struct Bitmap;
    std::unique_ptr<Bitmap> m_bitmap;
};
