// text/classic/StaticTextGlyphs.h
//
// Static text through the glyph renderer: the display list's glyph runs of
// static-text nodes, each a temporary SSaffronRenderer over the node with
// the settings of its text character, and the glyph renderer's view of a
// movie's font character.
#pragma once

struct CharacterDefinition;
struct GlyphFont;

// Registers the display list's maker of static-text glyph runs
// (idempotent).
void installStaticTextGlyphs();

// The glyph renderer's view of a DefineFont, DefineFont2 or DefineFont3
// character, made on first use and kept with the character; null for other
// characters and fonts without glyph data.
GlyphFont* glyphFontOf(CharacterDefinition* font);
