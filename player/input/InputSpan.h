// player/input/InputSpan.h
//
// InputSpan: the telemetry span of one input entry point (".player.touch",
// ".player.key.down", ...), open while the entry point runs, valued by what
// it records (the touch phase bits, the gesture's type, the key's code)
// when it has a value.
// Without a recording session it costs a null test.
#pragma once

#include "runtime/gc/TelemetrySpan.h"

#include <cstdint>

class CorePlayer;

// player/input/InputSpan.cpp: out of line (once an input entry point), so
// that the views' input files need not read the player's class.
class InputSpan {
public:
    // text: the span's value (the gesture's type), or none.
    InputSpan(const CorePlayer* player, const char* name, const char* text = nullptr);
    InputSpan(const CorePlayer* player, const char* name, uint32_t value);

private:
    VHgc::TelemetryTextSpan m_span;
};
