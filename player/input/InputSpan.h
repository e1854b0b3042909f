// player/input/InputSpan.h
//
// InputSpan: the telemetry span of one input entry point (".player.touch",
// ".player.key.down", ...), open while the entry point runs, valued by what
// it records (the touch phase bits, the gesture's type, the key's code)
// when it has a value.
// Without a recording session it costs a null test.
#pragma once

#include "player/core/CorePlayer.h"
#include "runtime/gc/TelemetrySpan.h"

#include <cstdint>
#include <string>

class InputSpan {
public:
    // text: the span's value (the gesture's type), or none.
    InputSpan(const CorePlayer* player, const char* name, const char* text = nullptr)
        : m_span(CorePlayer::telemetryOf(player), name, text)
    {
    }
    InputSpan(const CorePlayer* player, const char* name, uint32_t value)
        : m_span(CorePlayer::telemetryOf(player), name,
            VHgc::isRecording(CorePlayer::telemetryOf(player)) ? std::to_string(value).c_str() : nullptr)
    {
    }

private:
    VHgc::TelemetryTextSpan m_span;
};
