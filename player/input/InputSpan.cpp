// player/input/InputSpan.cpp: an input entry point's telemetry span, on the
// player's recording session.
#include "player/input/InputSpan.h"

#include "player/core/CorePlayer.h"

#include <string>

InputSpan::InputSpan(const CorePlayer* player, const char* name, const char* text)
    : m_span(CorePlayer::telemetryOf(player), name, text)
{
}

InputSpan::InputSpan(const CorePlayer* player, const char* name, uint32_t value)
    : m_span(CorePlayer::telemetryOf(player), name,
        VHgc::isRecording(CorePlayer::telemetryOf(player)) ? std::to_string(value).c_str() : nullptr)
{
}
