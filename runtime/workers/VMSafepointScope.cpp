// runtime/workers/VMSafepointScope.cpp
#include "runtime/workers/VMSafepointScope.h"

#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

// Registers the thread's record for a scope and removes it once. The poll word and owner are
// filled in before enter(), because a requester may read them as soon as the record is listed.
// m_manager stays null for a core without an isolate, which makes leave() do nothing.
VMSafepointScope::VMSafepointScope(TvmCore* core)
{
    IsolateRef* ref = core->isolateRef();
    if (!ref)
        return;
    // Every isolate a core runs is a WorkerIsolate: nothing else attaches.
    auto* isolate = static_cast<WorkerIsolate*>(ref);
    m_aggregate = FixedHeapRef<Aggregate>(isolate->aggregate());
    m_manager = &m_aggregate->safepointManager();
    m_record.setPollWord(&core->interruptWord());
    m_record.setOwner(isolate->id());
    SafepointRecord::enter(m_manager, &m_record);
}

void VMSafepointScope::leave()
{
    if (!m_manager)
        return;
    // Unregistered first, so that no requester still finds the record when its poll word is
    // cleared.
    SafepointRecord::leave(m_manager, &m_record);
    m_manager = nullptr;
    m_record.setPollWord(nullptr);
    m_record.setOwner(0);
}

} // namespace tvmplus
