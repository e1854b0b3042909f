// player/core/legacy/SafeToRect.h
#pragma once

#include "legacy/objects/ScriptAtom.h"

struct SRECT;

// The strict rectangle reader: "x", "y", "width" and "height" must each
// exist and none may be an object (the notice names the first that is);
// each counts by the integer part of its number, and the right and bottom
// edges are x + width and y + height summed as integers (saturating).
bool SafeToRect(CorePlayer* player, ScriptAtom value, SRECT* out);
