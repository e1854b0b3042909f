// player/movie/TagCodes.h
//
// The tag codes the player's own code names, kept in one list so that two
// files of one unity batch never define them apart.
#pragma once

#include <cstdint>

enum TagCode : uint16_t {
    kTagShowFrame = 1,
    kTagRemoveObject = 5,
    kTagDoAction = 12,
    kTagDefineButtonSound = 17,
    kTagDefineButton2 = 34,
    kTagFrameLabel = 43,
    kTagFileAttributes = 69,
    kTagPlaceObject3 = 70,
    kTagBytecodeBlock = 72,
    kTagSymbolClass = 76,
    kTagNamedBytecodeBlock = 82,
    kTagDefineShape4 = 83,
    kTagDefineMorphShape2 = 84,
    kTagPlaceObject4 = 94,
};
