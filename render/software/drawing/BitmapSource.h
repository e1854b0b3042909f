// render/software/drawing/BitmapSource.h
//
// How a bitmap fill finds the pixels of a script BitmapData. The
// BitmapData class lives in a target above this one, so it registers a
// resolver here at start-up; without one no BitmapData has pixels to show.
#pragma once

#include "render/software/drawing/GraphicsNatives.h"

class SBitmapCore;

namespace tvmplus {
class BitmapDataObject;
} // namespace tvmplus

namespace graphics {

struct BitmapLookup {
    enum Status : uint8_t { kNull, kNotBitmapData, kDisposed, kFound };
    Status status = kNull;
    // Set for kFound: the BitmapData's core, which the fill's
    // BitmapReference binds to the node.
    SBitmapCore* core = nullptr;
};

using BitmapResolver = BitmapLookup (*)(tvmplus::BitmapDataObject* object);

void setBitmapResolver(BitmapResolver resolver);
BitmapResolver bitmapResolver();

// beginBitmapFill and lineBitmapStyle from a BitmapData (the call's type
// check refused any other object): null is error 2007 naming "bitmap"; a
// disposed BitmapData, or any without a resolver, is error 2015.
GraphicsError bitmapStyleOf(SObject* node, bool isLine, tvmplus::BitmapDataObject* bitmap,
    const ScriptMatrix* matrix, bool repeat, bool smooth);

} // namespace graphics
