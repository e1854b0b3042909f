// text/classic/FieldDrawing.h
//
// What draws classic text fields in software: the embedded fonts their
// devices measure and draw with (the font characters of the field's movie
// by name and style), the field a movie's edit-text node shows, and the
// display list's builder that turns that field into the node's edges.
#pragma once

class CorePlayer;
class RichEdit;
class SObject;
struct CharacterDefinition;
struct EmbeddedFont;
struct ECharFormat;

// What the display list's nodes reach of the field they show: its deleter
// (unless one is set), its selection and its placement (idempotent).
void installEditTextHooks();

// Registers the font lookup, the edit-text edge builder, static text's
// glyph runs, the fields' raster sub-pixel shift and what text snapshots
// read of fields that were static text (idempotent).
void installFieldDrawing();

// The font character that format names for field (exports first, then by
// face and style in the field's movie, the movie that loaded it, the root
// movie and every other movie the player holds); only DefineFont2 and
// DefineFont3 fonts with layout count.
CharacterDefinition* fontCharacterFor(RichEdit* field, const ECharFormat& format);

// The embedded font that format names for field, found as above; null
// for a missing font, one without outlines or a DefineFont4 font.
const EmbeddedFont* embeddedFontFor(RichEdit* field, const ECharFormat& format);

// The text-run renderer's view of a DefineFont2 or DefineFont3 character,
// kept with the character; null for other characters.
const EmbeddedFont* embeddedFontOf(CharacterDefinition* font);

// The definition's font (by id, or by the class bound to it in the
// movie's script domain) names the field's default format (and the text it
// was made with): its face and, outside HTML fields, its bold and italic
// bits, so that the lookup finds that font again. Nothing without a font
// character.
class ScriptPlayer;
void takeDefinitionFont(RichEdit& field, ScriptPlayer* movie);

// The field node shows: its own, or for a node of a movie's edit-text
// character one made from the definition (its font, text and bounds) and
// given to the node. Null for other nodes.
RichEdit* fieldOfNode(SObject* node, CorePlayer* player);
