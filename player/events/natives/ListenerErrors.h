// player/events/natives/ListenerErrors.h
//
// reportingListenerErrors: runs work that calls script listeners (or
// builds an event for them) inside an exception frame of the core; a
// script error that escapes it goes to the player's uncaught-error report
// with the dispatcher as origin, and the caller goes on. An uncatchable
// error passes on: the work that raised the event is not the outermost
// frame.
#pragma once

#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

template <class Work> void reportingListenerErrors(PlayerTvmCore* core, ScriptObject* origin, Work&& work)
{
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kNativeReport);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        core->reportUncaughtError(e.exception(), origin);
    }
}

} // namespace tvmplus
