// text/engine/natives/TextLineDrawing.h
//
// How a text line's glyphs reach the stage in software: the builder the
// display list calls for text-line nodes turns every glyph of the line
// into filled outlines, through the glyph scalers of the fonts the line
// was laid out with, one solid fill per colour.
#pragma once

namespace tvmplus {

// Registers the builder with the display list.
void installTextLineDrawing();

} // namespace tvmplus
