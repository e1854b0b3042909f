// player/display/BitmapNodeHooks.h
//
// Where the renderer finds the pixels of a Bitmap node (character kind 12):
// the Bitmap display object that shows them lives above the display list
// (player/display/natives) and installs this table when it is first made.
#pragma once

#include <cstdint>

class SBitmapCore;
class SObject;
struct SRECT;

// What a Bitmap node shows: its bitmap, its pixelSnapping code (0 never,
// 1 always, 2 auto) and whether it is smoothed when resampled.
struct BitmapNodeSource {
    SBitmapCore* bitmap = nullptr;
    int32_t pixelSnapping = 2;
    bool smoothing = false;
};

struct BitmapNodeHooks {
    // Fills out for node; false when no Bitmap display object shows a
    // bitmap on it.
    bool (*source)(SObject* node, BitmapNodeSource* out);
    // Takes the pixels of node's bitmap that changed since the node was
    // last calculated (bitmap pixels, within the bitmap) into out, leaving
    // none recorded; false when no Bitmap object records them for node.
    bool (*takePixelChange)(SObject* node, SRECT* out);

    static void install(const BitmapNodeHooks* hooks);
    static const BitmapNodeHooks* installed();
};

// The source of a Bitmap node (character kind 12): what its Bitmap display
// object shows, else the bitmap its shape character is filled with (a
// timeline placement's); none for any other node.
BitmapNodeSource bitmapNodeSource(SObject* node);

// The changed pixels of a Bitmap node's bitmap, taken (see
// BitmapNodeHooks::takePixelChange); false for any other node.
bool takeBitmapPixelChange(SObject* node, SRECT* out);
