// player/core/vm/PlayerVMBinding.cpp
#include "player/core/vm/PlayerVMBinding.h"

#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

void PlayerVMBinding::setHeld(bool held)
{
    if (held)
        m_core->pauseTimeout();
    else
        m_core->resumeTimeout();
}

void PlayerVMBinding::pauseTimeout()
{
    m_core->pauseTimeout();
}

void PlayerVMBinding::resumeTimeout()
{
    m_core->resumeTimeout();
}

bool PlayerVMBinding::reportingUncaughtError() const
{
    return m_core->isReportingUncaughtError();
}

void PlayerVMBinding::runReportingErrors(const std::function<void()>& work, bool report)
{
    ExceptionFrame frame;
    frame.beginTry(m_core, ExceptionFrame::kCatchEverything);
    try {
        work();
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (report)
            m_core->reportUncaughtError(e.exception(), nullptr);
    }
}

} // namespace tvmplus
