// render/software/text/TextLineNode.h
//
// TextLineNode: what shows a text-block line on the display list. The
// line's glyphs come from the text-block engine's laid-out line, walked
// glyph by glyph by the font engine (TextLineSource); glyphs of device
// fonts go to the node's TextRunRenderer (its device glyph-run slot),
// straight onto the target surface or into a surface of the node's own
// that is then drawn as a bitmap; glyphs of embedded fonts are drawn as
// outlines, glyph bitmaps or advanced anti-aliased runs by the glyph
// machinery (TextLineGlyphs).
//
// The walk buffer holds 50 glyph records inline and grows on the heap for
// longer lines, so short lines cost no heap memory per walk.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/REdge.h"
#include "render/software/text/TextRunRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class PixelSurface;
class RColor;
class SBitmapCore;
class SObject;
class TextSurfaceCacheItem;

// One glyph of a walk: its position and its id. Positions are the layout's
// own units, 1/2048 pixel of the line with y upwards, as the walk reports
// them: the widest line (a million pixels) still fits 32 bits in them, as
// it would not in twips.
struct LineGlyphRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t glyph = 0;
    uint16_t spare = 0;
};
static_assert(sizeof(LineGlyphRecord) == 12, "the records are handed on as 12-byte entries");

class GlyphWalkBuffer {
public:
    static constexpr int32_t kInline = 50;
    static constexpr int64_t kMaxRecords = 357913941;

    // Room for count records; beyond kMaxRecords the implementation-limit
    // error.
    void reserve(int64_t count);
    void append(const LineGlyphRecord& record);
    void clear() { m_count = 0; }
    const LineGlyphRecord* data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    int32_t size() const { return m_count; }
    bool onHeap() const { return !m_heap.empty(); }

private:
    LineGlyphRecord m_inline[kInline];
    std::vector<LineGlyphRecord> m_heap;
    int32_t m_count = 0;
};

// What the font engine's walk tells of each run of glyphs.
struct LineRunKey {
    const void* font = nullptr;
    uint32_t glyphFlags = 0;
    int32_t formatSize = 0; // 1/2048 twips per em... the format's size in engine units
    int32_t formatValue1 = 0;
    int32_t formatValue2 = 0;
    int32_t orientation = 0;
    int32_t rotation = 0;
    bool deviceFont = false;
    // The run's colour (0xAARRGGBB): a device renderer fills its glyphs
    // with it.
    uint32_t argb = 0xFF000000;
    bool operator==(const LineRunKey&) const = default;
};

// The receiver of the font engine's walk of a laid-out line.
class TextLineWalker {
public:
    virtual ~TextLineWalker() = default;
    // A glyph at offset (dx, dy) from the pen, in 1/2048 twips.
    virtual void glyph(const LineRunKey& key, int32_t dx, int32_t dy, uint16_t glyph) = 0;
    // A nested run: the pen moves by the rotated offset and the rotation
    // advances by step; runEnd restores both.
    virtual void runStart(int32_t dx, int32_t dy, int32_t step) = 0;
    virtual void runEnd() = 0;
};

// The script-side line as the text-block engine shows it.
class TextLineSource {
public:
    virtual ~TextLineSource() = default;
    virtual SRECT bounds() const = 0; // twips
    virtual SRECT secondBounds() const = 0;
    virtual int32_t deviceGlyphCount() const = 0;
    virtual int32_t embeddedGlyphCount() const = 0;
    // Device-font glyphs are drawn as outlines as well.
    virtual bool deviceGlyphsAsOutlines() const = 0;
    virtual bool advancedAntiAliasing() const = 0;
    virtual void walk(TextLineWalker& walker) const = 0;
};

// How an embedded run is drawn.
enum class EmbeddedDrawing { Outlines, GlyphBitmaps, Advanced };

// An ancestor of the node, for the clip of direct device drawing.
struct LineAncestor {
    bool cacheRequested = false; // requested cache flags
    bool surfaceInUse = false; // drawn from its cached surface
    bool insideDrawingRoot = true;
    bool hasScrollWindow = false;
    SRECT scrollWindow; // its parentRect, raster units
    bool hasMask = false;
    bool maskCached = false; // the ancestor and its mask both drawn from cached surfaces
    SRECT maskBounds; // raster units
};

// What one update sees of the raster and the transform.
struct LineDrawContext {
    ScanlineRasterizer* raster = nullptr;
    PixelSurface* targetSurface = nullptr;
    bool targetAcceptsPlatformText = true;
    bool gpuCompositing = false;
    int32_t rasterScale = 1;
    MATRIX matrix; // line twips to raster units
    // Clip links are empty or scroll windows of ancestors only.
    bool onlyScrollClips = true;
    bool blendStackEmpty = true;
    // From the node to the root.
    std::vector<LineAncestor> ancestors;
    // Makes the node's own surface (format 2) of a size in pixels.
    PixelSurface* (*createSurface)(void* context, int32_t width, int32_t height) = nullptr;
    void* surfaceContext = nullptr;
    // In software the own surface's quadrilateral goes to the raster with
    // this clip link; a caller that files it itself (through its blend
    // groups) clears submitSurface and takes surfaceEdges and
    // surfaceColour.
    uintptr_t clipChain = 0;
    bool submitSurface = true;
};

class TextLineNode {
public:
    // The base size and what a surface, a core, a fill colour and edges add.
    static constexpr uint64_t kBaseSize = 304;
    static constexpr uint64_t kCoreSize = 424;
    static constexpr uint64_t kColourSize = 152;
    static constexpr uint64_t kEdgesSize = 256;
    // Glyph bitmaps are used up to this many pixels per em.
    static constexpr double kBitmapLimitPixels = 100;

    TextLineNode(SObject* node, const TextLineSource* line, std::unique_ptr<TextRunRenderer> renderer);
    ~TextLineNode();
    TextLineNode(const TextLineNode&) = delete;
    TextLineNode& operator=(const TextLineNode&) = delete;

    // Bytes: the base, the surface's pixels, and the core, colour and
    // edges it has.
    uint64_t memorySize() const;

    // The position of a glyph at offset (dx, dy) from pen under rotation
    // (0..3): (+dx, +dy), (-dy, +dx), (-dx, -dy), (+dy, -dx).
    static SPOINT rotatedOffset(int32_t dx, int32_t dy, int32_t rotation);

    // A non-advanced embedded run: glyph bitmaps while 20 / raster scale x
    // the larger axis length of matrix x size / 2048 is at most 100 pixels.
    static EmbeddedDrawing embeddedDrawing(
        const MATRIX& matrix, int32_t rasterScale, int32_t formatSize, bool advancedLine);

    // Device text of an update: drawn straight onto the target when it can
    // be, else through the own surface. True when something was drawn.
    bool drawDeviceText(const LineDrawContext& context);
    // The own-surface path.
    bool drawViaOwnSurface(const LineDrawContext& context);
    void releaseSurface();

    // The walk of one pass (device: device-font glyphs; embedded:
    // embedded-font glyphs, or every glyph when device glyphs are drawn as
    // outlines); flush receives each run with its rotation and records.
    using RunSink = void (*)(void* context, const LineRunKey& key, int32_t rotation,
        const LineGlyphRecord* records, int32_t count);
    void walkGlyphs(bool devicePass, RunSink sink, void* context);

    const SRECT& deviceBounds() const { return m_deviceBounds; }
    PixelSurface* surface() const { return m_surface; }
    TextRunRenderer* renderer() const { return m_renderer.get(); }
    const GlyphWalkBuffer& walkBuffer() const { return m_walk; }
    // The device clip the last direct drawing used (raster units).
    const SRECT& lastDirectClip() const { return m_lastClip; }
    // The pixels of the target the own surface covers as last drawn.
    const SRECT& surfaceArea() const { return m_surfaceArea; }
    // The own surface's quadrilateral (software), chained; null before the
    // surface was drawn.
    REdge* surfaceEdges() { return surfaceColour ? m_surfaceEdges : nullptr; }

    // Render data a test or the display list attaches.
    SBitmapCore* surfaceCore = nullptr;
    RColor* surfaceColour = nullptr;

private:
    class Walker;
    void drawDevicePass(
        const LineDrawContext& context, PixelSurface* target, const SRECT& clip, SPOINT shift);

    SObject* m_node;
    const TextLineSource* m_line;
    std::unique_ptr<TextRunRenderer> m_renderer;
    SRECT m_deviceBounds;
    SRECT m_lastClip;
    SRECT m_surfaceArea;
    REdge m_surfaceEdges[4];
    PixelSurface* m_surface = nullptr;
    std::unique_ptr<TextSurfaceCacheItem> m_cacheItem;
    bool m_surfaceLocked = false;
    GlyphWalkBuffer m_walk;
};
