// text/fonts/TextBoundaries.h
//
// The boundary and classification data of a GlyphBuffer that shaping and
// line composition rely on: grapheme clusters (atoms; whole syllables for
// Indic scripts), word boundaries, script runs, automatic kerning, and
// break opportunities with their classes. Every analysis descends into
// groups and treats other records that are not characters as boundaries.
#pragma once

#include <cstdint>

namespace fontengine {

struct BreakPolicy;
struct GlyphBuffer;

// Sets atomBoundary where an atom starts (and on the entry at end),
// clearing atomBoundary and clusterStart inside atoms; returns the number
// of atoms.
int32_t markAtoms(GlyphBuffer* buffer, int32_t first, int32_t end);
// Sets wordBoundary on the atom boundaries where a word boundary falls.
void markWords(GlyphBuffer* buffer, int32_t first, int32_t end);
// Gives every record of an atom the atom's script.
void assignScripts(GlyphBuffer* buffer, int32_t first, int32_t end);
// Turns automatic kerning (2) of every join into on (1) or off (0).
void resolveAutoKerning(GlyphBuffer* buffer, int32_t first, int32_t end);
// Squeeze and break classes of the records and the break opportunity of
// every join.
void analyzeLineBreaks(GlyphBuffer* buffer, int32_t first, int32_t end, BreakPolicy* policy);

} // namespace fontengine
