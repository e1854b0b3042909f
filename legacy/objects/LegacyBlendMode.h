// legacy/objects/LegacyBlendMode.h
//
// The older script generation's blend-mode values: undefined and null mean
// "normal", a number is truncated and must be a code of 1 to 15, a text
// must equal (case-sensitive) one of the names of codes 0 to 14.
#pragma once

#include "legacy/objects/ScriptAtom.h"

class CorePlayer;

struct LegacyBlendMode {
    // False, *code untouched, for a value that names no blend mode.
    static bool fromValue(CorePlayer* player, ScriptAtom value, int* code);
};
