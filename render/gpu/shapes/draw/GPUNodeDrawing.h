// render/gpu/shapes/draw/GPUNodeDrawing.h
//
// The display list's GPU node hooks: the renderer's frame, its stencil
// masks, and a node's own content drawn through it. A shape or morph
// character is decoded from its definition records into a render group, a
// drawing buffer is walked into GPU shapes and meshes, and each is drawn
// under the node's transform state. Static text draws each glyph from a
// mesh its font keeps between frames (GlyphMeshTable), decoded once.
#pragma once

#include <cstdint>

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
