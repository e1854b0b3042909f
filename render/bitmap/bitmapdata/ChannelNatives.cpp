// render/bitmap/bitmapdata/ChannelNatives.cpp: the natives that combine a
// source bitmap into the receiver channel by channel, the receiver's
// colour transform and the comparison of two bitmaps.
#include "gen/platform/ColorTransform.h"
#include "gen/platform/Point.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataErrors.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/ChannelOps.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"
#include "render/bitmap/bitmapdata/SourceArguments.h"
#include "render/software/raster/Blit.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tvmplus {

// takeSource turns the script arguments into the receiver's core, the source core, an integer
// rectangle and a point. The :: on the next call matters: an unqualified copyChannel inside this
// member would find the member itself and not the pixel routine.
void BitmapDataObject::copyChannel(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, uint32_t sourceChannel, uint32_t destChannel)
{
    const SourceArguments a = takeSource(this, playerToplevel(), sourceBitmapData, sourceRect, destPoint);
    ::copyChannel(a.receiver, a.source->surface(), a.sourceRect, a.destPoint, sourceChannel, destChannel);
    // The rectangle and point are still the unclipped ones; the pixel routine clips into copies of
    // its own.
    a.receiver->markChanged(changedArea(a.sourceRect, a.destPoint), true);
}

void BitmapDataObject::merge(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
    uint32_t alphaMultiplier)
{
    const SourceArguments a = takeSource(this, playerToplevel(), sourceBitmapData, sourceRect, destPoint);
    // The order is fixed by mergePixels, which takes entries 0 to 2 as red, green and blue and
    // entry 3 as alpha.
    const uint32_t multipliers[4] = { redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier };
    mergePixels(a.receiver, a.source->surface(), a.sourceRect, a.destPoint, multipliers);
    a.receiver->markChanged(changedArea(a.sourceRect, a.destPoint), true);
}

void BitmapDataObject::paletteMap(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, ArrayObject* redArray, ArrayObject* greenArray, ArrayObject* blueArray,
    ArrayObject* alphaArray)
{
    const SourceArguments a = takeSource(this, playerToplevel(), sourceBitmapData, sourceRect, destPoint);
    ArrayObject* arrays[4] = { redArray, greenArray, blueArray, alphaArray };
    // One block holds all four tables of 256 entries, and tables points into it, so it must not be
    // resized and must outlive the call below. The zero fill decides what a short array does: with
    // ten entries in redArray, a source red of 200 finds 0 and contributes nothing.
    std::vector<int32_t> storage(4 * 256, 0);
    const int32_t* tables[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The table pointer stays null, which makes the pixel routine pass this channel through
        // unchanged.
        if (!arrays[i])
            continue;
        int32_t* table = storage.data() + 256 * i;
        // A channel value is a byte, so entries past 255 could not be reached and are not read.
        const uint32_t count = std::min<uint32_t>(arrays[i]->getLength(), 256);
        for (uint32_t k = 0; k < count; ++k)
            table[k] = core()->atomToInt32(arrays[i]->getUintProperty(k));
        // Set once the table is filled; all script values are converted before the pixel routine
        // locks a surface.
        tables[i] = table;
    }
    ::paletteMap(a.source->surface(), a.receiver, a.sourceRect, a.destPoint, tables);
    a.receiver->markChanged(changedArea(a.sourceRect, a.destPoint), true);
}

uint32_t BitmapDataObject::threshold(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
    ScriptObject* destPoint, String* operationStr, uint32_t thresholdValue, uint32_t color, uint32_t mask,
    bool copySource)
{
    PlayerToplevel* toplevel = playerToplevel();
    const SourceArguments a
        = takeSource(this, toplevel, sourceBitmapData, sourceRect, destPoint, &operationStr);
    // The position in this list is the operation code that thresholdPixels switches on, so the two
    // orders must stay in step: ">=" is found at 5 and runs case 5.
    static const char* const kOperations[] = { "<", ">", "==", "!=", "<=", ">=" };
    // Interned, so that a string built at run time compares by identity.
    String* interned = core()->internString(operationStr);
    int32_t operation = -1;
    for (int32_t i = 0; i < 6; ++i)
        if (interned == core()->internStringLatin1(kOperations[i]))
            operation = i;
    // A string that matches no entry leaves -1 and raises the error before a pixel is touched.
    if (operation < 0)
        toplevel->throwArgumentError(
            kIncorrectTypeError, core()->internStringLatin1("0"), core()->internStringLatin1("Operation"));
    const uint32_t count = thresholdPixels(a.source->surface(), a.receiver, a.sourceRect, a.destPoint,
        thresholdValue, color, mask, operation, copySource);
    // The area extends from the point by the rectangle's signed size.
    const SRECT area { a.destPoint.x,
        saturateInt32(int64_t(a.destPoint.x) + a.sourceRect.xmax - a.sourceRect.xmin), a.destPoint.y,
        saturateInt32(int64_t(a.destPoint.y) + a.sourceRect.ymax - a.sourceRect.ymin) };
    // An empty source rectangle is handed on as it is, not moved to the point. Otherwise a
    // rectangle from x 10 to 30 drawn at x 5 marks 5 to 25.
    a.receiver->markChanged(a.sourceRect.isEmpty() ? a.sourceRect : area, true);
    return count;
}

void BitmapDataObject::colorTransform(ScriptObject* rect, ScriptObject* colorTransform)
{
    // The receiver is checked ahead of the arguments, and rect ahead of colorTransform, which
    // settles the error reported when several are wrong.
    BitmapDataCore* receiver = requireCore(true);
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(rect, "rect");
    toplevel->checkNull(colorTransform, "colorTransform");
    const SRECT r = rectangleToIntegerRect(rect);
    const ColorTransform cx = toColorTransform(colorTransform);
    // Clipped to the surface here; the unclipped rectangle is marked.
    const SurfaceRect inside { std::max(r.xmin, 0), std::min(r.xmax, receiver->getWidth()),
        std::max(r.ymin, 0), std::min(r.ymax, receiver->getHeight()) };
    // A transform without flags changes nothing, so the pixels are skipped. The rectangle is
    // tested both as given and clipped: on a surface 8 wide, -5 to 10 becomes 0 to 8, while 9 to
    // 12 leaves nothing. The marking below happens in each of these cases.
    if (cx.flags && !r.isEmpty() && !inside.isEmpty() && receiver->pixelsValid())
        applyColorTransformToSurface(receiver->surface(), inside, cx, nullptr);
    receiver->markChanged(r, true);
}

Atom BitmapDataObject::compare(BitmapDataObject* otherBitmapData)
{
    BitmapDataCore* receiver = requireCore(true);
    playerToplevel()->checkNull(otherBitmapData, "otherBitmapData");
    BitmapDataCore* other = otherBitmapData->requireCore(true);
    BitmapDataCore* difference = nullptr;
    const int32_t result = compareBitmapData(receiver, other, &difference);
    // No difference core means 0, -3 or -4, which goes back as a number. The result 1 comes only
    // together with a core, so script receives the object in its place.
    if (!difference)
        return intToAtom(result);
    // Wrapping has to come before the release below, since the new core starts with a single
    // reference and would otherwise lose its last one.
    BitmapDataObject* wrapped = wrapCore(playerToplevel(), difference);
    // The construction's own reference goes; the object's stays.
    difference->removeUser(nullptr);
    return wrapped->toAtom();
}

} // namespace tvmplus
