// render/gpu/shapes/draw/GPUNodeDrawing.h
//
// The display list's GPU node hooks: the renderer's frame, its stencil
// masks, and a node's own content drawn through it. A shape or morph
// character is decoded from its definition records into a render group, a
// drawing buffer is walked into GPU shapes and meshes, and each is drawn
// under the node's transform state.
#pragma once

// Registers the hooks and the shapes' draw entry; called once at start-up
// by whoever brings up GPU drawing.
void installGPUNodeDrawing();
