// render/bitmap/bitmapdata/BitmapDataEntry.cpp
#include "render/bitmap/bitmapdata/BitmapDataEntry.h"

#include "player/core/vm/BitmapDataHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/BitmapObject.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataDraw.h"
#include "render/bitmap/bitmapdata/BitmapDataMap.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/filters/DisplacementMap.h"
#include "render/bitmap/filters/natives/FilterBitmapHooks.h"
#include "render/software/drawing/BitmapSource.h"
#include "render/software/drawing/ShaderBitmapTargets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the layers below their access to script bitmap data through tables of function pointers,
// which installBitmapData registers at the end. The functions receive a general core or script
// object, narrow it to a BitmapDataCore or BitmapDataObject and pass the call on. The ones that
// answer questions return null or false for an object of another kind, while the user-table ones
// cast without a check and rely on countsUsers. The ones that write pixels also mark the area
// changed.
bool countsUsers(SBitmapCore* core)
{
    return dynamic_cast<BitmapDataCore*>(core) != nullptr;
}

// The cast is unchecked, here and in the next two functions, so core must be one for which
// countsUsers returns true.
void addUser(SBitmapCore* core, SObject* node, BitmapReference* reference)
{
    static_cast<BitmapDataCore*>(core)->addUser(node, reference);
}

void removeUser(SBitmapCore* core, SObject* node)
{
    static_cast<BitmapDataCore*>(core)->removeUser(node);
}

void commitChanges(SBitmapCore* core)
{
    static_cast<BitmapDataCore*>(core)->commitChanges();
}

tvmplus::BitmapDataObject* asBitmapData(tvmplus::ScriptObject* object)
{
    return dynamic_cast<tvmplus::BitmapDataObject*>(object);
}

// Yields null for another kind of object, for a Bitmap showing nothing and for a disposed
// BitmapData, so a non-null result had pixels when it was asked for.
BitmapDataCore* toBitmapData(tvmplus::ScriptObject* object)
{
    // A Bitmap stands for the BitmapData it shows.
    if (auto* shown = dynamic_cast<tvmplus::BitmapObject*>(object)) {
        const tvmplus::Atom data = shown->getBitmapData();
        object = tvmplus::atomIsObject(data) ? tvmplus::atomPointer<tvmplus::ScriptObject>(data) : nullptr;
    }
    tvmplus::BitmapDataObject* bitmapData = asBitmapData(object);
    return bitmapData && !bitmapData->isDisposed() ? bitmapData->bitmapCore() : nullptr;
}

// Hands draw the whole buffer at the core's own size; width and height only limit the area marked
// changed. With width 300 on a core 200 wide, columns 0 to 200 are marked. False means draw was
// not called.
bool drawInto(tvmplus::BitmapDataObject* bitmapData, int32_t width, int32_t height,
    tvmplus::BitmapDataHooks::DrawPixels draw, void* context)
{
    BitmapDataCore* core = bitmapData && !bitmapData->isDisposed() ? bitmapData->bitmapCore() : nullptr;
    if (!core)
        return false;
    // Pending changes are committed before the buffer is taken, so draw works on top of them.
    core->commitChanges();
    if (!core->hasPixels())
        return false;
    core->lockBits(true);
    uint8_t* pixels = core->getPixelBuffer();
    if (pixels)
        draw(context, reinterpret_cast<uint32_t*>(pixels), core->getWidth(), core->getHeight(),
            core->rowBytes());
    // Runs without a buffer too, so that the lock above is always paired.
    core->unlockBits();
    if (!pixels)
        return false;
    core->markChanged({ 0, std::min(width, core->getWidth()), 0, std::min(height, core->getHeight()) }, true);
    return true;
}

// A disposed object still returns its core, with hasPixels false, so callers must look at both. A
// Bitmap is not followed to its BitmapData here, unlike in toBitmapData.
SBitmapCore* bitmapOf(tvmplus::ScriptObject* object, bool* hasPixels)
{
    tvmplus::BitmapDataObject* bitmapData = asBitmapData(object);
    *hasPixels = bitmapData && !bitmapData->isDisposed();
    return bitmapData ? bitmapData->bitmapCore() : nullptr;
}

// A BitmapDataCore goes through the copying constructor that clone uses; another kind of core is
// handed to the constructor that takes a general bitmap.
tvmplus::ScriptObject* newBitmapDataOver(
    tvmplus::PlayerToplevel* toplevel, CorePlayer* player, SBitmapCore* bitmap)
{
    auto* source = dynamic_cast<BitmapDataCore*>(bitmap);
    auto* core = source ? new BitmapDataCore(player, source, true) : new BitmapDataCore(player, bitmap);
    tvmplus::BitmapDataObject* object = tvmplus::BitmapDataObject::wrapCore(toplevel, core);
    // The construction's own reference goes; the object's stays.
    core->removeUser(nullptr);
    return object;
}

tvmplus::ScriptObject* newBitmapDataShowing(
    tvmplus::PlayerToplevel* toplevel, CorePlayer* player, const std::shared_ptr<SBitmapCore>& bitmap)
{
    auto* core = new BitmapDataCore(player, bitmap);
    tvmplus::BitmapDataObject* object = tvmplus::BitmapDataObject::wrapCore(toplevel, core);
    // wrapCore added a use for the object, so the one from construction is given up, or the core
    // would outlive its object.
    core->removeUser(nullptr);
    return object;
}

// A drawing's bitmap fill (the call's type check made it a BitmapData):
// null, disposed, or its core.
graphics::BitmapLookup resolveBitmapFill(tvmplus::BitmapDataObject* bitmapData)
{
    if (!bitmapData)
        return { graphics::BitmapLookup::kNull, nullptr };
    if (bitmapData->isDisposed() || !bitmapData->bitmapCore())
        return { graphics::BitmapLookup::kDisposed, nullptr };
    return { graphics::BitmapLookup::kFound, bitmapData->bitmapCore() };
}

// The map counts as a user of the core until its last sharer lets go, so the core stays held after
// the script object is gone. bitmap must not be null.
std::shared_ptr<DisplacementMap> mapOf(tvmplus::BitmapDataObject* bitmap)
{
    BitmapDataCore* core = bitmap->bitmapCore();
    return core ? std::make_shared<BitmapDataMap>(core) : nullptr;
}

// The new object shares the map's core rather than a copy, so writes through it show in the
// filter's map. A map of another class gives null.
tvmplus::BitmapDataObject* wrapMap(tvmplus::PlayerToplevel* toplevel, DisplacementMap& map)
{
    auto* ours = dynamic_cast<BitmapDataMap*>(&map);
    return ours ? tvmplus::BitmapDataObject::wrapCore(toplevel, ours->core()) : nullptr;
}

// A node's filters are the list its own render target keeps.
const FilterList* nodeFilters(SObject* node)
{
    // A node that has no render target of its own has no filters.
    RenderTarget* target = node->ownTarget();
    return target ? target->filters : nullptr;
}

// A shader job's BitmapData target: its surface's size before the job
// runs, its pixels replaced by the job's rows after.
PixelSurface* shaderSurfaceOf(tvmplus::ScriptObject* object)
{
    auto* bitmap = dynamic_cast<tvmplus::BitmapDataObject*>(object);
    BitmapDataCore* core = bitmap ? bitmap->bitmapCore() : nullptr;
    PixelSurface* surface = core ? core->surface() : nullptr;
    return surface && surface->hasPixels() && surface->getRowBytes() != 0 ? surface : nullptr;
}

// Commits first, so the size and the surface reported are those after pending changes. The outputs
// are written only on success, and rowBytes is made positive even for a surface whose rows run
// upwards in memory.
bool prepareShaderTarget(tvmplus::ScriptObject* object, int32_t* width, int32_t* height, int32_t* rowBytes)
{
    auto* bitmap = dynamic_cast<tvmplus::BitmapDataObject*>(object);
    if (bitmap && bitmap->bitmapCore())
        bitmap->bitmapCore()->commitChanges();
    PixelSurface* surface = shaderSurfaceOf(object);
    if (!surface)
        return false;
    *width = surface->width();
    *height = surface->height();
    *rowBytes = std::abs(surface->getRowBytes());
    return true;
}

// rows must hold height rows of rowBytes each, top row first.
bool storeShaderTarget(tvmplus::ScriptObject* object, const uint8_t* rows, int32_t rowBytes, int32_t height)
{
    PixelSurface* surface = shaderSurfaceOf(object);
    if (!surface)
        return false;
    // The unchecked cast holds because shaderSurfaceOf found a surface only after its own
    // dynamic_cast succeeded.
    BitmapDataCore* core = static_cast<tvmplus::BitmapDataObject*>(object)->bitmapCore();
    // The surface may have changed since the job started: only what both
    // hold is copied.
    const int32_t h = std::min(height, surface->height());
    surface->lock(nullptr);
    int32_t stride = 0;
    uint8_t* top = surface->pixelAddress({ 0, surface->width(), 0, surface->height() }, &stride);
    if (top) {
        // The shorter row length wins, while the copy steps by the signed stride. With job rows of
        // 400 bytes and a stride of -320, each row copies 320 bytes and row 2 lands 640 bytes
        // before top.
        const size_t bytes = size_t(std::min(rowBytes, std::abs(stride)));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(top + int64_t(y) * stride, rows + int64_t(y) * rowBytes, bytes);
    }
    surface->unlock();
    core->markWholeChanged(true);
    return top != nullptr;
}

} // namespace

// Must run before script bitmaps are used by the code below. The two tables passed by address are
// static so that they outlive this call, and their entries are positional, so they must follow the
// member order of their structs.
void installBitmapData()
{
    static const BitmapUserHooks users { countsUsers, addUser, removeUser, commitChanges };
    BitmapUserHooks::install(&users);
    static const tvmplus::BitmapDataHooks objects { toBitmapData, bitmapOf, newBitmapDataOver,
        newBitmapDataShowing, drawInto };
    tvmplus::BitmapDataHooks::install(&objects);
    graphics::setBitmapResolver(resolveBitmapFill);
    tvmplus::FilterBitmapHooks maps;
    maps.mapOf = mapOf;
    maps.wrapMap = wrapMap;
    tvmplus::setFilterBitmapHooks(maps);
    registerNodeFilterLookup(nodeFilters);
    tvmplus::ShaderBitmapTargets shaderTargets;
    shaderTargets.prepare = prepareShaderTarget;
    shaderTargets.store = storeShaderTarget;
    tvmplus::setShaderBitmapTargets(shaderTargets);
}
