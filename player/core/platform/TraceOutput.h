// player/core/platform/TraceOutput.h
//
// Trace output: script traces, warnings and error reports go to standard
// error, which start-up may redirect into the trace log in the log
// directory ("vexalog.txt" or the configured name).
#pragma once

class CTGlobals;

// Formats with the player's format engine (VexaString::appendFormat) and,
// while the globals' trace switch is on, writes the text to standard error
// and flushes; writers are serialised by the globals' settings lock.
// callerContext is the caller's security context, which the text does not
// show.
void traceOutput(CTGlobals& globals, const void* callerContext, const char* format, ...);

// After "vh.cfg": when the host forces trace output, standard error is
// reopened for appending onto the host's trace path (its directory made
// first) or the log directory's trace log, and the trace switch tells
// whether that worked; otherwise, when "ErrorReportingEnable" or
// "TraceOutputFileEnable" is on, it is reopened onto the trace log, emptied.
void redirectTraceOutput(CTGlobals& globals);
