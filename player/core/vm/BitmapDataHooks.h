// player/core/vm/BitmapDataHooks.h
//
// What code below the bitmap-data target asks of a script value that may
// be a BitmapData (or a Bitmap showing one): the bitmap-data target, added
// later in the build order, installs the table at start-up. Without a
// table no value is a BitmapData.
#pragma once

class BitmapDataCore;
class SBitmapCore;

namespace tvmplus {

class ScriptObject;

struct BitmapDataHooks {
    // The core of a BitmapData, or of the BitmapData a Bitmap shows, whose
    // pixels still exist; null for anything else.
    BitmapDataCore* (*toBitmapData)(ScriptObject* object);
    // The core of a BitmapData as the bitmap display nodes draw it, and
    // whether it still has pixels; null when the object is no BitmapData.
    SBitmapCore* (*bitmapOf)(ScriptObject* object, bool* hasPixels);

    static const BitmapDataHooks* get();
    static void install(const BitmapDataHooks* hooks);
};

} // namespace tvmplus
