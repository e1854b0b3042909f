// player/movie/CharacterRecords.h
//
// The dictionary as the render data's source of shape and morph
// definitions: a character's tag code, body, defining movie's version and
// the lookup its bitmap fills find their bitmaps through.
#pragma once

struct CharacterDefinition;
struct ShapeDrawRequest;

// Fills request from the definition the dictionary stored; false for a
// character that is no shape or morph or whose body lies outside its
// movie's data.
bool dictionaryRecordOf(const CharacterDefinition* character, ShapeDrawRequest* request);

// Makes the dictionary the render data's source unless one is registered.
void registerDictionaryRecords();
