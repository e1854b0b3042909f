// player/display/TextLineEdges.h
//
// How a text-line node (kind 14) becomes render data in software: the
// text-block engine, built above the display list, registers a builder
// that draws the line's glyphs into the node's edges and colours. Without
// one a text-line node draws only its children. On the GPU path the
// engine registers a drawer that draws the same glyphs through the walk's
// renderer.
#pragma once

class CorePlayer;
class GPURenderer2D;
class SObject;
struct TransformState;

// Draws node's line as its edges and colours under state (twips to the
// raster's sub-pixels, the colour transform in force); clip asks for the
// mask fill of a clipping layer.
using TextLineEdgeBuilder
    = void (*)(SObject* node, CorePlayer* player, const TransformState& state, bool clip);

void setTextLineEdgeBuilder(TextLineEdgeBuilder builder);
TextLineEdgeBuilder textLineEdgeBuilder();

// Draws node's line through renderer under state; true when it drew.
using TextLineGPUDrawer = bool (*)(SObject* node, GPURenderer2D* renderer, const TransformState& state);

void setTextLineGPUDrawer(TextLineGPUDrawer drawer);
TextLineGPUDrawer textLineGPUDrawer();
