// player/input/TrackAsMenu.h: whether a node is a button that tracks as a
// menu (a press entering it counts as pressed), for the mouse and the
// finger paths alike.
#pragma once

#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"

inline bool tracksAsMenu(const SObject* node)
{
    return node && node->character() && node->character()->trackAsMenu;
}
