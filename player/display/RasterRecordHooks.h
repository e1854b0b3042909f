// player/display/RasterRecordHooks.h
//
// The raster's edge and fill records as the display list makes them. REdge
// and RColor belong to the scanline raster (render/software), which sits
// above the display list, so the display code holds them as forward-declared
// pointers and makes, fills and reads them through this table, which the
// raster registers at start-up beside the render targets' hooks.
// Without it nothing is made: shapes still parse, but yield no records.
//
// Edge fields are the display list's view of a record: the two fill
// pointers, the six coordinates from the upper end down, the is-line byte,
// the fill mode (the raster's rule byte: 0 two fills, 1 even-odd, 2 non-zero,
// clips and masks), the direction byte (1 as given, 255 flipped to run
// downwards) and the layer, which the record keeps in its 16-bit extra word.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

struct CharacterDefinition;
class RColor;
struct REdge;
class SBitmapCore;
class ScanlineRasterizer;

struct EdgeFields {
    RColor* fill0 = nullptr;
    RColor* fill1 = nullptr;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    uint8_t isLine = 0;
    uint8_t fillMode = 0;
    uint8_t direction = 1;
    uint16_t layer = 0;
};

// Fill kinds as the raster numbers them.
enum RasterFillKind : uint8_t {
    kFillSolid = 0,
    kFillBitmap = 1,
    kFillGradient = 2,
    kFillMask = 5,
};

// What a gradient fill style decodes to. colors are 0xAARRGGBB, not
// premultiplied, the colour transform already applied. sampling maps
// device positions in 1/256 unit to the gradient square in 1/256 gradient
// unit (translation included); pixelScale is the number of device units
// in one raster pixel: the raster scale from version 7 on, 1 before (whose
// shapes sample in pixels).
struct GradientFill {
    uint8_t type = 0x10;
    uint8_t count = 0;
    uint8_t spread = 0;
    uint8_t interpolation = 0;
    int16_t focalPoint = 0;
    MATRIX matrix;
    MATRIX sampling;
    int32_t pixelScale = 1;
    uint8_t ratios[16] = {};
    uint32_t colors[16] = {};
};

// What a bitmap fill style decodes to: the bitmap character it draws and
// its core (from the caller's character lookup; none draws opaque red), the
// fill type (0x40 to 0x43), its matrix, the sampling matrix from device
// units to bitmap pixels (translation in 16.16 bitmap pixels), the device
// units in one raster pixel (as for gradients) and the colour transform it
// is drawn with.
struct BitmapFill {
    uint8_t type = 0x40;
    const CharacterDefinition* bitmap = nullptr;
    SBitmapCore* core = nullptr;
    MATRIX matrix;
    MATRIX sampling;
    int32_t pixelScale = 1;
    ColorTransform colorTransform;
};

// A textured triangle's map from device pixels to its bitmap, as the
// perspective kind samples it: the rows give (u, v, w) of (x + xOffset,
// y + yOffset, 1) for pixel (x, y) and the texel is at (u / w, v / w). Both
// sizes below 0x7FFF: the bitmap's width and height, and (u / w, v / w) are
// 16.16 texture coordinates that repeat; otherwise 16.16 limits that
// clamp 16.16 source pixels. Texel centres lie on whole source pixels.
struct PerspectiveMapping {
    float rows[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    float xOffset = 0;
    float yOffset = 0;
    int32_t sizeU = 0;
    int32_t sizeV = 0;
};

// A fill as read back: its kind, layer order, solid colour (premultiplied
// when translucent) and translucency, and the next fill of its list.
struct ColorFields {
    uint8_t kind = kFillSolid;
    bool translucent = false;
    uint32_t layerOrder = 0;
    ColorChannels channels;
    RColor* next = nullptr;
};

struct RasterRecordHooks {
    // An edge with fields, linked in front of next.
    REdge* (*newEdge)(const EdgeFields& fields, REdge* next);
    void (*readEdge)(const REdge* edge, EdgeFields* fields, REdge** next);
    // Frees the chain from edge on.
    void (*freeEdges)(REdge* edge);
    // Makes next follow edge in its chain.
    void (*linkEdge)(REdge* edge, REdge* next);
    // A solid opaque black fill bound to raster (may be none), linked in
    // front of next.
    RColor* (*newColor)(ScanlineRasterizer* raster, RColor* next);
    void (*readColor)(const RColor* color, ColorFields* fields);
    // Frees the list from color on.
    void (*freeColors)(RColor* color);
    void (*setLayerOrder)(RColor* color, uint32_t order);
    // The colour with transform applied (unless null or the identity), then
    // opaque above alpha 254, else premultiplied and translucent.
    void (*setSolid)(RColor* color, const ColorTransform* transform, const ColorChannels& channels);
    // The gradient or bitmap kind with its ramp stops or bitmap and its
    // sampling matrix; translucent adds to what the stops or the bitmap
    // say. A bitmap fill without a core, or with an empty one, is left as
    // it was.
    void (*setGradient)(RColor* color, const GradientFill& gradient, bool translucent);
    void (*setBitmap)(RColor* color, const BitmapFill& bitmap, bool translucent);
    // A gradient or bitmap fill read back as what set it (type, spread,
    // interpolation, focal point, matrix and stops; core, type and matrix):
    // false when the fill is not of that kind.
    bool (*readGradient)(const RColor* color, GradientFill* gradient);
    bool (*readBitmap)(const RColor* color, BitmapFill* bitmap);
    // The mask kind: covers, paints nothing, translucent.
    void (*setMask)(RColor* color);
    void (*buildCache)(RColor* color, ScanlineRasterizer* raster);
    // The fill's two bounds rectangles, made empty on first request.
    SRECT* (*fillBounds)(RColor* color);
    // The matrix with raster's sub-pixel scale divided out.
    void (*unscaleMatrix)(const ScanlineRasterizer* raster, const MATRIX& in, MATRIX* out);
    // Submits edges with their fills (none for mask edges) to raster.
    bool (*addShape)(ScanlineRasterizer* raster, REdge* edges, RColor* fills);
    // The perspective kind made from a bitmap fill (its bitmap, flags,
    // colour transform and compositing) and sampled through mapping; a
    // source that is no bitmap fill makes a transparent solid fill.
    void (*setPerspective)(RColor* color, const RColor* bitmapFill, const PerspectiveMapping& mapping);
    // Moves every edge of the chain from edge on by (dx, dy).
    void (*moveEdges)(REdge* edge, int32_t dx, int32_t dy);
    // A gradient fill's sampling alone set from gradient's sampling and
    // pixelScale, as setGradient sets it; its stops, ramp and cache stay.
    void (*resampleGradient)(RColor* color, const GradientFill& gradient);
};

void setRasterRecordHooks(const RasterRecordHooks* hooks);
// The registered table, or null.
const RasterRecordHooks* rasterRecordHooks();

// The number of edges in the chain from edge on (0 without the table).
int32_t countEdges(const REdge* edge);
