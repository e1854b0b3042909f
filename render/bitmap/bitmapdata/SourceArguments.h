// render/bitmap/bitmapdata/SourceArguments.h: the checks and conversions of
// the members that read a source bitmap's rectangle onto a point of the
// receiver.
#pragma once

#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/RectangleConversion.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/bitmapdata/NativeArguments.h"

namespace tvmplus {

struct SourceArguments {
    BitmapDataCore* receiver;
    BitmapDataCore* source;
    SRECT sourceRect;
    SPOINT destPoint;
};

// The receiver's checks come first, then the null arguments in their
// order (operationStr only for threshold), then the source's own validity.
inline SourceArguments takeSource(BitmapDataObject* self, PlayerToplevel* toplevel, BitmapDataObject* source,
    ScriptObject* sourceRect, ScriptObject* destPoint, String* const* operationStr = nullptr)
{
    SourceArguments a;
    a.receiver = self->requireCore(true);
    toplevel->checkNull(source, "sourceBitmapData");
    toplevel->checkNull(sourceRect, "sourceRect");
    toplevel->checkNull(destPoint, "destPoint");
    if (operationStr)
        toplevel->checkNull(*operationStr, "operationStr");
    a.source = source->requireCore(true);
    a.sourceRect = rectangleToIntegerRect(sourceRect);
    a.destPoint = toPoint(destPoint);
    return a;
}

} // namespace tvmplus
