// render/software/raster/DisplayRecords.cpp: the display list's record
// table (player/display/RasterRecordHooks.h) over REdge and RColor.
#include "render/software/raster/DisplayRecords.h"

#include "player/display/RasterRecordHooks.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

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

struct FreeEdge {
    FreeEdge* next;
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

// Gradient and bitmap fills keep their kind and translucency; the kinds'
// own records (ramps, bitmap locks) come with their span painters.
void setGradient(RColor* color, const GradientFill&, bool translucent)
{
    color->setType(RColor::kGradient);
    color->compositing = translucent ? 1 : 0;
}

void setBitmap(RColor* color, const BitmapFill&, bool translucent)
{
    color->setType(RColor::kBitmap);
    color->compositing = translucent ? 1 : 0;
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

} // namespace

void installDisplayRecords()
{
    static const RasterRecordHooks hooks { newEdge, readEdge, freeEdges, linkEdge, newColor, readColor,
        freeColors, setLayerOrder, setSolid, setGradient, setBitmap, setMask, buildCache, fillBounds,
        unscaleMatrix, addShape };
    setRasterRecordHooks(&hooks);
}
