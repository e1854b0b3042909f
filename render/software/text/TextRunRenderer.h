// render/software/text/TextRunRenderer.h
//
// TextRunRenderer: measures runs of characters for a classic text field
// (RichEdit) and hides whether they come from a movie's embedded font
// (advances and kerning read from the font character here) or from a device
// font (the platform subclass measures those). One renderer per field.
//
// Drawing goes into a TextRunCanvas: the owner node's edge and colour
// lists, the field's matrix (twips to raster sub-pixels) and colour
// transform, and the raster. Embedded glyphs become vector outlines there;
// device-font runs, rectangles and lines of device mode go to the platform
// subclass, whose defaults answer as a device without fonts (nothing
// measured or drawn; rectangles and lines painted straight onto the
// surface).
//
// The subclass keeps the current character format: the format operations
// (kerning enabled, letter spacing, size, the embedded font) are virtual and
// read it. begin and end nest; only the outermost begin chooses the mode.
//
// Malformed font data never reads outside the font: the operation stops,
// measures 0, and the player is told to abort the running script
// (abortExecution).
#pragma once

#include <cstdint>
#include <string>

#include "player/display/DeviceText.h"
#include "player/display/DisplayGeometry.h"
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"
#include "render/software/text/EmbeddedFont.h"

class IGPUCompositing;
class RichEdit;
class PixelSurface;
class RColor;
class ScanlineRasterizer;
class SObject;
class CorePlayer;
struct LineRunKey;
struct LineGlyphRecord;

// Where a field's or a text line's runs are drawn.
struct TextRunCanvas {
    // Edges go to node->edges, colours to node->colors (a node whose
    // suspend count is not 0 gets no new colours).
    SObject* node = nullptr;
    // Told to abort by malformed shapes; may be none.
    CorePlayer* player = nullptr;
    // Colours build their cache for it when it has a surface.
    ScanlineRasterizer* raster = nullptr;
    MATRIX fieldMatrix; // twips to raster sub-pixels
    const ColorTransform* colourTransform = nullptr; // none: identity
    int32_t rasterScale = 1;
    int32_t suspendCount = 0;
    // The player works in float matrices (content of version 8 on).
    bool floatMatrices = false;
    // The surface device-mode rectangles and lines paint onto (pixels).
    PixelSurface* surface = nullptr;
    // Glyph outlines are clipped to it (sub-pixels; empty clips them all
    // away); none leaves them whole.
    const SRECT* clip = nullptr;
    // A field drawn on the GPU draws through this compositor instead of
    // into the node's lists (none: software).
    IGPUCompositing* gpu = nullptr;
    // Where a device-font field's glyphs go as outlines in raster units,
    // not through the compositor's run textures: a mask's coverage on the
    // GPU (none: the textures).
    const DeviceTextCanvas::Paths* paths = nullptr;
};

// A run of the text layout's character records, whose first member is the
// 16-bit code: stride is the record size in 16-bit units (1 for plain
// code arrays).
struct TextRunChars {
    const uint16_t* first = nullptr;
    int32_t stride = 1;
    uint16_t at(int32_t i) const { return first[int64_t(i) * stride]; }
    TextRunChars from(int32_t i) const { return { first + int64_t(i) * stride, stride }; }
};

// True for 32, 160, 8192..8203, 8239, 8287, 12288 and 65279.
bool isSpaceChar(uint32_t code);

class TextRunRenderer {
public:
    enum Mode : uint32_t { kNone = 0, kDeviceFonts = 1, kEmbeddedFonts = 2 };
    static constexpr uint16_t kNoGlyph = 0xFFFF;
    // Without an owner the content version reads as 12.
    static constexpr int kVersionWithoutOwner = 12;

    explicit TextRunRenderer(RichEdit* owner);
    virtual ~TextRunRenderer();
    TextRunRenderer(const TextRunRenderer&) = delete;
    TextRunRenderer& operator=(const TextRunRenderer&) = delete;

    RichEdit* owner() const { return m_owner; }
    uint32_t mode() const { return m_mode; }
    uint32_t depth() const { return m_depth; }
    int contentVersion() const { return m_contentVersion; }
    // Embedded fonts: the mode in force, or before the first begin the
    // owner's choice.
    bool embeddedMode() const;

    void begin(PixelSurface* surface = nullptr);
    // True when the outermost end was reached.
    bool end();
    void reset();

    // Width of count characters in twips (layout units for device fonts).
    // next is the character after the run (kerning of the last one); with
    // lastKerning, the last character's kerning as -kerning x size / em.
    double measureRun(
        TextRunChars chars, const uint16_t* next, int32_t count, int32_t* lastKerning, double x);
    // Ascent, descent and their mean, in twips (layout units).
    void getFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle);

    // --- Drawing -----------------------------------------------------------------------
    void setCanvas(const TextRunCanvas* canvas) { m_canvas = canvas; }
    const TextRunCanvas* canvas() const { return m_canvas; }
    // count characters at pen (x, y) in twips, in colour (0xAARRGGBB);
    // next is the character after the run (kerning) or null.
    void drawRun(TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y);
    // Background, border and selection boxes: twips under the field's
    // matrix in embedded mode, pixels in device mode.
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    void drawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t borderArgb, uint32_t fillArgb,
        bool withBorder, bool withFill);
    // The solid colour for argb in the canvas's colour list (one with the
    // same channels is shared, but for apart); none while the node is
    // suspended or without a canvas.
    RColor* colourFor(uint32_t argb, const RColor* apart = nullptr);
    // A one-pixel line from (x0, y0) to (x1, y1) in colour: under the
    // field's matrix as edges in embedded mode, the device's line in
    // device mode.
    void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    // Clips the glyph outlines drawn until the outermost end to this
    // rectangle of the field (twips), within the canvas's clip.
    void setClip(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);

    // --- On the GPU (a field drawn through a compositor) ------------------------------------
    // Device mode keeps rect (pixels) as the clip its lines are cut to.
    // Embedded mode clips to rect (twips) under the field's matrix: exactly
    // where the matrix turns or skews it and the compositor cuts such clips
    // exactly, else as the scissor of its bounds in pixels. Nothing without
    // a compositor or a canvas with a player.
    void pushClip(IGPUCompositing* gpu, const SRECT& rect);
    // Undoes what the last pushClip did.
    void popClip(IGPUCompositing* gpu);
    // The device-mode clip pushClip kept (layout units), null without one.
    const SRECT* gpuClip() const { return m_hasGpuClip ? &m_gpuClip : nullptr; }
    // A line thickness wide from (x0, y0) to (x1, y1) in colour, through
    // the canvas's colour transform as in software. Device mode: pixels,
    // the kept clip as scissor once per begin/end bracket, and an axis
    // line moved half a pixel across so it covers whole pixels. Embedded
    // mode: twips under the field's matrix.
    void drawLine(
        IGPUCompositing* gpu, float thickness, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    // Embedded mode: the background filled under the field's matrix, then
    // the border as four lines one device pixel wide along its edges (top,
    // right, bottom, left), through the canvas's colour transform; the
    // horizontal lines reach over the corners as a joined outline does.
    // Device mode: pixels under a raster-scale matrix, the fill over the
    // rectangle and the border four 1.0-wide lines along its edges (top,
    // right, bottom, left) moved half a pixel right and down, the
    // horizontal ones over the corners.
    void drawRect(IGPUCompositing* gpu, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t borderArgb,
        uint32_t fillArgb, bool withBorder, bool withFill);
    // How many glyphs, fills and lines this renderer has given a
    // compositor so far: a clip whose field gave none has no shape.
    uint64_t gpuDraws() const { return m_gpuDraws; }
    // One device pixel in twips across a line of the field along x (horizontal:
    // true) or y, under the canvas's matrix; 0 without a canvas or scale.
    float pixelInTwips(bool horizontal) const;
    // The twips (x, y) of the field the canvas's matrix moves half a
    // device pixel right and down; 0 without a canvas or an invertible
    // matrix.
    void halfPixelInTwips(float shift[2]) const;

    // --- The device glyph cache: device-font runs drawn on the GPU ---------------------------
    // The cache drawer's runs go through on renderer, made on first use
    // (one of another renderer goes first, its textures with it).
    GlyphTextureCache* deviceGlyphCacheFor(GlyphTextureCache::Drawer& drawer, GPURenderer2D& renderer);
    GlyphTextureCache* deviceGlyphCache() const { return m_deviceGlyphCache; }
    // The cache went with its renderer: the member is cleared.
    void forgetDeviceGlyphCache() { m_deviceGlyphCache = nullptr; }
    // The device font changed: the cache forgets its current font.
    void resetDeviceGlyphCacheFont();
    // The cache goes. A subclass that made one with itself as the drawer
    // frees it in its own destructor: the cache tells its drawer as it goes.
    void freeDeviceGlyphCache();

    // Device-font glyphs of a text line (positions in the layout's 1/2048
    // pixel, y up, from the line's origin, whose twips matrix maps to raster
    // units; the canvas's rasterScale of them a pixel) onto target, clipped
    // to clip in pixels. A device without fonts draws nothing.
    virtual void deviceDrawGlyphRun(PixelSurface* target, const MATRIX& matrix, const SRECT& clip,
        const LineRunKey& key, int32_t rotation, const LineGlyphRecord* records, int32_t count)
    {
    }

    // --- Text of a run -------------------------------------------------------------------
    // Before version 6 the bytes of a multi-byte string (a code of 256 or
    // more gives its high byte, then its low byte); from 6 on UTF-8. A
    // count of 2^30 or more is the implementation-limit error.
    std::string runToString(TextRunChars chars, int32_t count) const;
    // The codes, zero-terminated.
    std::u16string runToUTF16(TextRunChars chars, int32_t count) const;
    // True when every code is 127 or below (true for none).
    bool isAsciiRun(TextRunChars chars, int32_t count) const;

    // a / b with 0 for b = 0 and -a for b = -1 (no overflow trap).
    virtual int32_t quotient(int32_t a, int32_t b) const;
    // Records the version of the content being measured; the subclass
    // recomputes the current format's metrics.
    virtual void setContentVersion(int version) { m_contentVersion = version; }

    // The current format's embedded font, or none; codeTableOffset receives
    // where its code table starts.
    virtual const EmbeddedFont* findEmbeddedFont(int64_t* codeTableOffset) = 0;
    // Glyph of code in font, kNoGlyph when missing (every code of a tag-91
    // font, and any code of a code table that lies outside the data).
    uint16_t glyphIndexOf(const EmbeddedFont* font, int64_t codeTableOffset, uint16_t code) const;
    // Where font's code table starts, read after its offset table; false
    // (with offset 0 and the player told to abort) when it lies outside
    // the data or the font is not a layout font of tag 48 or 75.
    bool codeTableOffsetOf(const EmbeddedFont* font, int64_t* offset);

protected:
    // The current format's view, for the embedded-font arithmetic.
    virtual bool kerningEnabled() const = 0;
    virtual int32_t letterSpacing() const = 0; // twips
    virtual int32_t fontSizeTwips() const = 0; // may be negative (stored so)
    virtual bool ownerEmbedsFonts() const = 0;
    // The player is told to stop the running script.
    virtual void abortExecution() { }

    // Device-font operations of the platform subclass.
    virtual void deviceBegin() { }
    virtual void deviceEnd() { }
    virtual double deviceMeasureRun(TextRunChars chars, const uint16_t* next, int32_t count, double x) = 0;
    virtual void deviceFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle) = 0;
    virtual void deviceDrawRun(
        TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y)
    {
    }
    // Pixels of the canvas's surface, written as they are (no blending).
    virtual void deviceFillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    virtual void deviceDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);

private:
    // What measuring and drawing an embedded run read of the font and the
    // version: where the advances start, |size|, the em, and the options.
    struct EmbeddedRunOptions {
        int64_t advances;
        int64_t size;
        int64_t em;
        bool snap;
        bool kern;
        int64_t spacing;
    };
    EmbeddedRunOptions embeddedRunOptions(const EmbeddedFont* font, int64_t codeTable) const;
    // The kerning of character i with the one after it (next after the last).
    int64_t kerningAfter(const EmbeddedFont* font, const EmbeddedRunOptions& run, TextRunChars chars,
        const uint16_t* next, int32_t i, int32_t count) const;
    double measureEmbeddedRun(TextRunChars chars, const uint16_t* next, int32_t count, int32_t* lastKerning);
    void embeddedFontMetrics(int32_t* ascent, int32_t* descent, int32_t* middle);
    void drawEmbeddedRun(
        TextRunChars chars, const uint16_t* next, int32_t count, uint32_t argb, double x, double y);
    // The rectangle glyph outlines are clipped to (sub-pixels), false when
    // they are drawn whole.
    bool outlineClip(SRECT* clip) const;
    // The device-mode scissor goes with its bracket.
    void releaseScissor();

    RichEdit* m_owner;
    PixelSurface* m_surface = nullptr;
    const TextRunCanvas* m_canvas = nullptr;
    bool m_hasFieldClip = false;
    SRECT m_fieldClip {};
    uint32_t m_mode = kNone;
    uint32_t m_depth = 0;
    // What pushClip did, for popClip.
    bool m_clipPushed = false;
    bool m_scissorPushed = false;
    // The device-mode clip, and the compositor it was given to as scissor
    // in this begin/end bracket (popped at the outermost end).
    SRECT m_gpuClip {};
    bool m_hasGpuClip = false;
    IGPUCompositing* m_scissorSet = nullptr;
    uint64_t m_gpuDraws = 0;
    GlyphTextureCache* m_deviceGlyphCache = nullptr;
    int m_contentVersion;
};
