// player/display/GlyphAtlasTrimHook.h
//
// After every GPU frame the display list trims the renderer's glyph atlas
// (its pages unsealed, small pages merged). The atlas lives above the
// display list; its target registers the trim here at start-up. Without
// one there is no atlas to trim.
#pragma once

class GPURenderer2D;

using GlyphAtlasTrim = void (*)(GPURenderer2D* renderer);

void setGlyphAtlasTrim(GlyphAtlasTrim trim);
GlyphAtlasTrim glyphAtlasTrim();
