// render/bitmap/bitmapdata/RegionNatives.cpp: the natives that move or
// fill whole areas (copyPixels, fillRect, floodFill, scroll,
// pixelDissolve), find one (getColorBoundsRect) and test alpha coverage
// (hitTest).
#include "gen/platform/BitmapData.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/BitmapObject.h"
#include "player/input/View.h"
#include "render/bitmap/bitmapdata/BitmapDataCopy.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/BitmapDataSpan.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "render/bitmap/bitmapdata/SourceArguments.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/SurfacePixelOps.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <memory>

namespace tvmplus {

namespace {

View* viewOf(CorePlayer* player)
{
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    return list ? &list->view() : nullptr;
}

BackgroundThreadManager* threadsOf(CorePlayer* player)
{
    return player && player->globals() ? player->globals()->backgroundThreads() : nullptr;
}

// Whether a copy of rect within one bitmap to `to` must read from a
// temporary copy: the destination lies after the rectangle's corner in
// reading order and starts inside it, or overlaps it from a lower row (a
// forward row-by-row copy would read rows it wrote), or workers would
// share rows of overlapping areas.
bool copyNeedsTemporary(const SRECT& rect, SPOINT to, BackgroundThreadManager* threads)
{
    const int64_t w = int64_t(rect.xmax) - rect.xmin, h = int64_t(rect.ymax) - rect.ymin;
    const bool inside = to.x >= rect.xmin && to.x <= rect.xmax && to.y >= rect.ymin && to.y <= rect.ymax;
    const bool after = to.y > rect.ymin || (to.y == rect.ymin && to.x > rect.xmin);
    const bool overlapsBelow
        = to.y > rect.ymin && to.y < rect.ymax && to.x < rect.xmax && int64_t(to.x) + w > rect.xmin;
    if ((inside && after) || overlapsBelow)
        return true;
    const bool parallel = threads && !threads->isDisabled() && threads->threadCount() >= 2;
    if (!blitWantsWorkers(w, h) || !parallel)
        return false;
    // Touching edges count as overlapping.
    return to.x <= rect.xmax && to.x + w >= rect.xmin && to.y <= rect.ymax && to.y + h >= rect.ymin;
}

// copyPixels after its arguments are taken, answering the rectangle it wrote.
SurfaceRect copyPixelsBetween(BitmapDataCore* receiver, BitmapDataCore* source, const SRECT& given, SPOINT to,
    BitmapDataCore* alpha, SPOINT alphaAt, bool mergeAlpha);

} // namespace

void BitmapDataObject::copyPixels(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, BitmapDataObject* alphaBitmapData, ScriptObject* alphaPoint, bool mergeAlpha)
{
    copyPixelsWritten(sourceBitmapData, sourceRect, destPoint, alphaBitmapData, alphaPoint, mergeAlpha);
}

SurfaceRect BitmapDataObject::copyPixelsWritten(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, BitmapDataObject* alphaBitmapData, ScriptObject* alphaPoint, bool mergeAlpha)
{
    const SourceArguments a = takeSource(this, playerToplevel(), sourceBitmapData, sourceRect, destPoint);
    BitmapDataCore* alpha = alphaBitmapData ? alphaBitmapData->requireCore(true) : nullptr;
    // 1. Read the alpha point, then copy.
    const SPOINT alphaAt = alphaPoint ? toPoint(alphaPoint) : SPOINT { 0, 0 };
    BitmapDataSpan span(a.receiver->player(), ".rend.bitmapdata.copypixels", telemetryId());
    const SurfaceRect written
        = copyPixelsBetween(a.receiver, a.source, a.sourceRect, a.destPoint, alpha, alphaAt, mergeAlpha);
    if (!written.isEmpty())
        span.setRect(written.xmin, written.xmax, written.ymin, written.ymax);
    return written;
}

namespace {

SurfaceRect copyPixelsBetween(BitmapDataCore* receiver, BitmapDataCore* source, const SRECT& given, SPOINT to,
    BitmapDataCore* alpha, SPOINT alphaAt, bool mergeAlpha)
{
    // 2. Only a transparent alpha bitmap with pixels masks anything.
    if (alpha
        && (alpha->getWidth() <= 0 || alpha->getHeight() <= 0 || !alpha->pixelsValid()
            || !alpha->transparent()))
        alpha = nullptr;
    if (!receiver->pixelsValid() || !source->pixelsValid())
        return {};
    CorePlayer* player = receiver->player();
    BackgroundThreadManager* threads = threadsOf(player);
    // 3. The copy's own clip, done first, so that a temporary holds only
    // pixels that exist.
    SurfaceRect from, onto;
    if (!clipBlitRects(source->getWidth(), source->getHeight(), receiver->getWidth(), receiver->getHeight(),
            SurfaceRect { given.xmin, given.xmax, given.ymin, given.ymax }, to, &from, &onto))
        return {};
    SPOINT at { onto.xmin, onto.ymin };
    SPOINT alphaFrom { int32_t(int64_t(alphaAt.x) + from.xmin - std::min(given.xmin, given.xmax)),
        int32_t(int64_t(alphaAt.y) + from.ymin - std::min(given.ymin, given.ymax)) };
    std::unique_ptr<PixelSurface> temporary;
    BlitSource blit;
    blit.initFromSurface(source->surface());
    if (source == receiver && copyNeedsTemporary(given, to, threads)) {
        const int32_t w = from.xmax - from.xmin, h = from.ymax - from.ymin;
        View* view = viewOf(player);
        temporary.reset(view ? view->createPixelSurface(
                            w, h, int32_t(source->surface()->format()), PixelSurface::kCpuAccessible)
                             : nullptr);
        if (!temporary || !temporary->hasPixels()
            || !blitPixels(
                blit, temporary.get(), from, SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr, nullptr))
            return {};
        blit.release();
        blit = BlitSource {};
        blit.initFromSurface(temporary.get());
        from = SurfaceRect { 0, w, 0, h };
    }
    // 4. Blit the pixels, masked by the alpha bitmap if there is one.
    SurfaceRect written;
    const bool copied = blitPixels(blit, receiver->surface(), from, at, alpha ? alpha->surface() : nullptr,
        alpha ? &alphaFrom : nullptr, !mergeAlpha, &written, threads);
    blit.release();
    // 5. Mark the written area changed.
    if (!copied || written.isEmpty())
        return {};
    receiver->markChanged(SRECT { written.xmin, written.xmax, written.ymin, written.ymax }, true);
    return written;
}

// The part of a new width x height bitmap a copy of sourceRect to destPoint
// from source will overwrite, found as the copy finds it; none when the
// source has no own pixels yet (its pixels are made by the copy's first
// step).
SurfaceRect foreseenCopy(BitmapDataCore* source, int32_t width, int32_t height, const SRECT& given, SPOINT to)
{
    SurfaceRect from, unfilled;
    if (!source || !source->pixelsValid()
        || !clipBlitRects(source->getWidth(), source->getHeight(), width, height,
            SurfaceRect { given.xmin, given.xmax, given.ymin, given.ymax }, to, &from, &unfilled))
        return {};
    return unfilled;
}

// newWithCopy's body: a new bitmap over a core filled but for unfilled, then
// copy(object), answering the rectangle it wrote.
template <class Copy>
BitmapDataObject* newFilledBesides(PlayerToplevel* toplevel, int32_t width, int32_t height, bool transparent,
    uint32_t fillColor, SurfaceRect unfilled, Copy&& copy)
{
    PlayerTvmCore* vm = toplevel->playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (!player)
        raiseInvalidBitmapData(toplevel);
    auto* core = new BitmapDataCore(player, width, height, transparent, fillColor, true, &unfilled);
    if (!core->hasPixels()) {
        core->removeUser(nullptr);
        raiseInvalidBitmapData(toplevel);
    }
    BitmapDataObject* object = BitmapDataObject::newOverNewCore(toplevel, core);
    // Whatever way the copy ends (an error, a failed blit), the hole it
    // leaves is filled: the bitmap never shows what the memory held.
    struct HoleFill {
        BitmapDataCore* core;
        SurfaceRect hole;
        uint32_t colour;
        ~HoleFill()
        {
            if (!hole.isEmpty())
                core->fillNew(hole, colour);
        }
    } pending { core, unfilled, fillColor };
    const SurfaceRect written = copy(object);
    if (written.xmin == unfilled.xmin && written.xmax == unfilled.xmax && written.ymin == unfilled.ymin
        && written.ymax == unfilled.ymax) {
        pending.hole = {};
    } else if (!written.isEmpty()) {
        // A copy that wrote elsewhere than foreseen: fill, then copy again,
        // the order of a constructed bitmap and a copy.
        core->fillNew(unfilled, fillColor);
        pending.hole = {};
        copy(object);
    }
    return object;
}

} // namespace

BitmapDataObject* BitmapDataObject::newWithCopy(PlayerToplevel* toplevel, int32_t width, int32_t height,
    bool transparent, uint32_t fillColor, BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint)
{
    // None foreseen when an argument would stop the copy.
    const SurfaceRect unfilled = sourceBitmapData && sourceRect && destPoint
        ? foreseenCopy(sourceBitmapData->bitmapCore(), width, height, rectangleToIntegerRect(sourceRect),
            toPoint(destPoint))
        : SurfaceRect {};
    return newFilledBesides(
        toplevel, width, height, transparent, fillColor, unfilled, [&](BitmapDataObject* object) {
            return object->copyPixelsWritten(
                sourceBitmapData, sourceRect, destPoint, nullptr, nullptr, false);
        });
}

BitmapDataObject* BitmapDataObject::newWithCopy(PlayerToplevel* toplevel, int32_t width, int32_t height,
    bool transparent, uint32_t fillColor, BitmapDataObject* sourceBitmapData, const SRECT& sourceRect,
    SPOINT destPoint)
{
    const SurfaceRect unfilled = sourceBitmapData
        ? foreseenCopy(sourceBitmapData->bitmapCore(), width, height, sourceRect, destPoint)
        : SurfaceRect {};
    return newFilledBesides(
        toplevel, width, height, transparent, fillColor, unfilled, [&](BitmapDataObject* object) {
            // As copyPixels takes its arguments.
            BitmapDataCore* receiver = object->requireCore(true);
            toplevel->checkNull(sourceBitmapData, "sourceBitmapData");
            BitmapDataCore* source = sourceBitmapData->requireCore(true);
            return copyPixelsBetween(
                receiver, source, sourceRect, destPoint, nullptr, SPOINT { 0, 0 }, false);
        });
}

void BitmapDataObject::fillRect(ScriptObject* rect, uint32_t color)
{
    BitmapDataCore* receiver = requireCore(true);
    playerToplevel()->checkNull(rect, "rect");
    const SRECT r = rectangleToIntegerRect(rect);
    const bool transparent = receiver->transparent();
    const uint32_t word = transparent ? preparedColour(color, true) : color | 0xFF000000u;
    // Zeroes over every pixel that could differ from 0 leave none.
    const bool clears = word == 0 && receiver->pixelsValid() && receiver->inkWithin(r);
    // The fill clips to the surface; the rectangle is marked as given.
    if (receiver->pixelsValid() && !r.isEmpty())
        receiver->surface()->fillRect(SurfaceRect { r.xmin, r.xmax, r.ymin, r.ymax }, word);
    receiver->markChanged(r, true);
    if (clears)
        receiver->clearedToZero();
}

void BitmapDataObject::floodFill(int32_t x, int32_t y, uint32_t color)
{
    BitmapDataCore* receiver = requireCore(true);
    if (!receiver->pixelsValid())
        return;
    const SurfaceRect whole { 0, receiver->getWidth(), 0, receiver->getHeight() };
    SurfaceRect changed;
    if (::floodFill(
            receiver->surface(), whole, x, y, preparedColour(color, receiver->transparent()), &changed))
        receiver->markChanged(SRECT { changed.xmin, changed.xmax, changed.ymin, changed.ymax }, true);
}

void BitmapDataObject::scroll(int32_t x, int32_t y)
{
    BitmapDataCore* receiver = requireCore(true);
    receiver->scroll(x, y);
    receiver->markWholeChanged(true);
}

ScriptObject* BitmapDataObject::getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor)
{
    BitmapDataCore* receiver = requireCore(true);
    const SurfaceRect whole { 0, receiver->getWidth(), 0, receiver->getHeight() };
    SurfaceRect found;
    if (!::getColorBoundsRect(receiver->surface(), whole, mask,
            preparedColour(color, receiver->transparent()), &found, findColor))
        return nullptr;
    return atomPointer<ScriptObject>(playerToplevel()->newRectangle(
        found.xmin, found.ymin, found.xmax - found.xmin, found.ymax - found.ymin));
}

int32_t BitmapDataObject::pixelDissolve(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, int32_t randomSeed, int32_t numPixels, uint32_t fillColor)
{
    PlayerToplevel* toplevel = playerToplevel();
    const SourceArguments a = takeSource(this, toplevel, sourceBitmapData, sourceRect, destPoint);
    BitmapDataCore* receiver = a.receiver;
    BitmapDataCore* source = a.source;
    // 1. A negative pixel count is an error.
    if (numPixels < 0)
        toplevel->throwRangeError(
            kNegativeParameterError, core()->internStringLatin1("numPixels"), core()->internInt(numPixels));
    // 2. Later content hands the fill premultiplied whatever the format.
    CorePlayer* player = receiver->player();
    if (player && player->currentQMVVersion() > 9)
        fillColor = preparedColour(fillColor, true);
    // 3. Dissolve when both bitmaps have pixels, keeping the next seed.
    const SRECT& r = a.sourceRect;
    const SPOINT to = a.destPoint;
    uint32_t next = uint32_t(randomSeed);
    if (receiver->pixelsValid() && source->pixelsValid())
        next = ::pixelDissolve(source->surface(), SurfaceRect { r.xmin, r.xmax, r.ymin, r.ymax },
            receiver->surface(), to, uint32_t(randomSeed), uint32_t(numPixels), fillColor, viewOf(player));
    // 4. Mark the destination area changed and return the seed.
    receiver->markChanged(changedArea(r, to), true);
    return int32_t(next);
}

bool BitmapDataObject::hitTest(ScriptObject* firstPoint, uint32_t firstAlphaThreshold, Atom secondObject,
    ScriptObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold)
{
    BitmapDataCore* receiver = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    // 1. Read the first point and clamp the thresholds.
    toplevel->checkNull(firstPoint, "firstPoint");
    const SPOINT at = toPoint(firstPoint);
    const uint32_t threshold = std::min<uint32_t>(firstAlphaThreshold, 255);
    const uint32_t secondThreshold = std::min<uint32_t>(secondAlphaThreshold, 255);
    auto checkPlacement = [&](SPOINT placed, const BitmapDataCore* bitmap, const char* name) {
        if (int64_t(placed.x) + bitmap->getWidth() > INT32_MAX
            || int64_t(placed.y) + bitmap->getHeight() > INT32_MAX)
            toplevel->throwArgumentError(kInvalidArgumentValueError, core()->internStringLatin1(name));
    };
    // 2. A Rectangle, a Point, else a bitmap.
    ScriptObject* second = atomIsObject(secondObject) ? atomPointer<ScriptObject>(secondObject) : nullptr;
    if (isPlatformInstance(toplevel, second, platformlib::classes::Rectangle)) {
        checkPlacement(at, receiver, "firstPoint");
        return receiver->hitTestRect(at, threshold, rectangleToIntegerRect(second));
    }
    if (isPlatformInstance(toplevel, second, platformlib::classes::Point)) {
        checkPlacement(at, receiver, "firstPoint");
        return receiver->hitTestPoint(at, threshold, toPoint(second));
    }
    BitmapDataObject* data = dynamic_cast<BitmapDataObject*>(second);
    if (auto* shown = dynamic_cast<BitmapObject*>(second)) {
        const Atom value = shown->getBitmapData();
        data = atomIsObject(value) ? dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(value))
                                   : nullptr;
    }
    if (!data || data->isDisposed())
        toplevel->throwArgumentError(
            kIncorrectTypeError, core()->internStringLatin1("0"), core()->internStringLatin1("BitmapData"));
    // 3. A bitmap needs its own point, which must place it in range.
    checkPlacement(at, receiver, "firstPoint");
    toplevel->checkNull(secondBitmapDataPoint, "secondBitmapDataPoint");
    BitmapDataCore* secondCore = data->requireCore(true);
    const SPOINT secondAt = toPoint(secondBitmapDataPoint);
    checkPlacement(secondAt, secondCore, "secondBitmapDataPoint");
    // 6. Test the two bitmaps against each other.
    return receiver->hitTestBitmap(at, threshold, secondCore, secondAt, secondThreshold);
}

} // namespace tvmplus

SurfaceRect copyBitmapDataPixels(BitmapDataCore* receiver, BitmapDataCore* source, const SRECT& sourceRect,
    SPOINT to, BitmapDataCore* alpha, SPOINT alphaAt, bool mergeAlpha)
{
    return tvmplus::copyPixelsBetween(receiver, source, sourceRect, to, alpha, alphaAt, mergeAlpha);
}
