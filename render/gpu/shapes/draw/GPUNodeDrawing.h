// render/gpu/shapes/draw/GPUNodeDrawing.h
//
// The display list's GPU node hooks: the renderer's frame, its stencil
// masks, and a node's own content drawn through it. A shape or morph
// character is decoded from its definition records into a render group, a
// drawing buffer is walked into GPU shapes and meshes, and each is drawn
// under the node's transform state. Static text draws each glyph from a
// mesh its font keeps between frames (GlyphMeshTable), decoded once.
#pragma once

#include "player/display/DeviceText.h"

#include <cstdint>
#include <functional>

class GPURenderer2D;
struct CharacterDefinition;
struct TransformState;

// Registers the hooks and the shapes' draw entry; called once at start-up
// by whoever brings up GPU drawing.
void installGPUNodeDrawing();

// How many glyph outlines static text has decoded for the GPU so far: a
// glyph drawn again from its font's mesh table adds nothing.
uint64_t staticGlyphOutlinesDecoded();

// One glyph of a font character's outlines (DefineFont2 or DefineFont3)
// filled with argb under state's matrix and colour transform, from the
// font's mesh table as static text's glyphs are; true when something was
// drawn. A glyph the font lacks, or whose records are corrupt, draws
// nothing.
bool drawFontGlyphOutline(GPURenderer2D* renderer, const TransformState& state,
    const CharacterDefinition* font, uint32_t glyph, uint32_t argb);

// What emit gives paths (contours in the renderer's units, each fill()
// drawing the contours since the last as one shape in its colour under
// state's colour transform) drawn through renderer; true when something
// was drawn. A device-font field's glyphs go into a mask's stencil so.
bool drawOutlinePaths(GPURenderer2D* renderer, const TransformState& state,
    const std::function<void(const DeviceTextCanvas::Paths& paths)>& emit);
