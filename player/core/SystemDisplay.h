// player/core/SystemDisplay.h
//
// The pixel surface a view lends the player (PlayerSystemDisplay::acquireSystemDisplay).
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

class BitmapCacheItem;
class PixelSurface;
class View;

// At most one pixel surface of a view that the player lends out, kept
// between uses while it is large enough. Width and height are stored
// twice (the second inverted) and verified on every reuse.
struct SystemDisplay {
    View* view = nullptr;
    std::unique_ptr<PixelSurface> surface;
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthCheck = -1;
    int32_t heightCheck = -1;
    int32_t format = 0;
    // The rectangle of the current use.
    SRECT clip;
    // Its entry in the player's bitmap cache, which may throw the
    // display away while it is not in use; it goes first.
    std::unique_ptr<BitmapCacheItem> cacheItem;
    SystemDisplay();
    ~SystemDisplay();
};
