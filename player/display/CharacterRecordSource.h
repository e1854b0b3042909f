// player/display/CharacterRecordSource.h
//
// Where the definition bytes of a shape or morph character lie. The
// character dictionary that stores definitions registers the source; the
// render data asks it for a character's tag code, body, defining movie's
// version and bitmap lookup. Without a source no shape builds render data.
#pragma once

struct CharacterDefinition;
struct ShapeDrawRequest;

// Fills tagCode, data, start, end, movieVersion and lookup of request;
// false when the character has no definition to draw.
using CharacterRecordSource = bool (*)(const CharacterDefinition* character, ShapeDrawRequest* request);

void setCharacterRecordSource(CharacterRecordSource source);
CharacterRecordSource characterRecordSource();
