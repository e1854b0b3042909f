// runtime/gc/GCHooks.cpp: where reference counting joins the cycle.
//
// Each hook is called exactly where its work falls in the cycle (see the
// callers); the work itself is the zero-count table's.
#include "runtime/gc/GC.h"

namespace VHgc {

// At the start of every full collection, before marking: destroys the
// objects whose reference count fell to zero and that no stack pins.
void GC::reapZeroCountTable(bool scanStack)
{
    m_zeroCountTable.reap(scanStack);
}

// Collections do nothing while a reap runs.
bool GC::zeroCountTableIsReaping() const
{
    return m_zeroCountTable.isReaping();
}

// Around the sweep: objects released during it enter the table only when
// they are marked (the unmarked ones are being swept anyway).
void GC::beginZeroCountSweepMode()
{
    m_zeroCountTable.beginSweepMode();
}

void GC::endZeroCountSweepMode()
{
    m_zeroCountTable.endSweepMode();
}

// End of the final pause: spare table segments go back to the heap.
void GC::releaseZeroCountSpares()
{
    m_zeroCountTable.releaseSpares();
}

} // namespace VHgc
