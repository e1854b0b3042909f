// runtime/workers/SafepointRecord.cpp
#include "runtime/workers/SafepointRecord.h"

#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/SafepointManager.h"

namespace tvmplus {

namespace {

// Keeps a per-thread stack of records, linked through m_outer with t_current at the top, and
// switches them between safe and unsafe. enter() makes the outer record safe before it pushes the
// new one; leave() pops a record and makes the outer one unsafe again, so records must be left in
// reverse order of entry.
thread_local SafepointRecord* t_current = nullptr;

SafepointRecordAccess* lookupCurrent()
{
    return t_current;
}

} // namespace

SafepointRecord* SafepointRecord::current()
{
    return t_current;
}

void SafepointRecord::clearCurrent()
{
    t_current = nullptr;
}

void SafepointRecord::enter(SafepointManager* manager, SafepointRecord* record)
{
    // The core finds records through this lookup; installing it again is
    // one atomic store.
    setSafepointRecordLookup(&lookupCurrent);
    SafepointRecord* outer = t_current;
    // The new record's address serves as the outer record's saved stack position.
    if (outer)
        outer->becomeSafe(record);
    record->m_outer = outer;
    {
        // A new record starts unsafe, so linking it has to wait for the lock, and thus for a
        // running task to end.
        WaitMonitorLocker hold(manager->monitor());
        manager->link(record);
        record->m_manager = manager;
        manager->monitor().notifyAll();
    }
    t_current = record;
}

void SafepointRecord::leave(SafepointManager* manager, SafepointRecord* record)
{
    {
        // The record is still listed and unsafe here; a plain lock could deadlock with a requester
        // that holds the mutex and waits for this record.
        SafepointAwareLocker hold(manager->monitor().mutex());
        manager->unlink(record);
        record->m_manager = nullptr;
        manager->monitor().notifyAll();
    }
    SafepointRecord* outer = record->m_outer;
    record->m_outer = nullptr;
    t_current = outer;
    if (outer)
        outer->becomeUnsafe();
}

void SafepointRecord::becomeSafe(void* stackPosition)
{
    // Stored before the state, so whoever reads kSafe finds the position set.
    m_stackTop = stackPosition;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_state.store(kSafe, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void SafepointRecord::becomeUnsafe()
{
    SafepointManager* manager = m_manager;
    if (!manager) {
        m_state.store(kUnsafe, std::memory_order_seq_cst);
        return;
    }
    WaitMonitorLocker hold(manager->monitor());
    m_state.store(kUnsafe, std::memory_order_seq_cst);
    manager->monitor().notifyAll();
}

bool SafepointRecord::safepointInProgress()
{
    return m_manager && m_manager->hasRequester();
}

void SafepointRecord::lockCoordinator()
{
    m_manager->monitor().lock();
}

void SafepointRecord::unlockCoordinator()
{
    m_manager->monitor().unlock();
}

void SafepointRecord::broadcastCoordinator()
{
    m_manager->monitor().notifyAll();
}

} // namespace tvmplus
