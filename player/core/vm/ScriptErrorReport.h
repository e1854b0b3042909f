// player/core/vm/ScriptErrorReport.h
//
// runCatchingErrors: runs work inside an exception frame of the core and
// answers whether it finished without a script error; an uncatchable error
// passes on. The caller handles the error, so a debugger is not told of it
// as uncaught.
//
// runReportingErrors: runs work the player starts on its own (not called
// from script) inside an exception frame of the core; a script error that
// escapes it is reported as uncaught (PlayerTvmCore::reportUncaughtErrorIn)
// for the toplevel and origin given, and goes no further. Answers whether
// the work finished. This is the outermost frame of such work, so it also
// takes uncatchable errors: they end the work and are not reported. It
// handles nothing itself: an error that reaches it is uncaught, and a
// debugger hears of it as such where it was thrown.
#pragma once

#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

template <class Work> bool runCatchingErrors(TvmCore* core, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kNativeHandler);
    try {
        work();
        frame.endTry();
        return true;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
    }
    return false;
}

template <class Work>
bool runReportingErrors(PlayerTvmCore* core, PlayerToplevel* toplevel, ScriptObject* origin, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kEndOfSearch);
    try {
        work();
        frame.endTry();
        return true;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        core->reportUncaughtErrorIn(e.exception(), origin, toplevel);
    }
    return false;
}

} // namespace tvmplus
