// player/core/CorePlayerTraceLine.cpp: the script console's lines, routed to
// the trace output, a recording telemetry session and a connected debugger.
#include "player/core/CorePlayer.h"
#include "player/core/platform/TraceOutput.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/DebuggerMessage.h"
#include "tools/debug/PlayerDebugger.h"

void CorePlayer::emitTraceLine(const char* text)
{
    const char* line = text ? text : "";
    if (m_globals)
        traceOutput(*m_globals, nullptr, "%s\n", line);
    if (VHgc::TelemetrySession* telemetry = m_gc->telemetry(); VHgc::isRecording(telemetry))
        telemetry->emitText(".trace", line);
    if (m_debugger->isSessionActive()) {
        DebuggerMessage message(PlayerDebugger::kMessageTrace);
        message.appendString(line);
        m_debugger->send(message);
    }
}
