// game/screens/ScreenGuards.h: the screens' guarded blocks (the game's own,
// game/core/ScriptGuards.h) and the Number of a value, which the guarded
// code reads often.
#pragma once

#include "game/core/ScriptGuards.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::game {

// A value as script's Number(value).
inline double numberOf(Toplevel* toplevel, Atom value)
{
    return toplevel->core()->atomToNumber(value);
}

} // namespace tvmplus::game
