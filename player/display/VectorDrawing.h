// player/display/VectorDrawing.h
//
// VectorDrawing: what script code draws into a node at run time, as one
// contiguous array of packed 32-bit command words. Each command starts with
// a header word (byte 0 its kind, byte 1 its length in words, header
// included, fixed per kind), followed by its fields; commands follow each
// other without gaps. The record keeps the pen and two running bounds as it
// appends, so a node knows its drawing bounds without walking the buffer
// (except after a miter line style, whose exact bounds are measured on the
// next query).
//
// Gradient, bitmap and shader commands own side records (matrix copies,
// ramps, bitmap references) referred to by native pointers stored in two
// words; clear and destruction free them. Path and triangles commands refer
// to ranges of the path store (PathData.h).
//
// At render time the buffer is walked once: into the raster's edges and
// fills (buildSoftwareEdges) or into GPU path builder calls (buildGpuPaths).
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/display/GpuPathBuilder.h"
#include "player/display/PathData.h"
#include "player/movie/CharacterMeshSlots.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;
class RColor;
class SBitmapCore;
class SObject;
class StrokeSink;
struct Scale9Mapping;

enum DrawingCommandKind : uint8_t {
    kDrawSolidFill = 0,
    kDrawGradientFill = 1,
    kDrawMove = 2,
    kDrawLine = 3,
    kDrawCurve = 4,
    kDrawCubic = 5,
    kDrawLineStyle = 6,
    kDrawEndFill = 7,
    kDrawBitmapFill = 8,
    kDrawShaderFill = 9,
    kDrawPath = 10,
    kDrawTriangles = 11,
    kDrawNoOp = 12,
    kDrawKindCount = 13,
};

// Words per command, header included, by kind.
inline constexpr uint8_t kDrawingCommandWords[kDrawKindCount] = { 3, 8, 3, 3, 5, 7, 4, 1, 6, 8, 7, 8, 1 };

// Kinds 0, 1, 8 and 9 begin a fill, or (bit 5 set, all but solid) paint
// the current line.
inline bool isFillCommand(uint8_t kind)
{
    return kind == kDrawSolidFill || kind == kDrawGradientFill || kind == kDrawBitmapFill
        || kind == kDrawShaderFill;
}

// Line-style flags (kind 6).
namespace LineFlags {
inline constexpr uint16_t kPixelHinting = 0x1;
inline constexpr uint16_t kScaleMask = 0x6;
inline constexpr uint16_t kScaleVertical = 0x2;
inline constexpr uint16_t kScaleHorizontal = 0x4;
inline constexpr uint16_t kScaleNone = 0x6;
inline constexpr uint16_t kBevel = 0x10;
inline constexpr uint16_t kMiter = 0x20;
inline constexpr uint16_t kCapsNone = 0x140;
inline constexpr uint16_t kCapsSquare = 0x280;
} // namespace LineFlags

// Gradient flags (kind 1): focal ratio in bits 0-8 (9-bit two's
// complement, 1/255), interpolation and spread.
namespace GradientFlags {
inline constexpr uint32_t kFocalMask = 0x1FF;
inline constexpr uint32_t kLinearRGB = 0x200;
inline constexpr uint32_t kReflect = 0x800;
inline constexpr uint32_t kRepeat = 0x1000;
} // namespace GradientFlags

struct GradientRamp {
    uint8_t count = 0;
    uint8_t ratios[16] = {};
    // 0xAARRGGBB, not premultiplied.
    uint32_t colors[16] = {};
};

struct BitmapReference;
struct CharacterDefinition;

// How a reference registers its node with a core that keeps a table of the
// nodes showing it (script bitmap data, in a target above this one); the
// table's owner installs it. Without hooks, or for a core that keeps no
// table, nothing is registered.
struct BitmapUserHooks {
    // Whether the core counts its users; then addUser and removeUser are
    // called for it.
    bool (*countsUsers)(SBitmapCore* core);
    void (*addUser)(SBitmapCore* core, SObject* node, BitmapReference* reference);
    void (*removeUser)(SBitmapCore* core, SObject* node);
    // Gives a counted core that still shows another bitmap's pixels (its
    // pending changes) pixels of its own; may be null.
    void (*commitChanges)(SBitmapCore* core);

    static const BitmapUserHooks* get();
    static void install(const BitmapUserHooks* hooks);
};

// Binds a bitmap core to the node whose drawing (or bitmap display
// character) shows it. A reference made with the registering constructor
// holds one reference of its core until it is destroyed; one made plainly
// and filled in field by field registers nothing.
struct BitmapReference {
    BitmapReference() = default;
    BitmapReference(SBitmapCore* core, SObject* node, CharacterDefinition* character);
    ~BitmapReference();
    BitmapReference(const BitmapReference&) = delete;
    BitmapReference& operator=(const BitmapReference&) = delete;
    // Stores node and registers it with the core.
    void setNode(SObject* node);

    SBitmapCore* core = nullptr;
    SObject* node = nullptr;
    // The change not yet redrawn (grown by a pixel), empty when none.
    SRECT pendingChange;
    // 0 never, 1 always, 2 auto.
    int32_t pixelSnapping = 2;
    int32_t smoothing = 0;
    CharacterDefinition* character = nullptr;
    // Set by the registering constructor: the destructor lets go of the
    // core's reference.
    bool registered = false;
};

// Shared by shader-fill commands, counted.
struct DrawingShaderData {
    int32_t references = 1;
};

// A command as read from the buffer.
class DrawingCommand {
public:
    explicit DrawingCommand(const uint32_t* words)
        : m_words(words)
    {
    }
    uint8_t kind() const { return byte(0); }
    uint8_t words() const { return byte(1); }
    uint8_t byte(uint32_t offset) const;
    uint16_t u16(uint32_t offset) const;
    uint32_t u32(uint32_t offset) const;
    int32_t i32(uint32_t offset) const { return int32_t(u32(offset)); }
    template <typename T> T* pointer(uint32_t offset) const;
    const uint32_t* raw() const { return m_words; }

private:
    // A field read stays inside the command its header measures, so a
    // reader that takes one kind's layout for another's fails at once
    // instead of reading the next command or past the buffer.
    bool fits(uint32_t offset, uint32_t size) const
    {
        return offset < 2 || offset + size <= 4u * reinterpret_cast<const uint8_t*>(m_words)[1];
    }
    const uint32_t* m_words;
};

class VectorDrawing {
public:
    static constexpr uint32_t kInitialWords = 280;
    static constexpr uint64_t kWordLimit = uint64_t(1) << 30;

    VectorDrawing();
    ~VectorDrawing();
    VectorDrawing(const VectorDrawing&) = delete;
    VectorDrawing& operator=(const VectorDrawing&) = delete;

    // --- Appending (node may be null: a drawing of no node, version 43) ---
    void clear(SObject* node);
    void beginFill(SObject* node, uint32_t color, bool noFill, float alphaPercent);
    // False, appending nothing, for more than 16 stops or a ratio above 255.
    bool beginGradientFill(SObject* node, bool isLinear, uint32_t stopCount, const uint32_t* colors,
        const float* alphaPercents, const int32_t* ratios, const MATRIX& matrix, uint32_t flags, bool isLine);
    void beginBitmapFill(SObject* node, std::unique_ptr<BitmapReference> bitmap, const MATRIX& matrix,
        bool clip, bool smooth, bool isLine);
    void moveTo(SObject* node, int32_t x, int32_t y, bool marker = false);
    void lineTo(SObject* node, int32_t x, int32_t y, bool advance = true);
    void curveTo(SObject* node, int32_t cx, int32_t cy, int32_t ax, int32_t ay);
    void cubicCurveTo(
        SObject* node, int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t ax, int32_t ay);
    void lineStyle(SObject* node, int32_t thicknessPixels, uint32_t color, bool noStroke, uint16_t flags,
        int32_t miterLimit, float alphaPercent);
    void endFill(SObject* node);
    // Coordinates in pixels (stored times 20 as floats); winding 1 or 2.
    void drawPath(SObject* node, const int32_t* commands, uint32_t commandCount, const double* coordinates,
        uint32_t coordinateCount, uint32_t winding);
    void drawTriangles(SObject* node, const double* vertices, uint32_t vertexCount, const int32_t* indices,
        uint32_t indexCount, const double* uvt, uint32_t uvtCount, int32_t culling);

    // A deep copy for target (its own matrices, ramps, bitmap references).
    std::unique_ptr<VectorDrawing> clone(SObject* target) const;
    // Measures the drawing again when a miter line style made the running
    // bounds an estimate.
    void refreshExactBounds(SObject* node);

    // --- Walks -------------------------------------------------------------
    struct SoftwareWalk {
        CorePlayer* player = nullptr;
        MATRIX matrix;
        ColorTransform colorTransform;
        // A clipping layer: fills only, no strokes.
        bool clip = false;
        // Where strokes go; none strokes nothing.
        StrokeSink* strokes = nullptr;
        // Content version the walk follows (cubic paths from 13).
        int32_t version = 43;
        // Raster units per pixel side (the raster's sub-pixel scale).
        int32_t rasterScale = 4;
        // A scale-9 grid to draw through: the edges and strokes come from
        // the mapped points, and the pattern fills are refitted per cell.
        const Scale9Mapping* scale9 = nullptr;
    };
    // Fills and edges into node->colors and node->edges.
    void buildSoftwareEdges(SObject* node, const SoftwareWalk& walk);
    // The batches the GPU path builder was fed (empty ones dropped).
    std::vector<GpuPathBatch> buildGpuPaths(GpuPathBuilder& builder, int32_t version = 43) const;

    // --- Reading -----------------------------------------------------------
    uint32_t commandCount() const { return m_count; }
    uint32_t wordCapacity() const { return uint32_t(m_end - m_start); }
    // The commands in order.
    std::vector<DrawingCommand> commands() const;
    const PathData* pathData() const { return m_paths.get(); }
    const SRECT& bounds() const { return m_bounds; }
    const SRECT& edgeBounds() const { return m_edgeBounds; }
    SPOINT pen() const { return SPOINT { m_penX, m_penY }; }
    int32_t lineWidth() const { return m_lineWidth; }
    int32_t miterLimit() const { return m_miterLimit; }
    int32_t largestMiterLimit() const { return m_largestMiterLimit; }
    bool exactBoundsPending() const { return m_exactBoundsPending; }
    bool refreshOnAppend() const { return m_refreshOnAppend; }
    // Bit 0 scaled strokes, bit 1 unscaled strokes.
    uint8_t strokeScaleBits() const
    {
        return uint8_t((m_hasScaledStrokes ? 1 : 0) | (m_hasUnscaledStrokes ? 2 : 0));
    }

    // Cached GPU geometry: what the GPU renderer built of the drawing, one
    // per renderer variant, held until the next geometry change (the
    // renderer fills the slots and empties one when its cache drops what
    // it holds).
    bool hasGpuGeometry() const { return m_gpuGeometry.mesh(0) || m_gpuGeometry.mesh(1); }
    CharacterMeshSlots& gpuGeometry() const { return m_gpuGeometry; }
    void dropGpuGeometry();

    // The stroke allowance of the current line style.
    int32_t strokeAllowance() const;

private:
    // Room for a command of kind; its first word, header written.
    uint32_t* appendCommand(uint8_t kind);
    // Steps after a command's fields: count, refresh, old-version bounds,
    // exact-bounds flag.
    void finishAppend(SObject* node);
    int32_t versionOf(const SObject* node) const;
    void releaseOwned(const DrawingCommand& command);
    void releaseAllOwned();
    void growBounds(const SRECT& geometry, int32_t version);
    void lastIsPath(uint32_t winding, bool* samePath) const;
    void measureDrawing(CorePlayer* player, SRECT* out) const;

    mutable CharacterMeshSlots m_gpuGeometry;
    std::unique_ptr<PathData> m_paths;
    uint32_t* m_start = nullptr;
    uint32_t* m_last = nullptr;
    uint32_t* m_end = nullptr;
    uint32_t m_count = 0;
    // Commands that own side records (gradient, bitmap, shader).
    uint32_t m_ownerCount = 0;
    SRECT m_bounds;
    SRECT m_edgeBounds;
    int32_t m_penX = 0;
    int32_t m_penY = 0;
    int32_t m_lineWidth = 0;
    int32_t m_miterLimit = 0;
    int32_t m_largestMiterLimit = 0;
    bool m_refreshOnAppend = true;
    bool m_exactBoundsPending = false;
    bool m_hasUnscaledStrokes = false;
    bool m_hasScaledStrokes = false;
};

// Cubic P0..P3 as 2^depth equal-parameter quadratics (depth at most 5),
// flatness judged under matrix against tolerance; each quadratic as
// (control, anchor) pairs appended to out.
void approximateCubic(SPOINTF p0, SPOINTF p1, SPOINTF p2, SPOINTF p3, float tolerance, const MATRIX& matrix,
    std::vector<SPOINTF>* out);

// The float inverse of m (float form): without skew by the reciprocals, else
// by the determinant; a zero determinant gives the identity.
void invertFloatMatrix(const MATRIX& m, MATRIX* out);
