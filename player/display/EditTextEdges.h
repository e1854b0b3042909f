// player/display/EditTextEdges.h
//
// How an edit-text node becomes render data in software: the text fields,
// built above the display list, register a builder that draws the node's
// field into its edges and colours. Without one an edit-text node builds
// nothing. In GPU mode they register a drawer too, which the renderer's node
// drawing calls for edit-text nodes; without one those draw nothing there.
#pragma once

class CorePlayer;
class GPURenderer2D;
class SObject;
struct TransformState;

// Draws node's field as its edges and colours under state (twips to the
// raster's sub-pixels, the colour transform in force); clip asks for the
// mask fill of a clipping layer.
using EditTextEdgeBuilder
    = void (*)(SObject* node, CorePlayer* player, const TransformState& state, bool clip);

void setEditTextEdgeBuilder(EditTextEdgeBuilder builder);
EditTextEdgeBuilder editTextEdgeBuilder();

// Draws node's field through renderer under state (twips to device
// sub-pixels, the colour transform in force); false when nothing of it
// could be drawn.
using EditTextGPUDrawer = bool (*)(SObject* node, GPURenderer2D* renderer, const TransformState& state);

void setEditTextGPUDrawer(EditTextGPUDrawer drawer);
EditTextGPUDrawer editTextGPUDrawer();
