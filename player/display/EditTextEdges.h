// player/display/EditTextEdges.h
//
// How an edit-text node becomes render data in software: the text fields,
// built above the display list, register a builder that draws the node's
// field into its edges and colours. Without one an edit-text node builds
// nothing.
#pragma once

class CorePlayer;
class SObject;
struct TransformState;

// Draws node's field as its edges and colours under state (twips to the
// raster's sub-pixels, the colour transform in force); clip asks for the
// mask fill of a clipping layer.
using EditTextEdgeBuilder
    = void (*)(SObject* node, CorePlayer* player, const TransformState& state, bool clip);

void setEditTextEdgeBuilder(EditTextEdgeBuilder builder);
EditTextEdgeBuilder editTextEdgeBuilder();
