// render/bitmap/bitmapdata/NativeArguments.h: conversions of script
// arguments that several bitmap-data natives share.
#pragma once

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Point.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayGeometry.h"
#include "render/software/raster/PixelOps.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"

#include <algorithm>
#include <cstdint>

namespace tvmplus {

// A script Point's x and y, each truncated toward zero to 32 bits.
inline SPOINT toPoint(ScriptObject* point)
{
    platformlib::PointSlotsAccess<> fields(point);
    return SPOINT { doubleToInt32(fields.x()), doubleToInt32(fields.y()) };
}

// The rectangle marked changed: the source rectangle's size placed at the
// point, extending in the direction of each size's sign.
inline SRECT changedArea(const SRECT& sourceRect, SPOINT at)
{
    if (sourceRect.isEmpty())
        return sourceRect;
    const int64_t w = int64_t(sourceRect.xmax) - sourceRect.xmin,
                  h = int64_t(sourceRect.ymax) - sourceRect.ymin;
    const int64_t x0 = std::min<int64_t>(at.x, at.x + w), x1 = std::max<int64_t>(at.x, at.x + w);
    const int64_t y0 = std::min<int64_t>(at.y, at.y + h), y1 = std::max<int64_t>(at.y, at.y + h);
    return SRECT { saturateInt32(x0), saturateInt32(x1), saturateInt32(y0), saturateInt32(y1) };
}

// A script ColorTransform as the player's record: multipliers x 256 and
// offsets truncated, each wrapped to 16 bits; kind flags derived.
inline ColorTransform toColorTransform(ScriptObject* transform)
{
    platformlib::ColorTransformSlotsAccess<> fields(transform);
    ColorTransform cx;
    auto scaled = [](double v) { return int16_t(uint16_t(uint32_t(doubleToInt32(v * 256)))); };
    auto offset = [](double v) { return int16_t(uint16_t(uint32_t(doubleToInt32(v)))); };
    cx.redMultiplier = scaled(fields.redMultiplier());
    cx.greenMultiplier = scaled(fields.greenMultiplier());
    cx.blueMultiplier = scaled(fields.blueMultiplier());
    cx.alphaMultiplier = scaled(fields.alphaMultiplier());
    cx.redOffset = offset(fields.redOffset());
    cx.greenOffset = offset(fields.greenOffset());
    cx.blueOffset = offset(fields.blueOffset());
    cx.alphaOffset = offset(fields.alphaOffset());
    cx.updateFlags();
    return cx;
}

// A straight-alpha script colour as a transparent bitmap stores it
// (premultiplied); an opaque bitmap's routines force the alpha themselves.
inline uint32_t preparedColour(uint32_t colour, bool transparent)
{
    return transparent ? scalePixelByAlpha(colour | 0xFF000000u, colour >> 24) : colour;
}

// Whether object is an instance of platform class classNumber or of a
// subclass of it.
inline bool isPlatformInstance(PlayerToplevel* toplevel, ScriptObject* object, int32_t classNumber)
{
    return object && object->traits()->isSubtype(toplevel->platformClass(classNumber)->ivtable()->traits());
}

} // namespace tvmplus
