// text/classic/FieldTexture.h
//
// How a classic text field shows in GPU mode: the field draws into a
// texture of its pixel box, which the renderer then draws as a quad of one
// texel per device pixel. The field draws as it does in software (its
// edges and colours, painted by a raster of its own into the texture's
// pixels), so both modes show the same pixels.
#pragma once

class GPURenderer2D;
class SObject;
struct TransformState;

// The display list's edit-text drawer of GPU mode (EditTextEdges.h). A
// node without a field, or a field outside the target, draws nothing; a
// texture that cannot be had (no memory, no texture face) answers false.
bool drawFieldThroughTexture(SObject* node, GPURenderer2D* renderer, const TransformState& state);
