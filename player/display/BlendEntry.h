// player/display/BlendEntry.h
//
// The blend groups a node is drawn in, as the render passes hand them down
// the tree: one entry per group, innermost first, each pointing at the one
// enclosing it. A node with a blend mode above normal opens a group; every
// node inside one opens a group of its own (normal or not), so the raster
// composites each subtree before it blends it into what lies below.
//
// Invariants:
//  1. An entry lives on the stack frame of the pass that pushed it, which
//     outlasts every shape filed under it; the raster copies what it keeps.
//  2. depth counts the chain, at most BlendEntry::kMaxDepth.
//  3. Every fill of a group carries the group's layer number at the
//     group's level, and no other group at that level has the same number.
#pragma once

#include <cstdint>

struct ColorTransform;

struct BlendEntry {
    static constexpr uint8_t kMaxDepth = 24;

    const BlendEntry* outer = nullptr;
    uint8_t depth = 1;
    // BlendMode.h's codes.
    uint8_t mode = 1;
    uint16_t layer = 0;
    // The colour transform the group takes over from its content: applied
    // once to the composited group, not to each shape in it.
    const ColorTransform* colour = nullptr;
    void* shader = nullptr;
};
