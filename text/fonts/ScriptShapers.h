// text/fonts/ScriptShapers.h
//
// The script shapers the driver dispatches to: Arabic joining forms, Indic
// and Khmer syllable reordering, Thai and Lao mark handling, Tibetan stack
// ordering. Each preparation step runs on characters before mapping; each
// shaping step on one sub-run of mapped glyphs. All return the new end.
#pragma once

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;

int32_t arabicPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t arabicShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);

int32_t indicPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t khmerPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t indicShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);
int32_t khmerShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);

int32_t thaiPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t thaiShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);
int32_t tibetanPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t tibetanShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);

} // namespace fontengine
