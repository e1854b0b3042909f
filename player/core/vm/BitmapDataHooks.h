// player/core/vm/BitmapDataHooks.h
//
// What code below the bitmap-data target asks of a script value that may
// be a BitmapData (or a Bitmap showing one): the bitmap-data target, added
// later in the build order, installs the table at start-up. Without a
// table no value is a BitmapData.
#pragma once

#include <cstdint>
#include <memory>

class BitmapDataCore;
class CorePlayer;
class SBitmapCore;

namespace tvmplus {

class BitmapDataObject;
class PlayerToplevel;
class ScriptObject;

struct BitmapDataHooks {
    // The core of a BitmapData, or of the BitmapData a Bitmap shows, whose
    // pixels still exist; null for anything else.
    BitmapDataCore* (*toBitmapData)(ScriptObject* object);
    // The core of a BitmapData as the bitmap display nodes draw it, and
    // whether it still has pixels; null when the object is no BitmapData.
    SBitmapCore* (*bitmapOf)(ScriptObject* object, bool* hasPixels);
    // A new BitmapData showing the pixels of bitmap (a library bitmap or
    // another BitmapData's core), as a drawing's bitmap fill reads back.
    ScriptObject* (*newBitmapDataOver)(PlayerToplevel* toplevel, CorePlayer* player, SBitmapCore* bitmap);
    // A new BitmapData showing a library bitmap, which it keeps alive for
    // as long as it shows it (the movie may let go of the character first).
    ScriptObject* (*newBitmapDataShowing)(
        PlayerToplevel* toplevel, CorePlayer* player, const std::shared_ptr<SBitmapCore>& bitmap);

    // Draws into a BitmapData's own pixels: its changes committed, its
    // pixels locked for draw (32-bit words, rows top first, rowBytes
    // apart), then (0, 0) to (width, height), clipped to the bitmap,
    // marked changed. False, drawing nothing, when it has no pixels.
    using DrawPixels
        = void (*)(void* context, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes);
    bool (*drawInto)(BitmapDataObject* bitmap, int32_t width, int32_t height, DrawPixels draw, void* context);

    static const BitmapDataHooks* get();
    static void install(const BitmapDataHooks* hooks);
};

} // namespace tvmplus
