// runtime/workers/WorkerIsolate.cpp
#include "runtime/workers/WorkerIsolate.h"

#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/InterruptibleMonitor.h"
#include "runtime/workers/SafepointAware.h"

namespace tvmplus {

// The two mutexes are plain pthread objects, so the body has to set them up before any method can
// lock them. A failure stops the process inside initRecursiveMutex, so no error path is needed
// here.
WorkerIsolate::WorkerIsolate(int32_t id, int32_t parentId, Aggregate* aggregate)
    : m_id(id)
    , m_parentId(parentId)
    , m_aggregate(aggregate)
{
    initRecursiveMutex(&m_sharedPropertyLock);
    initRecursiveMutex(&m_interruptLock);
}

WorkerIsolate* WorkerIsolate::of(const TvmCore* core)
{
    // Every isolate a core runs is a WorkerIsolate: nothing else attaches.
    return core ? static_cast<WorkerIsolate*>(core->isolateRef()) : nullptr;
}

WorkerIsolate::~WorkerIsolate()
{
    // The aggregate must forget this id while m_aggregate still refers to it, so this comes before
    // the reset below.
    m_aggregate->removeThread(m_id);
    pthread_mutex_destroy(&m_interruptLock);
    m_aggregate.reset();
    // The items go before the lock that guards them is destroyed.
    m_sharedProperties.clear();
    pthread_mutex_destroy(&m_sharedPropertyLock);
}

bool WorkerIsolate::isPrimordial() const
{
    return m_id == m_aggregate->primordialId();
}

void WorkerIsolate::setBytecode(ByteArray& bytes)
{
    const uint32_t length = bytes.getLength();
    const uint8_t* data = bytes.readableBuffer();
    // A null buffer gives an empty range whatever the length says, so the assignment then just
    // clears the bytecode held before.
    m_bytecode.assign(data, data + (data ? length : 0));
}

void WorkerIsolate::run()
{
    // A reference of its own is taken before the spawner's is given up, so the count cannot reach
    // zero in between. It keeps the isolate alive until doRun has returned, and the isolate may be
    // destroyed when self leaves scope. Nothing may touch members after that.
    FixedHeapRef<WorkerIsolate> self(this);
    release(); // the reference the spawner took for the thread
    if (m_aggregate->beginRun(this))
        doRun();
}

void WorkerIsolate::releaseSharedAndWake()
{
    // The map is swapped out under the lock and its items are destroyed after the unlock, so no
    // item's destructor runs while the shared-property lock is held. Other threads see either all
    // the properties or none.
    std::unordered_map<std::string, std::unique_ptr<TransferItem>> dropped;
    {
        SafepointAwareLocker hold(&m_sharedPropertyLock);
        dropped.swap(m_sharedProperties);
    }
    dropped.clear();
    wakeForInterrupt();
}

void WorkerIsolate::wakeForInterrupt()
{
    // The waiting thread cannot finish leaving its wait (and so drop the
    // monitor) while the interrupt lock is held.
    SafepointAwareLocker hold(&m_interruptLock);
    // A null wait means the thread is not blocked, and there is nothing to wake.
    if (m_currentWait)
        m_currentWait->interruptWake();
}

std::unique_ptr<TransferItem> WorkerIsolate::makeChannelItem(Toplevel* toplevel, Atom value)
{
    const TransferItemMaker maker = transferItemMaker();
    // Without a maker the value becomes a null item, which the receiving end reads as undefined.
    return maker ? maker(toplevel, value) : nullptr;
}

void WorkerIsolate::setSharedProperty(const std::string& key, std::unique_ptr<TransferItem> item)
{
    // Declared before the locker, so it is destroyed after the locker: the replaced item dies once
    // the lock is released.
    std::unique_ptr<TransferItem> old;
    SafepointAwareLocker hold(&m_sharedPropertyLock);
    auto found = m_sharedProperties.find(key);
    if (found != m_sharedProperties.end()) {
        old = std::move(found->second);
        m_sharedProperties.erase(found);
    }
    if (item)
        m_sharedProperties.emplace(key, std::move(item));
}

Atom WorkerIsolate::getSharedProperty(const std::string& key, Toplevel* toplevel)
{
    // The item stays in the map and is only used to make a value, so each call can make another
    // one from it.
    SafepointAwareLocker hold(&m_sharedPropertyLock);
    auto found = m_sharedProperties.find(key);
    return found == m_sharedProperties.end() ? kUndefinedAtom : found->second->createOnReceiver(toplevel);
}

void WorkerIsolate::markInterrupted()
{
    SafepointAwareLocker hold(&m_interruptLock);
    // The interrupt lock is taken first and the wait's mutex second, the same order as in
    // beginWait; the reverse order could deadlock. Holding the wait's mutex keeps the flag from
    // changing between a waiter's test and its sleep. This does not wake the thread: that is
    // wakeForInterrupt's part.
    if (m_currentWait) {
        SafepointAwareLocker waitHold(m_currentWait->monitor().mutex());
        m_interrupted.store(true, std::memory_order_release);
    } else {
        m_interrupted.store(true, std::memory_order_release);
    }
}

void WorkerIsolate::beginWait(InterruptibleMonitor* monitor)
{
    SafepointAwareLocker hold(&m_interruptLock);
    // The wait is published before its mutex is taken, both under the interrupt lock, so
    // markInterrupted sees either no wait or a complete one. On return the interrupt lock is free
    // again but the monitor's mutex is still held by the caller.
    m_currentWait = monitor;
    safepointAwareLock(monitor->monitor().mutex());
}

void WorkerIsolate::endWait()
{
    SafepointAwareLocker hold(&m_interruptLock);
    m_currentWait = nullptr;
}

int32_t WorkerIsolate::currentIsolateState()
{
    return m_aggregate->isolateState(this);
}

void WorkerIsolate::enterRunningFromStarting()
{
    // The test and the change share one hold of the aggregate's lock. Otherwise another thread
    // could move the state on, say to kTerminated, and this call would set it back to kRunning.
    SafepointAwareLocker hold(m_aggregate->m_monitor.mutex());
    if (state() == kStarting)
        m_aggregate->stateTransition(this, kRunning);
}

} // namespace tvmplus

namespace tvmplus {

void WorkerIsolate::runSafepointTask(void (*run)(void*), void* context)
{
    class ChangeTask final : public SafepointTask {
    public:
        ChangeTask(Aggregate& aggregate, void (*run)(void*), void* context)
            : m_aggregate(aggregate)
            , m_run(run)
            , m_context(context)
        {
        }
        void run() override
        {
            // The change runs first, so the pass over the shared byte arrays already finds its
            // result. Both belong to one task and so to one safepoint.
            m_run(m_context);
            m_aggregate.forEachRunningSharedByteArray();
        }

    private:
        Aggregate& m_aggregate;
        void (*m_run)(void*);
        void* m_context;
    } task(*m_aggregate, run, context);
    m_aggregate->runSafepointTask(task);
}

} // namespace tvmplus
