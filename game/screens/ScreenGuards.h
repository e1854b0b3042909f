// game/screens/ScreenGuards.h: the screens' guarded blocks (the game's own,
// game/core/ScriptGuards.h) and the conversions of values
// (game/core/ScriptValues.h), which the guarded code reads often.
#pragma once

#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
