// player/core/CorePlayerTraceLine.cpp: the script console's lines.
#include "player/core/CorePlayer.h"
#include "player/core/platform/TraceOutput.h"

void CorePlayer::emitTraceLine(const char* text)
{
    if (m_globals)
        traceOutput(*m_globals, nullptr, "%s\n", text ? text : "");
}
