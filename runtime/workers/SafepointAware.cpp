// runtime/workers/SafepointAware.cpp
#include "runtime/workers/SafepointAware.h"

#include "runtime/gc/platform/PlatformServices.h"
#include "runtime/workers/SafepointRecord.h"
#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

namespace {

// Lets a thread block without delaying a safepoint. The entry functions ask unsafeRecord() whether
// the thread has to be marked; if not, they block directly. Otherwise they fill a SafeRegion on
// their own stack and pass it through runWithRegistersSpilled() to runSafeRegion(), which marks
// the record safe, makes the blocking call and marks the record unsafe again.
enum class Block { lock, wait, timedWait };

// One blocking call and its result; only the pointer that block needs is set.
struct SafeRegion {
    SafepointRecord* record;
    Block block;
    pthread_mutex_t* mutex = nullptr;
    WaitMonitor* monitor = nullptr;
    int64_t milliseconds = 0;
    bool timedOut = false;
};

void runSafeRegion(void* stackPosition, void* argument)
{
    SafeRegion& region = *static_cast<SafeRegion*>(argument);
    region.record->becomeSafe(stackPosition);
    switch (region.block) {
    case Block::lock:
        pthread_mutex_lock(region.mutex);
        break;
    case Block::wait:
        region.monitor->wait();
        break;
    case Block::timedWait:
        region.timedOut = region.monitor->timedWait(region.milliseconds);
        break;
    }
    // Done while the mutex just acquired is still held. If that is the manager's own mutex,
    // becomeUnsafe() locks it a second time, which works because it is recursive.
    region.record->becomeUnsafe();
}

// The thread's record when blocking must count as safe, else null.
SafepointRecord* unsafeRecord()
{
    // A record that is already safe must stay so: a region would end by making it unsafe.
    SafepointRecord* record = SafepointRecord::current();
    return record && record->state().load(std::memory_order_seq_cst) == SafepointRecord::kUnsafe ? record
                                                                                                 : nullptr;
}

} // namespace

void safepointAwareLock(pthread_mutex_t* mutex)
{
    // A free mutex is taken without any change of state.
    if (pthread_mutex_trylock(mutex) == 0)
        return;
    SafepointRecord* record = unsafeRecord();
    if (!record) {
        pthread_mutex_lock(mutex);
        return;
    }
    SafeRegion region { record, Block::lock };
    region.mutex = mutex;
    runWithRegistersSpilled(&runSafeRegion, &region);
}

void safepointAwareWait(WaitMonitor& monitor)
{
    SafepointRecord* record = unsafeRecord();
    if (!record) {
        monitor.wait();
        return;
    }
    SafeRegion region { record, Block::wait };
    region.monitor = &monitor;
    runWithRegistersSpilled(&runSafeRegion, &region);
}

bool safepointAwareTimedWait(WaitMonitor& monitor, int64_t milliseconds)
{
    SafepointRecord* record = unsafeRecord();
    if (!record)
        return monitor.timedWait(milliseconds);
    SafeRegion region { record, Block::timedWait };
    region.monitor = &monitor;
    region.milliseconds = milliseconds;
    runWithRegistersSpilled(&runSafeRegion, &region);
    return region.timedOut;
}

} // namespace tvmplus
