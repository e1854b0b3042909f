// runtime/workers/VMSafepointScope.h
//
// VMSafepointScope: opened on a thread about to run script in a VM. When
// the VM runs an isolate, the thread is registered with the isolate
// group's safepoint manager for the scope's length (its record polls the
// VM's interrupt word, owned by the isolate's id); otherwise it does
// nothing.
#pragma once

#include "runtime/workers/Aggregate.h"
#include "runtime/workers/SafepointRecord.h"

namespace tvmplus {

class TvmCore;

class VMSafepointScope {
public:
    explicit VMSafepointScope(TvmCore* core);
    ~VMSafepointScope() { leave(); }
    VMSafepointScope(const VMSafepointScope&) = delete;
    VMSafepointScope& operator=(const VMSafepointScope&) = delete;

    // Leaves the record once (the destructor then does nothing).
    void leave();
    SafepointRecord& record() { return m_record; }

private:
    FixedHeapRef<Aggregate> m_aggregate;
    SafepointManager* m_manager = nullptr;
    SafepointRecord m_record;
};

} // namespace tvmplus
