// runtime/vm/exec/ExceptionFrame.cpp
#include "runtime/vm/exec/ExceptionFrame.h"

#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

void ExceptionFrame::beginTry(TvmCore* core, int32_t catchKind)
{
    if (m_core)
        __builtin_trap(); // armed twice: it would link to itself
    m_core = core;
    m_previous = core->exceptionFrame();
    if (!m_previous)
        core->initStackLimit();
    core->setExceptionFrame(this);
    m_savedCallStack = core->callStackTop();
    m_catchKind = catchKind;
    m_savedScratchTop = core->gc()->scratchTop();
    m_savedMethodFrame = core->currentMethodFrame();
}

void ExceptionFrame::endTry()
{
    if (!m_core)
        return;
    unlink();
    giveBackScratch();
    m_core->setCurrentMethodFrame(m_savedMethodFrame);
    m_core = nullptr;
}

void ExceptionFrame::beginCatch()
{
    TvmCore* core = m_core;
    if (!core)
        __builtin_trap(); // a catch without an armed frame: the body's shape is broken
    unlink();
    core->setCallStackTop(m_savedCallStack);
    core->setCurrentMethodFrame(m_savedMethodFrame);
    giveBackScratch();
    m_core = nullptr;
    core->afterCatch(m_catchKind);
}

void ExceptionFrame::throwException(TvmCore* core, Exception* exception)
{
    core->setExceptionInFlight(exception);
    throw ScriptException(exception);
}

void ExceptionFrame::unlink()
{
    // Inner frames have unlinked themselves by now, in their destructors
    // if not before; anything else breaks invariant 1.
    if (m_core->exceptionFrame() != this)
        __builtin_trap();
    m_core->setExceptionFrame(m_previous);
}

void ExceptionFrame::giveBackScratch()
{
    m_core->gc()->freeScratchTo(m_savedScratchTop);
}

} // namespace tvmplus
