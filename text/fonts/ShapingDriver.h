// text/fonts/ShapingDriver.h
//
// The shaping driver: cuts an analysed paragraph into runs of one script
// and level, prepares each through its script's shaper, maps every atom to
// glyphs of its own font or of a fallback font, shapes sub-runs of one
// font, size, language, rotation and baseline setting, re-bases the
// vertical offsets of attachment chains and scales every position from
// font units to layout units (points times 2048). Also the preparation
// steps several shapers share.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct FallbackRegistry;
struct FontInstance;
struct GlyphBuffer;
struct GlyphGraphicBox;

// Groups nest at most this deep; deeper ones are left as they are.
constexpr int32_t kMaxGroupNesting = 32;

// A graphic's box turned by its rotation (1: 90 degrees clockwise, 2: 180,
// 3: 270).
GlyphGraphicBox rotatedGraphicBox(const GlyphGraphicBox& box, uint32_t rotation);

using ShaperPrepare = int32_t (*)(GlyphBuffer* buffer, int32_t first, int32_t end);
using ShaperShape = int32_t (*)(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);

struct Shaper {
    ShaperPrepare prepare;
    ShaperShape shape;
};

// The shaper of a script code.
const Shaper& shaperFor(uint32_t scriptCode);

// deviceResolution: 72 * 2048 for advances that follow the font's device
// metrics at the pixel size, else 0. Returns the new end.
int32_t shapeRuns(
    GlyphBuffer* buffer, int32_t first, int32_t end, FallbackRegistry* registry, int32_t deviceResolution);

// Maps one atom's characters to glyphs of font: the number of records it
// now occupies, 0 when the font cannot render it (nothing changed then).
int32_t mapCluster(GlyphBuffer* buffer, int32_t first, int32_t end, FontInstance* font);
int32_t mapWithFallback(GlyphBuffer* buffer, int32_t first, int32_t end, FallbackRegistry* registry);

void setDefaultAdvances(
    GlyphBuffer* buffer, int32_t first, int32_t end, FontInstance* font, int32_t deviceResolution);

// Line and paragraph ends become spaces, controls are merged or become
// spaces, joiners set the ligature bits of the join after them, and text
// at odd levels is mirrored. Returns the new end.
int32_t prepareCharacters(GlyphBuffer* buffer, int32_t first, int32_t end, uint32_t ligaturesAfterJoiner,
    uint32_t ligaturesAfterNonJoiner);
void markNonspacingMarks(GlyphBuffer* buffer, int32_t first, int32_t end);
// Returns the change in count (-1 when merged into the previous record).
int32_t handleControlCharacter(GlyphBuffer* buffer, int32_t index);

int32_t defaultPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t defaultShape(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t deviceResolution);
int32_t hebrewPrepare(GlyphBuffer* buffer, int32_t first, int32_t end);

// The sum of space before, advance and space after of every record whose
// break class is not 2.
int32_t groupAdvance(GlyphBuffer* buffer, int32_t first, int32_t end);

// Steps the caller drives around shaping. Before it: symbol fonts' private
// codes, the typographic case transform (1 upper, 2 lower, 3 small
// capitals from lower case) and automatic rotation (atoms of rotation 4).
// After line composition: the cross-axis offsets of every record from the
// line's six baseline positions.
void remapSymbolFont(GlyphBuffer* buffer, int32_t first, int32_t end);
int32_t applyTypographicCase(GlyphBuffer* buffer, int32_t first, int32_t end, uint32_t transform);
void resolveAutoRotation(
    GlyphBuffer* buffer, int32_t first, int32_t end, uint32_t wideRotation, uint32_t otherRotation);
void applyBaselineOffsets(GlyphBuffer* buffer, int32_t first, int32_t end, const int32_t* baselinePositions);

} // namespace fontengine
