// platform/ios/text/CTDeviceTextContext.h
//
// CTDeviceTextContext: the platform's text drawing context for classic
// text fields and text-block lines (the EDevice subclass the factory makes
// for every field). It keeps a copy of the current character format, the
// point size and UIFont chosen for it (CTEFont) and the font engine's
// instance of that font (the text layout context's device-font provider),
// and measures, and draws, runs of characters with the engine's glyphs and
// advances, taking glyphs the font lacks from the fallback fonts of the
// user's preferred language.
//
// Units: the field's layout units (its textToDevice), which for a field on
// the stage are device pixels. Point sizes are the format's pixel height
// scaled the same way, so widths and metrics come out in layout units.
//
// Drawing has two modes. Between beginDrawing and endDrawing with a
// CGContext (CoreGraphics mode) runs, rectangles and lines go into that
// context's pixels. Otherwise, drawing a field into its node's canvas,
// glyph outlines, rectangles and lines become the node's edges under the
// field's matrix, which the display list's rasteriser fills.
//
// Under the GPU renderer device text goes through the renderer's
// device-text texture cache, whose Drawer the context is: a run is drawn
// once into a surface (in CoreGraphics mode over its pixels) and kept as a
// texture. The cache is the run renderer's device glyph cache: made on
// first GPU use, its font key cleared whenever the font changes.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EDevice.h"

#include <cstdint>
#include <memory>
#include <string>

class CGContext;
class PixelSurface;
class UIFont;

namespace fontengine {
struct FontInstance;
}

class CTDeviceTextContext final : public EDevice, public GlyphTextureCache::Drawer {
public:
    explicit CTDeviceTextContext(RichEdit* owner);
    ~CTDeviceTextContext() override;

    // The device-text texture cache of this context on renderer, made on
    // first use.
    GlyphTextureCache* glyphTextureCache(GPURenderer2D& renderer);

    // --- GlyphTextureCache::Drawer --------------------------------------------------
    int32_t measureRun(const uint16_t* chars, int32_t count, int32_t movieVersion) override;
    void getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) override;
    void renderRun(PixelSurface& surface, const uint16_t* chars, int32_t count, uint32_t colour,
        int32_t movieVersion, int32_t x, int32_t y) override;
    ColorTransform& colorTransform() override { return m_colourTransform; }
    const GlyphFontSettings* fontSettings() override;
    int32_t contentScale() override { return m_contentScale; }
    void glyphTextureCacheGone(GlyphTextureCache* cache) override;

    // Runs, rectangles and lines of a field drawn through a compositor go
    // to the GPU: runs through the renderer's device-text texture cache.
    bool drawsDeviceTextOnGpu() const override { return true; }
    // A field begun with a surface draws in CoreGraphics mode over the
    // surface's pixels (locked by the caller) until the outermost end, its
    // clip and the text clips set on it cutting what is drawn.
    bool drawsIntoSurfaces() const override { return true; }
    void beginDraw(SurfaceClip* target) override;
    void endDraw() override;
    void setClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) override;

    // Chooses font and size for format (nothing when it equals the current).
    void setFormat(const ECharFormat& format, int version);
    // Width of count characters in layout units (the line height, ascender
    // plus |descender|, into lineHeight when given).
    int32_t measureText(TextRunChars chars, int32_t count, int version, int32_t* lineHeight = nullptr);
    // Ascent, descent and point size of the font, truncated.
    void fontMetrics(int32_t* ascent, int32_t* descent, int32_t* pointSize);

    // CoreGraphics mode: drawing goes to context (y up, origin bottom left)
    // whose surface origin is (originX, originY) in layout units.
    void beginDrawing(CGContext* context, int32_t originX = 0, int32_t originY = 0);
    void endDrawing();
    CGContext* cgContext() const { return m_context; }
    // The device's own runs of characters; the field engine's form stays
    // visible beside it.
    using EDevice::drawText;
    void drawText(TextRunChars chars, uint32_t argb, int32_t count, int version, double x, double y);
    void fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb);
    void drawLineSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t argb);
    void clipTo(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // A text-block line's glyph run: positions in 1/2048 pixel, the run's
    // engine font, size (1/2048 pixel) and colour, turned by the sum of the
    // line's and the run's rotation codes; matrix maps the line (twips) to
    // the surface, pixelScale being its pixels per unit.
    struct GlyphRun {
        fontengine::FontInstance* font = nullptr;
        int32_t size = 0;
        uint32_t argb = 0xFF000000;
        int32_t rotation = 0;
    };
    struct RunGlyph {
        int32_t x = 0, y = 0;
        uint16_t glyph = 0;
    };
    void drawGlyphRun(const GlyphRun& run, const RunGlyph* glyphs, int32_t count, int32_t lineRotation,
        const MATRIX& matrix, double pixelScale);
    // A text line's device glyph run drawn straight into target's pixels
    // (32-bit surfaces only; a 16-bit one draws nothing), cut to clip
    // (pixels): the run's font, size and colour from key, the glyphs
    // turned by rotation plus the key's own turn; matrix maps the line's
    // twips to the canvas's raster units (its rasterScale per pixel), and
    // the canvas's colour transform applies.
    void deviceDrawGlyphRun(PixelSurface* target, const MATRIX& matrix, const SRECT& clip,
        const LineRunKey& key, int32_t rotation, const LineGlyphRecord* records, int32_t count) override;

    double pointSize() const { return m_pointSize; }
    UIFont* selectedFont() const { return m_font; }
    fontengine::FontInstance* engineFont() const { return m_engineFont; }

    // The user's preferred language as the fallbacks know it ("zh-Hans"
    // read as "zh-CN", "zh-Hant" as "zh-TW"), read once per process.
    static const std::string& preferredLanguage();
    // Tests choose it before the first use.
    static void setPreferredLanguage(const std::string& language);

protected:
    void formatSelected() override;
    double deviceMeasureRun(TextRunChars chars, const uint16_t* next, int32_t count, double x) override;
    void deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) override;
    void deviceDrawRun(
        TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y) override;
    void deviceFillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) override;
    void deviceDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) override;

private:
    // Where a run is drawn: its pen start (layout units) and colour.
    struct DrawAt {
        double x, y;
        uint32_t argb;
    };
    // Steps shared by measuring and drawing: each glyph with its font and
    // advance, each run of one font drawn when at is given. Answers the
    // width.
    double layRun(TextRunChars chars, int32_t count, int version, const DrawAt* at);
    fontengine::FontInstance* fallbackFor(uint32_t code, uint32_t* glyph);
    // Edges of glyph at layout point (x, y) into the canvas's node.
    void outlineGlyph(fontengine::FontInstance* font, uint32_t glyph, double x, double y, uint32_t argb);
    // Raster sub-pixels of a layout point (the canvas's node).
    SPOINT rasterPoint(double x, double y) const;
    // The same point in whole pixels of the compositor's target.
    SPOINT targetPixel(double x, double y) const;
    // A run at pen (x, y) through the texture cache of the compositor's
    // renderer, rendered in the context's run surface.
    void drawRunOnGpu(TextRunChars chars, int32_t count, uint32_t argb, int version, double x, double y);
    // A rectangle of layout units filled through the compositor.
    void fillRectOnGpu(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    // Surface pixels of a layout point (CoreGraphics mode).
    double surfaceX(double x) const;
    double surfaceY(double y) const;

    ECharFormat m_format;
    bool m_hasFormat = false;
    double m_pointSize = 0;
    UIFont* m_font = nullptr; // retained
    fontengine::FontInstance* m_engineFont = nullptr;
    CGContext* m_context = nullptr;
    // The context over a surface a field's draw was begun with.
    std::unique_ptr<CGContext> m_surfaceContext;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    // The texture cache's view of this context: the transform it sets
    // aside while rendering, and the current font.
    ColorTransform m_colourTransform;
    GlyphFontSettings m_fontSettings;
    // Where the cache renders runs (grown to the largest field drawn; its
    // size is the cache's texel budget), and the raster scale of the GPU
    // draw in progress.
    std::unique_ptr<PixelSurface> m_runSurface;
    int32_t m_contentScale = 1;
};

struct CGPoint;
// A glyph position (pixels) as the glyph-run turn code K leaves it:
// (x, y), (y, -x), (-x, -y) or (-y, x) for K = 0 .. 3.
CGPoint turnedGlyphPosition(double x, double y, int32_t turn);

// Registers CTDeviceTextContext and CTEFont as the factories every field
// and character format then uses, and releaseDeviceFonts as the players'
// globals' teardown of device fonts.
void installPlatformTextRenderer();
// The device-font cache and the text layout context go (the last player's
// teardown).
void releaseDeviceFonts();
