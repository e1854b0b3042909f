// player/movie/TagCodes.h
//
// The tag codes the player's own code names, kept in one list so that two
// files of one unity batch never define them apart.
#pragma once

#include <cstdint>

enum TagCode : uint16_t {
    kTagEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagRemoveObject = 5,
    kTagDoAction = 12,
    kTagDefineButtonSound = 17,
    kTagSoundStreamHead = 18,
    kTagSoundStreamBlock = 19,
    kTagDefineBitsJPEG2 = 21,
    kTagPlaceObject2 = 26,
    kTagDefineButton2 = 34,
    kTagFrameLabel = 43,
    kTagDoInitAction = 59,
    kTagFileAttributes = 69,
    kTagPlaceObject3 = 70,
    kTagBytecodeBlock = 72,
    kTagSymbolClass = 76,
    kTagNamedBytecodeBlock = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    // The Loader's image placement and image record of content movies.
    kTagPlaceImagePrivate = 85,
    kTagDefineBitsJPEG4 = 90,
    kTagPlaceObject4 = 94,
    // The raw-audio sound definition of an event-sound content movie.
    kTagRawAudio = 1022,
};
