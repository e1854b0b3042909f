// text/classic/GlyphRenderNode.h
//
// GlyphRenderNode: the glyph render node of a text node drawn with advanced
// anti-aliasing: the glyphs queued on it at display-list build time, each
// given its coverage bitmap at paint time, and the table of the distinct
// stroke-modulation records they use.
//
// Invariants:
//  1. Every item's settingsIndex indexes settings.
//  2. An item with a bitmap holds one reference to it, let go by clear()
//     (the node rebuilt) or the destructor.
#pragma once

#include "text/classic/CSMTable.h"
#include "text/classic/base/CoverageBitmap.h"
#include "text/classic/base/GlyphDrawItem.h"

#include <cstdint>
#include <vector>

class CorePlayer;
class Saffron;

struct GlyphRenderNode {
    static constexpr int32_t kType = 4; // greyscale glyphs

    Saffron* saffron = nullptr;
    // The player the node's content runs in (abort flag, running version)
    // and the content's version.
    CorePlayer* player = nullptr;
    int32_t contentVersion = 0;
    // Composited through the GPU: the bitmap cache serves rotated glyphs
    // too.
    bool gpuComposited = false;
    std::vector<GlyphDrawItem> items;
    std::vector<CSMRecord> settings;

    GlyphRenderNode() = default;
    ~GlyphRenderNode() { clear(); }
    GlyphRenderNode(const GlyphRenderNode&) = delete;
    GlyphRenderNode& operator=(const GlyphRenderNode&) = delete;

    // Appends item, filing record in the settings table (equal records
    // share one slot); false, leaving the glyph out, when the 16-bit index
    // cannot name a new record.
    bool append(GlyphDrawItem item, const CSMRecord& record);
    void clear();
};
