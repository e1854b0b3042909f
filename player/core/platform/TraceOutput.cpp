/*
 * Formats trace text and writes it to standard error, and at start-up decides which file standard
 * error is reopened onto. The two halves meet only in that stream and in the globals' trace
 * switch, which a forced redirection sets and each write consults. Redirection has to come first
 * for text to land in the log.
 */
#include "player/core/platform/TraceOutput.h"

#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerFileRoutines.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

namespace {

VexaFileString traceLogPath(CTGlobals& globals, CTFileManager& files)
{
    VexaFileString path;
    if (!getLogDirectory(files, path))
        return path;
    const VexaFileString& name = globals.config().traceFileName;
    path.appendComponent(name.isEmpty() ? "vexalog.txt" : name.getUtf8());
    return path;
}

} // namespace

void traceOutput(CTGlobals& globals, const void* /*callerContext*/, const char* format, ...)
{
    PlatformCriticalSection* lock = globals.settingsLock();
    // Without a settings lock the text is written unserialised; otherwise the lock is held until
    // the function returns, through formatting, write and flush.
    std::optional<CriticalSectionLocker> hold;
    if (lock)
        hold.emplace(lock);
    VexaString text;
    va_list arguments;
    va_start(arguments, format);
    text.appendFormatList(format, arguments);
    va_end(arguments);
    if (globals.traceOutputEnabled() && text.c_str()) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

void redirectTraceOutput(CTGlobals& globals)
{
    CTFileManager files(globals.brokerMode());
    // Forced mode returns before the configuration's switches are looked at, so they cannot turn
    // it off.
    if (globals.forcedTraceMode()) {
        VexaFileString path = globals.hostTracePath();
        if (!path.isEmpty())
            ensureParentDirectory(files, path);
        else
            path = traceLogPath(globals, files);
        globals.setTraceOutputEnabled(files.reopenStandardError(path, "a"));
        return;
    }
    const PlayerConfiguration& config = globals.config();
    if (!config.errorReportingEnable && !config.traceOutputFileEnable)
        return;
    VexaFileString path = traceLogPath(globals, files);
    if (!path.isEmpty())
        files.reopenStandardError(path, "w");
}
