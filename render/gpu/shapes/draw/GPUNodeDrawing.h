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

// Registers the hooks and the shapes' draw entry; called once at start-up
// by whoever brings up GPU drawing.
void installGPUNodeDrawing();

// How many glyph outlines static text has decoded for the GPU so far: a
// glyph drawn again from its font's mesh table adds nothing.
uint64_t staticGlyphOutlinesDecoded();
