// player/display/BitmapNodeHooks.h
//
// Where the renderer finds the pixels of a Bitmap node (character kind 12):
// the Bitmap display object that shows them lives above the display list
// (player/display/natives) and installs this table when it is first made.
#pragma once

#include <cstdint>

class SBitmapCore;
class SObject;

struct BitmapNodeHooks {
    // The bitmap node shows and its pixelSnapping code (0 never, 1 always,
    // 2 auto); false when no Bitmap display object shows one on it.
    bool (*source)(SObject* node, SBitmapCore** bitmap, int32_t* pixelSnapping);

    static void install(const BitmapNodeHooks* hooks);
    static const BitmapNodeHooks* installed();
};
