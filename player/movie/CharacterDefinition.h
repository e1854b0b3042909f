// player/movie/CharacterDefinition.h
//
// CharacterDefinition: the record of one character a movie's definition
// tags declare, in the movie's dictionary by its id. This form holds what
// the script binding reads: the kind, the id, the flag byte and the movie
// that defined it.
#pragma once

#include <cstdint>
#include <string>

class ScriptPlayer;

struct CharacterDefinition {
    // Kinds of character.
    enum Kind : int32_t {
        kShape = 0,
        kBitmap = 1,
        kButton = 2,
        kFont = 3,
        kStaticText = 4,
        kSound = 5,
        kSprite = 6,
        kMorphShape = 7,
        kEditText = 9,
        kVideo = 10,
        kBitmapShape = 12,
        kBinaryData = 13,
        kTextLine = 14,
        kLoadedMovieRoot = 97,
        kMovieRoot = 98,
    };
    // Flag bits.
    static constexpr uint8_t kPrivateCopy = 0x1;
    static constexpr uint8_t kHasClass = 0x2;

    // The placeholder every display object made by script without a symbol
    // shows: a one-frame sprite of the calling movie.
    static constexpr uint16_t kPlaceholderId = 65530;

    int32_t kind = kShape;
    uint16_t id = 0;
    uint8_t flags = 0;
    ScriptPlayer* movie = nullptr;
    int32_t frameCount = 1;
    // The format code of a bitmap character's image (how a loaded image was
    // decoded; 0 for characters that are no loaded image).
    int32_t imageFormat = 0;
    // The name the movie exports the symbol under; empty when none.
    std::string exportName {};
};
