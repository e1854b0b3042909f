// runtime/vm/exec/TimingJitterCalls.h
//
// Calls the player makes of script functions on its own initiative (timers,
// frame and event callbacks). With the core's timing-jitter setting on
// (TvmCore::timerJitterMicros, microseconds), each first busy-waits a
// random part of that budget, so script code cannot time the player's
// callbacks to the clock's full resolution; with it off the call is made at
// once.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ScriptObject;
class Toplevel;
class TvmCore;

// The wait before such a call: 0 with the setting off, else a random count
// of clock ticks below the budget, spun through before it returns.
uint64_t waitTimingJitter(TvmCore* core);

// object's call operation with argv[0] the receiver and argc arguments
// after it.
Atom callWithTimingJitter(ScriptObject* object, int32_t argc, Atom* argv);
// The same for a callee atom; TypeError 1006 ("value is not a function.")
// through toplevel for one that is no object.
Atom callWithTimingJitter(Toplevel* toplevel, Atom callee, int32_t argc, Atom* argv);
// object called with no arguments and a null receiver.
Atom callWithTimingJitter(ScriptObject* object);

} // namespace tvmplus
