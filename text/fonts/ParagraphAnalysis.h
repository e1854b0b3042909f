// text/fonts/ParagraphAnalysis.h
//
// The analysis of a filled GlyphBuffer: paragraphs, bidirectional embedding
// levels (explicit embeddings, overrides, isolates and paired brackets),
// then grapheme clusters, words, script runs and automatic kerning. The
// levels drive run splitting, mirroring, the visual order of lines and the
// visual-neighbour searches of line composition.
//
// Positions of a paragraph are every record of the range, the records of a
// group replaced by those of its nested buffer.
#pragma once

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;

// Deepest embedding level: 125 levels of embeddings and isolates.
constexpr int32_t kBidiMaxDepth = 125;
// Pending opening brackets per isolating run sequence; pairing stops at the
// 64th.
constexpr int32_t kBidiMaxOpenBrackets = 63;

void analyzeText(GlyphBuffer* buffer, int32_t first, int32_t end);
// The first step of analyzeText: paragraphs and their levels only. Text
// that cannot need them (no right-to-left or bidi control character, and a
// base level that is not 1) keeps level 0 without any work.
void analyzeBidiLevels(GlyphBuffer* buffer, int32_t first, int32_t end);
// End of the paragraph that starts at start: after CR LF, LF, U+001C,
// U+0085 or U+2029; the whole range when the allocator's option 3 is on.
int32_t paragraphEnd(GlyphBuffer* buffer, int32_t start, int32_t end);
// 1 when the first strong character (isolates skipped, groups searched) is
// right-to-left, 0 when it is left-to-right, -1 when there is none.
int32_t firstStrongDirection(GlyphBuffer* buffer, int32_t start, int32_t end);
// The PDI that closes the isolate opened at initiator, or end.
int32_t matchingIsolateEnd(GlyphBuffer* buffer, int32_t initiator, int32_t end);

} // namespace fontengine
