// text/engine/natives/TextLineDrawing.h
//
// How a text line's glyphs reach the stage: the builder the display list
// calls for text-line nodes queues the glyphs of embedded fonts whose
// format asks for advanced anti-aliasing on the glyph renderer's grey glyph
// run, and turns every other glyph of the line into filled outlines,
// through the glyph scalers of the fonts the line was laid out with, one
// solid fill per colour. On the GPU path the same split holds: the queued
// glyphs go through the renderer's glyph atlas, the outlines become shapes.
#pragma once

namespace tvmplus {

// Registers the builder with the display list.
void installTextLineDrawing();

} // namespace tvmplus
