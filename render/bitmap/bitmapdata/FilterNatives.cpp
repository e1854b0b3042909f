// render/bitmap/bitmapdata/FilterNatives.cpp: a filter run from a source
// bitmap into the receiver, and the area a filter's output would cover.
// Both take the native record behind the script filter object.
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tvmplus {

namespace {

constexpr int32_t kFilterCannotApplyError = 2077;

// A filter object without a record (a plain BitmapFilter) is no filter.
const SBitmapFilter* recordOf(PlayerToplevel* toplevel, BitmapFilterObject* filterObject)
{
    const SBitmapFilter* filter = filterObject->getFilter();
    if (!filter) {
        TvmCore* core = toplevel->core();
        toplevel->throwArgumentError(kIncorrectTypeError, core->internStringLatin1("filterObject"),
            core->internStringLatin1("Filter"));
    }
    return filter;
}

bool fitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// {a, b} ordered, false when either end leaves 32 bits.
bool orderedSpan(int64_t a, int64_t b, int32_t* lo, int32_t* hi)
{
    if (!fitsInt32(a) || !fitsInt32(b))
        return false;
    *lo = int32_t(std::min(a, b));
    *hi = int32_t(std::max(a, b));
    return true;
}

} // namespace

void BitmapDataObject::applyFilter(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, BitmapFilterObject* filterObject)
{
    PlayerToplevel* toplevel = playerToplevel();
    // 1. The receiver, the null arguments, the source; then the filter is
    // readied for the source and its record taken.
    BitmapDataCore* receiver = requireCore(true);
    toplevel->checkNull(sourceBitmapData, "sourceBitmapData");
    toplevel->checkNull(sourceRect, "sourceRect");
    toplevel->checkNull(destPoint, "destPoint");
    toplevel->checkNull(filterObject, "filterObject");
    BitmapDataCore* source = sourceBitmapData->requireCore(true);
    filterObject->prepareFilter(sourceBitmapData);
    const SBitmapFilter* filter = recordOf(toplevel, filterObject);

    // 2. The source rectangle unclipped, the point truncated.
    const SRECT r = rectangleToIntegerRect(sourceRect);
    const SurfaceRect srcRect { r.xmin, r.xmax, r.ymin, r.ymax };
    const SPOINT at = toPoint(destPoint);
    const SurfaceRect bounds { 0, source->getWidth(), 0, source->getHeight() };
    const FilterScale scale;

    // 3. The area the output covers.
    SurfaceRect out;
    if (!filter->generateRect(bounds, srcRect, &out, 1, scale))
        raiseInvalidBitmapData(toplevel);

    // 4-6. The marked area D starts at the point moved by the output's
    // offset; apply is handed D moved once more, as each filter adds its
    // own outward extent back. Every sum is checked in 64 bits.
    const int64_t ox = int64_t(out.xmin) - srcRect.xmin, oy = int64_t(out.ymin) - srcRect.ymin;
    const int64_t left = int64_t(at.x) + ox, top = int64_t(at.y) + oy;
    const int64_t width = int64_t(out.xmax) - out.xmin, height = int64_t(out.ymax) - out.ymin;
    SRECT marked;
    SurfaceRect handed;
    if (!orderedSpan(left, left + width, &marked.xmin, &marked.xmax)
        || !orderedSpan(top, top + height, &marked.ymin, &marked.ymax)
        || !orderedSpan(marked.xmin + ox, int64_t(marked.xmax) + ox, &handed.xmin, &handed.xmax)
        || !orderedSpan(marked.ymin + oy, int64_t(marked.ymax) + oy, &handed.ymin, &handed.ymax))
        raiseInvalidBitmapData(toplevel);

    // 7. The handed size must be one the player allows for a bitmap.
    CorePlayer* player = receiver->player();
    const int version = player ? player->currentQMVVersion() : 10;
    if (!CorePlayer::isBitmapSizeAllowed(handed.xmax - handed.xmin, handed.ymax - handed.ymin, version))
        raiseInvalidBitmapData(toplevel);

    // 8. The pixel work. A filter that fails raises past the marking, maybe
    // with some pixels written: the ink takes them first.
    receiver->widenInk(std::min(marked.xmin, handed.xmin), std::max(marked.xmax, handed.xmax),
        std::min(marked.ymin, handed.ymin), std::max(marked.ymax, handed.ymax));
    FilterEnvironment environment;
    environment.movieVersion = version;
    environment.threads = player && player->globals() ? player->globals()->backgroundThreads() : nullptr;
    if (!filter->apply(source->surface(), srcRect, receiver->surface(), handed, bounds, scale, environment))
        toplevel->throwIllegalOperationError(kFilterCannotApplyError);
    receiver->markChanged(marked, true);
}

ScriptObject* BitmapDataObject::generateFilterRect(ScriptObject* sourceRect, BitmapFilterObject* filterObject)
{
    PlayerToplevel* toplevel = playerToplevel();
    // 1. No commit: a bitmap still showing its backing gets no surface.
    BitmapDataCore* core = requireCore(false);
    toplevel->checkNull(sourceRect, "sourceRect");
    toplevel->checkNull(filterObject, "filterObject");
    const SBitmapFilter* filter = recordOf(toplevel, filterObject);

    // 2. The rectangle clipped to the bitmap.
    const SRECT r = rectangleToIntegerRect(sourceRect);
    const SurfaceRect bounds { 0, core->getWidth(), 0, core->getHeight() };
    SurfaceRect clipped { std::max(r.xmin, bounds.xmin), std::min(r.xmax, bounds.xmax),
        std::max(r.ymin, bounds.ymin), std::min(r.ymax, bounds.ymax) };
    if (clipped.isEmpty())
        clipped = SurfaceRect {};

    // 3. A filter whose area leaves 32 bits answers an empty rectangle.
    SurfaceRect out;
    if (!filter->generateRect(bounds, clipped, &out, 1, FilterScale {}))
        out = SurfaceRect {};
    const BoundsRecord area { double(out.xmin), double(out.ymin), double(out.xmax), double(out.ymax) };
    return atomPointer<ScriptObject>(toplevel->newRectangleFromBounds(area));
}

} // namespace tvmplus
