// runtime/workers/SafepointManager.cpp
#include "runtime/workers/SafepointManager.h"

#include <sched.h>

#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/ProcessorCount.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/SafepointRecord.h"

namespace tvmplus {

// Stops the threads registered in a linked list, runs a task and lets them go on.
// requestSafepointTask() holds the monitor's mutex except while it backs off: it marks its own
// record safe, asks the other running VMs through askOthersToStop(), spins in waitUntilAllSafe()
// and then runs the task. SafepointRecord calls link() and unlink() with that mutex held, so the
// list stays still while it is walked.
SafepointManager::SafepointManager()
    : m_processors(processorCount())
{
}

int32_t SafepointManager::recordCount()
{
    WaitMonitorLocker hold(m_monitor);
    int32_t count = 0;
    for (SafepointRecord* r = m_head; r; r = r->m_next)
        ++count;
    return count;
}

void SafepointManager::link(SafepointRecord* record)
{
    record->m_previous = nullptr;
    record->m_next = m_head;
    if (m_head)
        m_head->m_previous = record;
    m_head = record;
}

void SafepointManager::unlink(SafepointRecord* record)
{
    // With no previous record, the head moves only if it is this record, so unlinking one that is
    // not listed changes nothing.
    if (record->m_previous)
        record->m_previous->m_next = record->m_next;
    else if (m_head == record)
        m_head = record->m_next;
    if (record->m_next)
        record->m_next->m_previous = record->m_previous;
    record->m_previous = record->m_next = nullptr;
}

bool SafepointManager::askOthersToStop(const SafepointRecord* own)
{
    for (SafepointRecord* r = m_head; r; r = r->m_next) {
        if (r == own || (own && r->m_owner == own->m_owner))
            continue;
        if (r->m_state.load(std::memory_order_seq_cst) != SafepointRecord::kUnsafe || !r->m_pollWord)
            continue;
        // The exchange succeeds only on kNoInterrupt. A word that already holds kSafepointRequest
        // counts as asked; any other value is left in place and ends the attempt.
        int32_t found = kNoInterrupt;
        if (!r->m_pollWord->compare_exchange_strong(found, kSafepointRequest, std::memory_order_seq_cst)
            && found != kSafepointRequest)
            return false; // that VM is being timed out or terminated
    }
    return true;
}

void SafepointManager::waitUntilAllSafe()
{
    for (SafepointRecord* r = m_head; r; r = r->m_next) {
        uint32_t polls = 0;
        while (r->m_state.load(std::memory_order_seq_cst) != SafepointRecord::kSafe) {
            // On one processor each poll yields, since the awaited thread needs that processor to
            // reach its safe place; otherwise polls 128, 256 and so on yield.
            if (m_processors == 1 || ++polls % 128 == 0)
                sched_yield();
        }
    }
}

void SafepointManager::requestSafepointTask(SafepointTask& task)
{
    SafepointRecord* own = SafepointRecord::current();
    // Blocking here must count as safe: another requester may hold this mutex while it waits for
    // this very record.
    SafepointAwareLocker hold(m_monitor.mutex());
    for (;;) {
        if (own)
            own->becomeSafe(__builtin_frame_address(0));
        m_requester = pthread_self();
        m_hasRequester.store(true, std::memory_order_release);
        if (askOthersToStop(own))
            break;
        // Another interrupt must be taken first: wait until some record
        // changes (that VM leaves or parks), then ask again.
        if (own)
            own->m_state.store(SafepointRecord::kUnsafe, std::memory_order_seq_cst);
        // Withdrawn before sleeping, because the wait gives up the mutex.
        m_hasRequester.store(false, std::memory_order_release);
        safepointAwareWait(m_monitor);
    }
    waitUntilAllSafe();

    // The task may throw: the request ends all the same.
    struct End {
        // Destroyed before hold, so the state and the flag are reset with the mutex still locked.
        SafepointManager& manager;
        SafepointRecord* own;
        ~End()
        {
            if (own)
                own->m_state.store(SafepointRecord::kUnsafe, std::memory_order_seq_cst);
            manager.m_hasRequester.store(false, std::memory_order_release);
        }
    } end { *this, own };
    // A request another thread made of this one is served by this task;
    // any other reason stays for this VM's next check.
    if (own && own->m_pollWord) {
        int32_t request = kSafepointRequest;
        own->m_pollWord->compare_exchange_strong(request, kNoInterrupt, std::memory_order_seq_cst);
    }
    task.run();
}

} // namespace tvmplus
