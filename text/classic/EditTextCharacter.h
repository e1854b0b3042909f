// text/classic/EditTextCharacter.h
//
// EditTextCharacter: what a field reads of its movie's text-field
// definition (tag 37): the bounds and the record from the flags word on
// (flags, font, colour, maximum length, layout, variable name, initial
// text). The bytes belong to the movie and outlive the field.
#pragma once

#include <cstdint>

#include "player/display/DisplayGeometry.h"

class ScriptPlayer;

struct EditTextCharacter {
    uint16_t id = 0;
    SRECT bounds {};
    const uint8_t* data = nullptr; // from the flags word on
    int32_t length = 0;
    ScriptPlayer* movie = nullptr; // the movie that defined it

    // Reads a definition tag's body (id, bounds, then the record); false
    // when the body is too short to hold the id and bounds.
    static bool fromTagBody(const uint8_t* body, int32_t length, EditTextCharacter* out);
};
