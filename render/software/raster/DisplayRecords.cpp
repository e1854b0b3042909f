// render/software/raster/DisplayRecords.cpp: the display list's record
// table (player/display/RasterRecordHooks.h) over REdge and RColor.
#include "render/software/raster/DisplayRecords.h"

#include "player/display/RasterRecordHooks.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The edge arena: 64-byte records from chunks, reused through a free list
// per thread, since nodes rebuild their edges often and one shape may hold
// a hundred thousand of them. Chunks are never returned: a record freed on
// another thread than the one that made it joins that thread's list, so
// every chunk stays valid for the process (and reachable from g_chunks).
constexpr size_t kEdgesPerChunk = 4096;

// A freed record links the next one and the one after it. A new screen's
// shapes take thousands of records freed frames before, out of the caches:
// each pop asks for the record two ahead, so the list's next link is read
// from the cache rather than waited on before the next edge is made.
struct FreeEdge {
    FreeEdge* next;
    FreeEdge* afterNext;
};

std::mutex g_chunkLock;
std::vector<std::unique_ptr<REdge[]>>* g_chunks = new std::vector<std::unique_ptr<REdge[]>>();

struct EdgeArena {
    FreeEdge* free = nullptr;
    REdge* cursor = nullptr;
    REdge* limit = nullptr;

    void* allocate()
    {
        if (free) {
            FreeEdge* edge = free;
            free = edge->next;
            if (edge->afterNext)
                __builtin_prefetch(edge->afterNext);
            return edge;
        }
        if (cursor == limit) {
            std::lock_guard<std::mutex> lock(g_chunkLock);
            g_chunks->emplace_back(new REdge[kEdgesPerChunk]);
            cursor = g_chunks->back().get();
            limit = cursor + kEdgesPerChunk;
        }
        return cursor++;
    }
    void release(REdge* edge)
    {
        edge->~REdge();
        FreeEdge* slot = reinterpret_cast<FreeEdge*>(edge);
        slot->next = free;
        slot->afterNext = free ? free->next : nullptr;
        free = slot;
    }
};

thread_local EdgeArena t_edges;

REdge* newEdge(const EdgeFields& f, REdge* next)
{
    REdge* edge = new (t_edges.allocate()) REdge();
    edge->next = next;
    edge->fill1 = f.fill0;
    edge->fill2 = f.fill1;
    edge->x0 = f.x1;
    edge->y0 = f.y1;
    edge->cx = f.cx;
    edge->cy = f.cy;
    edge->x1 = f.x2;
    edge->y1 = f.y2;
    edge->isLine = f.isLine;
    edge->rule = f.fillMode;
    // The display list's direction byte 1 / 255 is the raster's +1 / -1.
    edge->direction = int8_t(f.direction);
    edge->extra = int16_t(f.layer);
    return edge;
}

void readEdge(const REdge* edge, EdgeFields* f, REdge** next)
{
    f->fill0 = edge->fill1;
    f->fill1 = edge->fill2;
    f->x1 = edge->x0;
    f->y1 = edge->y0;
    f->cx = edge->cx;
    f->cy = edge->cy;
    f->x2 = edge->x1;
    f->y2 = edge->y1;
    f->isLine = edge->isLine;
    f->fillMode = edge->rule;
    f->direction = uint8_t(edge->direction);
    f->layer = uint16_t(edge->extra);
    *next = edge->next;
}

void freeEdges(REdge* edge)
{
    while (edge) {
        REdge* next = edge->next;
        t_edges.release(edge);
        edge = next;
    }
}

void moveEdges(REdge* edge, int32_t dx, int32_t dy)
{
    for (; edge; edge = edge->next) {
        edge->x0 += dx;
        edge->cx += dx;
        edge->x1 += dx;
        edge->y0 += dy;
        edge->cy += dy;
        edge->y1 += dy;
    }
}

void linkEdge(REdge* edge, REdge* next)
{
    edge->next = next;
}

RColor* newColor(ScanlineRasterizer* raster, RColor* next)
{
    RColor* color = new RColor();
    color->setType(RColor::kSolid);
    color->raster = raster;
    color->colour = makePixel(0, 0, 0, 255);
    color->next = next;
    return color;
}

void readColor(const RColor* color, ColorFields* f)
{
    f->kind = color->kind;
    f->translucent = color->compositing != 0;
    f->layerOrder = color->layerOrder;
    f->channels.red = uint16_t(pixelRed(color->colour));
    f->channels.green = uint16_t(pixelGreen(color->colour));
    f->channels.blue = uint16_t(pixelBlue(color->colour));
    f->channels.alpha = uint16_t(pixelAlpha(color->colour));
    f->next = color->next;
}

void freeColors(RColor* color)
{
    while (color) {
        RColor* next = color->next;
        delete color;
        color = next;
    }
}

void setLayerOrder(RColor* color, uint32_t order)
{
    color->layerOrder = order;
}

void setSolid(RColor* color, const ColorTransform* transform, const ColorChannels& c)
{
    color->setSolid(transform, c.red, c.green, c.blue, c.alpha);
}

// A 16.16 element of a sampling matrix (either form) times the device
// units in one pixel, saturated: absurd scales clamp rather than wrap.
int32_t elementPerPixel(const MATRIX& m, int32_t word, int32_t pixelScale)
{
    const double v = m.isFloat() ? double(MATRIX::asFloat(word)) : double(word) / 65536.0;
    return saturateDoubleToInt32(std::nearbyint(v * 65536.0 * double(std::max(pixelScale, 1))));
}

// The painter positions pixel x at (x << 8) in 1/256 pixel, which is
// device position pixelScale x: only the linear part grows, the
// translation is in 1/256 gradient units already. The colour belongs to
// the pixel's centre, as its coverage does: half a pixel (128) more in
// each axis.
void setSampling(GradientSampling& sampling, const GradientFill& g)
{
    sampling.a = elementPerPixel(g.sampling, g.sampling.a, g.pixelScale);
    sampling.b = elementPerPixel(g.sampling, g.sampling.b, g.pixelScale);
    sampling.c = elementPerPixel(g.sampling, g.sampling.c, g.pixelScale);
    sampling.d = elementPerPixel(g.sampling, g.sampling.d, g.pixelScale);
    auto centred = [](int32_t t, int32_t p, int32_t q) {
        return saturateInt32(int64_t(t) + (((int64_t(p) + q) * 128 + 0x8000) >> 16));
    };
    sampling.tx = centred(g.sampling.tx, sampling.a, sampling.c);
    sampling.ty = centred(g.sampling.ty, sampling.b, sampling.d);
}

void setGradient(RColor* color, const GradientFill& g, bool translucent)
{
    GradientRampKey stops;
    stops.count = uint8_t(std::min<int32_t>(g.count, GradientRampKey::kMaxStops));
    for (int i = 0; i < stops.count; ++i) {
        stops.ratios[i] = g.ratios[i];
        stops.colours[i] = g.colors[i];
    }
    stops.interpolation = uint8_t(g.interpolation & GradientData::kInterpolationMask);
    const bool linear = g.type != 0x12 && g.type != 0x13;
    // The focal point is 8.8 of the radius; the ratio holds nine signed
    // bits, so 1.0 and beyond keep their side (and the painter's clamp)
    // rather than wrap to the opposite one.
    const int32_t focal = g.type == 0x13 ? std::clamp<int32_t>(g.focalPoint, -256, 255) : 0;
    const uint8_t spreadAndInterpolation = uint8_t((g.spread & 3) << 2 | stops.interpolation);
    // Stop colours come with the colour transform applied.
    color->setGradient(nullptr, linear, spreadAndInterpolation, focal & 0x1FF, g.matrix, stops);
    setSampling(color->gradientData()->sampling, g);
    if (translucent)
        color->compositing = 1;
}

void resampleGradient(RColor* color, const GradientFill& g)
{
    GradientData* data = color->gradientData();
    if (!data)
        return;
    setSampling(data->sampling, g);
    // The colour last fetched was sampled where the fill lay before.
    color->pixelKey = RColor::kNoPixelKey;
}

void setBitmap(RColor* color, const BitmapFill& b, bool translucent)
{
    SBitmapCore* core = b.core;
    if (!core || core->getWidth() <= 0 || core->getHeight() <= 0)
        return;
    // The fill maps (x << 16) of pixel x to source pixels in 16.16: the
    // linear part grows by the device units in a pixel, the translation is
    // 16.16 already.
    MATRIX m;
    m.a = elementPerPixel(b.sampling, b.sampling.a, b.pixelScale);
    m.b = elementPerPixel(b.sampling, b.sampling.b, b.pixelScale);
    m.c = elementPerPixel(b.sampling, b.sampling.c, b.pixelScale);
    m.d = elementPerPixel(b.sampling, b.sampling.d, b.pixelScale);
    m.tx = b.sampling.tx;
    m.ty = b.sampling.ty;
    // Type bit 0 clips (clamps), bit 1 forbids smoothing.
    const uint8_t flags = (b.type & 1) ? BitmapFillData::kClamp : 0;
    const bool smoothing = (b.type & 2) == 0;
    color->setBitmap(b.colorTransform.flags ? &b.colorTransform : nullptr, core, m, flags, smoothing);
    if (BitmapFillData* data = color->bitmapData()) {
        data->style = b.matrix;
        data->styleType = b.type;
    }
    if (translucent)
        color->compositing = 1;
}

bool readGradient(const RColor* color, GradientFill* out)
{
    const GradientData* g = color->gradientData();
    if (!g)
        return false;
    out->type = uint8_t(g->code);
    out->spread = g->spread();
    out->interpolation = g->interpolation();
    out->focalPoint = g->focal;
    out->matrix = g->matrix;
    out->count = g->stops.count;
    for (int i = 0; i < g->stops.count; ++i) {
        out->ratios[i] = g->stops.ratios[i];
        out->colors[i] = g->stops.colours[i];
    }
    return true;
}

bool readBitmap(const RColor* color, BitmapFill* out)
{
    const BitmapFillData* b = color->bitmapData();
    if (!b || !b->original)
        return false;
    out->type = b->styleType;
    out->core = b->original;
    out->matrix = b->style;
    return true;
}

void setMask(RColor* color)
{
    color->setType(RColor::kClip);
    color->compositing = 1;
}

void buildCache(RColor* color, ScanlineRasterizer* raster)
{
    color->buildCache(raster);
}

SRECT* fillBounds(RColor* color)
{
    return color->fillBounds();
}

void unscaleMatrix(const ScanlineRasterizer* raster, const MATRIX& in, MATRIX* out)
{
    raster->unscaleMatrix(in, out);
}

bool addShape(ScanlineRasterizer* raster, REdge* edges, RColor* fills)
{
    return raster->addShape(edges, fills, 0, nullptr);
}

void setPerspective(RColor* color, const RColor* bitmapFill, const PerspectiveMapping& m)
{
    color->setPerspectiveFrom(bitmapFill, m.rows, m.xOffset, m.yOffset, m.sizeU, m.sizeV);
}

} // namespace

void installDisplayRecords()
{
    static const RasterRecordHooks hooks { newEdge, readEdge, freeEdges, linkEdge, newColor, readColor,
        freeColors, setLayerOrder, setSolid, setGradient, setBitmap, readGradient, readBitmap, setMask,
        buildCache, fillBounds, unscaleMatrix, addShape, setPerspective, moveEdges, resampleGradient };
    setRasterRecordHooks(&hooks);
}
