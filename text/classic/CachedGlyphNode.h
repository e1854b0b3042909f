// text/classic/CachedGlyphNode.h
//
// CachedGlyphNode: the glyph render node of a text-engine line drawn
// without advanced anti-aliasing, holding the glyphs queued on it. Each
// queued glyph holds one reference to its bitmap, let go when the node is
// rebuilt or destroyed.
#pragma once

#include "text/classic/base/CoverageBitmap.h"

#include <cstdint>
#include <vector>

class CorePlayer;
class Saffron;

struct CachedGlyphItem {
    // Device pixels, y growing downwards.
    int32_t left, right, top, bottom;
    CoverageBitmap* bitmap;
    uint16_t glyph;
    int32_t x, y; // the glyph's position in line units
};

struct CachedGlyphNode {
    static constexpr int32_t kType = 4; // greyscale glyphs

    Saffron* saffron = nullptr;
    // The movie the node's content runs in, and its version.
    CorePlayer* contentPlayer = nullptr;
    int32_t contentVersion = 0;
    // Composited through the GPU: coverage goes through a contrast table.
    bool gpuComposited = false;
    std::vector<CachedGlyphItem> items;

    CachedGlyphNode() = default;
    ~CachedGlyphNode() { clear(); }
    CachedGlyphNode(const CachedGlyphNode&) = delete;
    CachedGlyphNode& operator=(const CachedGlyphNode&) = delete;

    void clear()
    {
        for (CachedGlyphItem& item : items)
            CoverageBitmap::release(item.bitmap);
        items.clear();
    }
};
