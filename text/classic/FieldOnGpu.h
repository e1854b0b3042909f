// text/classic/FieldOnGpu.h
//
// How a classic text field shows in GPU mode. A field the glyph renderer
// takes, forced onto it for the draw when its settings do not ask for it,
// is drawn by the GPU's own steps: its background and border through the
// compositor under the field's matrix, its text as one batch of glyph
// coverage through the glyph atlas, cut to its layout rectangle, and its
// underlines as compositor lines. A device-font field whose device draws
// on the GPU takes the device's runs and the run renderer's boxes. Into a
// mask's stencil a field draws its glyph outlines (from its font's mesh
// table, or as its device gives them), background and border through the
// same steps. Every other field (a filter above it, a skew, lines too tall
// for the renderer, a raster of more than 4 sub-pixels a pixel, a device
// that draws no GPU text) becomes generated edges, which no GPU step
// draws: it keeps the texture of FieldTexture.h. The choice is made before
// the draw begins.
#pragma once

class GPURenderer2D;
class RichEdit;
class SObject;
struct TransformState;

// The display list's edit-text drawer of GPU mode (EditTextEdges.h);
// into a mask, false when the field gave the stencil nothing.
bool drawFieldOnGpu(SObject* node, GPURenderer2D* renderer, const TransformState& state);

// Whether the glyph renderer draws field through renderer (not while it
// draws a mask's coverage), forced onto it when the field's settings do not
// ask for it. A field it takes stays forced for the draw that follows, which
// lets the flag go; one it refuses is left as it was found.
bool forceOntoGlyphRenderer(RichEdit* field, GPURenderer2D* renderer);
