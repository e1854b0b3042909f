// player/display/EditTextEdges.h
//
// How an edit-text node becomes render data in software: the text fields,
// built above the display list, register a builder that draws the node's
// field into its edges and colours. Without one an edit-text node builds
// nothing. A field whose device draws the glyphs itself is painted at paint
// time instead, through a painter they register too. In GPU mode they
// register a drawer, which the renderer's node drawing calls for edit-text
// nodes; without one those draw nothing there.
#pragma once

#include <cstdint>

class CorePlayer;
class GPURenderer2D;
class RColor;
struct REdge;
class ScanlineRasterizer;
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

// Paints node's field for the paint raster is filing under state: the
// field draws itself into a surface of its own and hands back the shape
// that shows it (*edges filling with *fills, which the field owns and keeps
// until it draws again), to be filed as the node's shape. False when the
// field is not painted this way: its render data is built as edges then.
// True with no edges when there is nothing to show this time.
using EditTextPainter = bool (*)(
    SObject* node, ScanlineRasterizer* raster, const TransformState& state, REdge** edges, RColor** fills);

void setEditTextPainter(EditTextPainter painter);
EditTextPainter editTextPainter();

// Frees what a field keeps for painting (its surface and the shape over
// it), as the node's render data is freed with the list's caches.
using EditTextCacheRelease = void (*)(SObject* node);

void setEditTextCacheRelease(EditTextCacheRelease release);
EditTextCacheRelease editTextCacheRelease();

// Copies of edges (a node's own list, left as it is), all filling clipFill
// with the winding rule, linked in their order in front of chain: their
// mask covers the union of what the fills cover, as a field paints its
// background, border and glyphs. Fills toggled at each crossing share the
// count's top bit, which adding 128 toggles; a fill counted by winding
// counts below it, turned to positive windings by its outline's signed
// area, so neither the edges' conventions nor a mirrored matrix can make
// one fill cancel another. An edge between two fills lies inside the union
// and is left out.
REdge* unionMaskEdges(const REdge* edges, RColor* clipFill, REdge* chain);
