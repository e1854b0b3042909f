// player/core/base/CriticalSectionBase.cpp
#include "player/core/base/CriticalSectionBase.h"

#include "runtime/gc/EnterFrame.h"

bool CriticalSectionBase::enter()
{
    rawLock();
    VHgc::EnterFrame* frame = VHgc::EnterFrame::current();
    if (!frame)
        return false;
    if (m_holdCount++ == 0)
        frame->addAbortUnwindObject(this);
    return true;
}

void CriticalSectionBase::noteReleased()
{
    if (m_holdCount != 0 && VHgc::EnterFrame::current())
        forgetOneHold();
}

void CriticalSectionBase::forgetOneHold()
{
    if (--m_holdCount == 0 && frame())
        frame()->removeAbortUnwindObject(this);
}

void CriticalSectionBase::unwind()
{
    // Counted holds were taken inside the frame that the abort is leaving,
    // so each is released here whether or not the frame is still current.
    ++m_unwindCount;
    while (m_holdCount != 0) {
        forgetOneHold();
        rawUnlock();
    }
}

CriticalSectionBase::~CriticalSectionBase()
{
    // Counting down through noteReleased would never end on a thread that
    // has left its frame; the holds are simply forgotten (the base class
    // unlinks).
    m_holdCount = 0;
}
