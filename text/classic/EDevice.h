// text/classic/EDevice.h
//
// EDevice: the measuring device of one classic text field, the text-run
// renderer that keeps the field's currently selected character format.
// Embedded-font runs are measured by the renderer from the font character
// the lookup finds for the format; device-font runs by the platform's text
// renderer, a subclass made through the factory it registers. Without one
// the device measures device-font text as empty.
//
// Formats are selected only when they change within a line (the caller
// compares indices); forgetFormat makes the next selection take effect
// even for the same format.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/text/TextRunRenderer.h"
#include "text/classic/EChar.h"

#include <memory>

struct ECharFormat;
struct GlyphFont;
class GlyphRunFill;
class SSaffronRenderer;

// A surface to draw into and the rectangle drawing is clipped to. The
// field's layout point (originX, originY) lands on the surface's top left
// pixel; clip is in layout units, empty for none. A platform's clip bracket
// (its newSurfaceClip) derives from it and restores the surface's drawing
// state when it goes.
struct SurfaceClip {
    virtual ~SurfaceClip() = default;
    PixelSurface* surface = nullptr;
    SRECT clip {};
    int32_t originX = 0;
    int32_t originY = 0;
};

// Brackets measuring: begin on construction, end on destruction.
class MeasuringScope {
public:
    explicit MeasuringScope(TextRunRenderer* device)
        : m_device(device)
    {
        if (m_device)
            m_device->begin();
    }
    ~MeasuringScope()
    {
        if (m_device)
            m_device->end();
    }
    MeasuringScope(const MeasuringScope&) = delete;
    MeasuringScope& operator=(const MeasuringScope&) = delete;

private:
    TextRunRenderer* m_device;
};

class EDevice : public TextRunRenderer {
public:
    using Factory = EDevice* (*)(RichEdit* owner);
    static void setFactory(Factory factory);
    static Factory factory();
    static EDevice* create(RichEdit* owner);

    // The embedded font a format names, among the fonts of the owner's
    // movie (null when none).
    using EmbeddedFontLookup = const EmbeddedFont* (*)(RichEdit* owner, const ECharFormat& format);
    static void setEmbeddedFontLookup(EmbeddedFontLookup lookup);

    explicit EDevice(RichEdit* owner);
    ~EDevice() override;

    void selectFormat(const ECharFormat* format, int version);
    void forgetFormat();
    const ECharFormat* selectedFormat() const { return m_format; }

    // Width of count characters of a line in layout units; next is the
    // character after them (kerning) or null.
    double measureText(const EChar* chars, const EChar* next, int32_t count, double x);

    const EmbeddedFont* findEmbeddedFont(int64_t* codeTableOffset) override;
    // The glyph of code in the selected format's embedded font, kNoGlyph
    // without one.
    uint16_t glyphIndex(uint16_t code);

    // The glyph renderer's view of the font a format names (null when
    // none); the advanced renderer draws with it.
    using GlyphFontLookup = GlyphFont* (*)(RichEdit* owner, const ECharFormat& format);
    static void setGlyphFontLookup(GlyphFontLookup lookup);

    // --- Drawing a field, in call order -------------------------------------------------
    // Nested; the outermost begin picks the mode (embedded fonts when the
    // field embeds them, else device fonts) and the outermost end restores
    // the platform's drawing state.
    virtual void beginDraw(SurfaceClip* target);
    virtual void endDraw();
    // Forgets what the previous run measured or drew with.
    virtual void resetRunCache() { }
    // Embedded fonts: glyph outlines are clipped to the rectangle of the
    // field (twips) until the outermost end.
    virtual void setClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
    {
        TextRunRenderer::setClip(xmin, ymin, xmax, ymax);
    }
    // The background first, then the border as four lines along the edges.
    // Drawn into the renderer's canvas (nothing without one), or through
    // its compositor on the GPU (in device mode too: the run renderer's
    // pixel rectangle, not the device's).
    virtual void drawBorderAndBackground(
        const SRECT& rect, uint32_t borderColor, uint32_t backgroundColor, bool hasBorder, bool hasBackground)
    {
        if (IGPUCompositing* face = gpu()) {
            drawRect(face, rect.xmin, rect.ymin, rect.xmax, rect.ymax, borderColor, backgroundColor,
                hasBorder, hasBackground);
            return;
        }
        drawRect(rect.xmin, rect.ymin, rect.xmax, rect.ymax, borderColor, backgroundColor, hasBorder,
            hasBackground);
    }
    // count characters of the selected format at x on the baseline y, in
    // colour (0xAARRGGBB); next is the character after them (kerning) or
    // null. With renderer, embedded glyphs are queued on it; without, the
    // run is drawn into the renderer's canvas as outlines.
    virtual void drawText(const EChar* chars, const EChar* next, int32_t count, uint32_t colour,
        SSaffronRenderer* renderer, double x, double y);
    // Underlines: into the renderer's canvas in embedded mode, one device
    // pixel wide through its compositor on the GPU.
    virtual void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour)
    {
        // Device mode's lines are the device's, on the GPU as in software.
        if (IGPUCompositing* face = gpu(); face && embeddedMode()) {
            drawGpuLine(face, x0, y0, x1, y1, colour);
            return;
        }
        TextRunRenderer::drawLine(x0, y0, x1, y1, colour);
    }

    // --- A field drawn on the GPU -------------------------------------------------------
    // The canvas's compositor, none in software.
    IGPUCompositing* gpu() const { return canvas() ? canvas()->gpu : nullptr; }
    // True when the device draws its device-font runs, rectangles and lines
    // through the compositor itself; otherwise a device-font field reaches
    // the GPU as a texture of its software drawing.
    virtual bool drawsDeviceTextOnGpu() const { return false; }
    // True when the device draws device-font runs, rectangles and lines
    // into the locked surface of a SurfaceClip it is begun with: a
    // device-font field then paints through a surface of its own in
    // software. Otherwise it draws into the canvas's node as edges.
    virtual bool drawsIntoSurfaces() const { return false; }
    // The field's text batch: renderer files its glyphs into it, not into
    // the node's colours, from its next glyph node on. Begun before that
    // node, finished once per draw.
    void beginGpuTextBatch(SSaffronRenderer& renderer);
    // The batch's glyphs drawn through the compositor's renderer (its glyph
    // atlas) and forgotten; renderer draws into the node's colours again.
    // True when some glyph was drawn.
    bool finishGpuTextBatch(SSaffronRenderer& renderer);

protected:
    bool kerningEnabled() const override;
    int32_t letterSpacing() const override;
    int32_t fontSizeTwips() const override;
    bool ownerEmbedsFonts() const override;
    void abortExecution() override;
    double deviceMeasureRun(TextRunChars, const uint16_t*, int32_t, double) override { return 0; }
    void deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) override
    {
        *ascent = *descent = *middle = 0;
    }
    // A new format was selected: the platform opens its font.
    virtual void formatSelected() { }

private:
    // A line over the pixels the raster's one-pixel line covers: those
    // right of and below it.
    void drawGpuLine(IGPUCompositing* face, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

    const ECharFormat* m_format = nullptr;
    bool m_embeddedLooked = false;
    const EmbeddedFont* m_embedded = nullptr;
    int64_t m_codeTableOffset = 0;
    std::unique_ptr<GlyphRunFill> m_gpuBatch;
};
