// runtime/vm/core/CoreUnwindGuard.cpp
#include "runtime/vm/core/CoreUnwindGuard.h"

#include "runtime/gc/EnterFrame.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

CoreUnwindGuard::CoreUnwindGuard(TvmCore* core)
    : m_core(core)
    , m_callStack(core->callStackTop())
{
    // With no entry frame active, nothing is linked.
    if (VHgc::EnterFrame* frame = VHgc::EnterFrame::current())
        frame->addAbortUnwindObject(this);
}

CoreUnwindGuard::~CoreUnwindGuard()
{
    // Unlinks through the guard's own frame(), not through current().
    if (VHgc::EnterFrame* frame = this->frame())
        frame->removeAbortUnwindObject(this);
    // A normal exit leaves m_unwound false, so the top is not written here.
    if (m_unwound)
        m_core->setCallStackTop(m_callStack);
}

void CoreUnwindGuard::unwind()
{
    m_unwound = true;
}

} // namespace tvmplus
