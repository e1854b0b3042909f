// runtime/workers/Aggregate.cpp
#include "runtime/workers/Aggregate.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/IsolateThread.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/SafepointRecord.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus {

namespace {

bool isEnded(int32_t state)
{
    return state == WorkerIsolate::kTerminated || state == WorkerIsolate::kFailed
        || state == WorkerIsolate::kException;
}

} // namespace

Aggregate::Aggregate(IsolateFactory factory)
    : m_factory(std::move(factory))
{
}

Aggregate::~Aggregate()
{
    // The owner normally cleaned up (waitForIsolatesAndCleanup). A thread
    // left over is joined, unless it is the one running this: that one
    // goes when its body ends.
    for (auto& [id, thread] : m_threads) {
        if (thread == IsolateThread::current()) {
            thread->deleteWhenFinished();
            continue;
        }
        thread->join();
        delete thread;
    }
}

int32_t Aggregate::activeCount()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    return m_activeCount;
}

bool Aggregate::inShutdown()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    return m_inShutdown;
}

void Aggregate::setNextIdForTesting(int32_t next)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    m_nextId = next;
}

bool Aggregate::tableHas(int32_t id)
{
    SafepointAwareLocker hold(m_tableLock.mutex());
    return m_isolates.count(id) != 0;
}

int32_t Aggregate::nextIsolateId()
{
    if (m_nextId != kLargestId && !m_wrapped)
        return m_nextId++;
    m_wrapped = true;
    if (m_nextId == kLargestId)
        m_nextId = 1;
    while (tableHas(m_nextId))
        m_nextId = m_nextId == kLargestId - 1 ? 1 : m_nextId + 1;
    const int32_t id = m_nextId;
    m_nextId = id + 1;
    return id;
}

FixedHeapRef<WorkerIsolate> Aggregate::newIsolate(WorkerIsolate* parent)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    if (m_inShutdown)
        return {};
    const int32_t id = nextIsolateId();
    WorkerIsolate* isolate = m_factory(id, parent ? parent->id() : 0, this);
    if (!isolate)
        return {};
    FixedHeapRef<WorkerIsolate> result(isolate);
    {
        SafepointAwareLocker table(m_tableLock.mutex());
        m_isolates[id] = result;
        ++m_activeCount;
    }
    if (!parent)
        m_primordialId = id;
    return result;
}

FixedHeapRef<WorkerIsolate> Aggregate::lookupIsolate(int32_t id)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    SafepointAwareLocker table(m_tableLock.mutex());
    auto found = m_isolates.find(id);
    return found == m_isolates.end() ? FixedHeapRef<WorkerIsolate>() : found->second;
}

std::vector<FixedHeapRef<WorkerIsolate>> Aggregate::runningIsolates()
{
    std::vector<FixedHeapRef<WorkerIsolate>> running;
    {
        SafepointAwareLocker hold(m_monitor.mutex());
        SafepointAwareLocker table(m_tableLock.mutex());
        for (const auto& [id, isolate] : m_isolates)
            if (isolate->state() == WorkerIsolate::kRunning)
                running.push_back(isolate);
    }
    // In the order the isolates were made, the primordial one first.
    std::sort(running.begin(), running.end(), [](const auto& a, const auto& b) { return a->id() < b->id(); });
    return running;
}

int32_t Aggregate::isolateState(WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    return isolate->state();
}

void Aggregate::stateTransition(WorkerIsolate* isolate, int32_t state)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    const int32_t old = isolate->m_state.exchange(state, std::memory_order_acq_rel);
    // An isolate leaves the active count once, on its first move to an end
    // state: shutdown may end one in 6 that its thread then ends again.
    const bool leavesActive = isEnded(state) && !isEnded(old);
    switch (state) {
    case WorkerIsolate::kFinishing:
        if (old != WorkerIsolate::kFinishing) {
            isolate->markInterrupted();
            isolate->requestStop();
        }
        break;
    case WorkerIsolate::kTerminated:
        isolate->markInterrupted();
        break;
    case WorkerIsolate::kFailed:
        isolate->m_failed.store(true, std::memory_order_release);
        break;
    case WorkerIsolate::kException:
        isolate->markInterrupted();
        isolate->requestStop();
        break;
    default:
        break;
    }
    if (leavesActive) {
        --m_activeCount;
        m_monitor.notifyAll();
    }
    isolate->stateChanged(state);
}

bool Aggregate::beginRun(WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    if (isolate->interrupted()) {
        stateTransition(isolate, WorkerIsolate::kTerminated);
        return false;
    }
    stateTransition(isolate, WorkerIsolate::kStarting);
    return true;
}

bool Aggregate::spawnIsolateThread(WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    auto* thread = new IsolateThread(isolate);
    isolate->addRef(); // the thread's, released by WorkerIsolate::run
    if (thread->start()) {
        stateTransition(isolate, WorkerIsolate::kCanStart);
        m_threads[isolate->id()] = thread;
        return true;
    }
    isolate->release();
    stateTransition(isolate, WorkerIsolate::kFailed);
    delete thread;
    return false;
}

void Aggregate::attachVM(TvmCore* core, WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    isolate->m_attachedVM.store(core, std::memory_order_release);
    core->setIsolateRef(isolate);
}

void Aggregate::detachVM(WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    if (TvmCore* core = isolate->attachedVM(); core && core->isolateRef() == isolate)
        core->setIsolateRef(nullptr);
}

void Aggregate::isolateFinished(WorkerIsolate* isolate)
{
    SafepointAwareLocker hold(m_monitor.mutex());
    const int32_t state = isolate->state();
    if (state != WorkerIsolate::kFailed && state != WorkerIsolate::kException)
        stateTransition(isolate, WorkerIsolate::kTerminated);
    isolate->releaseSharedAndWake();
    isolate->m_attachedVM.store(nullptr, std::memory_order_release);
}

bool Aggregate::requestIsolateExit(int32_t id, Toplevel* caller)
{
    safepointAwareLock(m_monitor.mutex());
    struct Unlock {
        pthread_mutex_t* mutex;
        bool held = true;
        void now()
        {
            if (held)
                pthread_mutex_unlock(mutex);
            held = false;
        }
        ~Unlock() { now(); }
    } unlock { m_monitor.mutex() };

    FixedHeapRef<WorkerIsolate> isolate;
    {
        SafepointAwareLocker table(m_tableLock.mutex());
        auto found = m_isolates.find(id);
        if (found == m_isolates.end())
            return false;
        isolate = found->second;
    }
    int32_t state = isolate->state();
    if (state >= WorkerIsolate::kCanStart && state <= WorkerIsolate::kRunning && !isolate->interrupted()) {
        stateTransition(isolate.get(), WorkerIsolate::kFinishing);
        state = WorkerIsolate::kFinishing;
    }
    if (state > WorkerIsolate::kCanStart) {
        SafepointAwareLocker table(m_tableLock.mutex());
        for (auto& [otherId, other] : m_isolates)
            if (other->parentId() == id)
                other->m_parentId.store(0, std::memory_order_release);
        m_isolates.erase(id);
    }
    if (state < WorkerIsolate::kStarting || state > WorkerIsolate::kFinishing)
        return false;
    TvmCore* core = isolate->attachedVM();
    if (caller && core == caller->core()) {
        unlock.now();
        throwTerminated(caller);
    }
    if (core) {
        core->raiseInterrupt(kWorkerTermination);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    isolate->releaseSharedAndWake();
    return true;
}

void Aggregate::beginShutdown()
{
    SafepointAwareLocker hold(m_monitor.mutex());
    m_inShutdown = true;
    SafepointAwareLocker table(m_tableLock.mutex());
    for (auto& [id, isolate] : m_isolates) {
        if (isolate->interrupted())
            continue;
        const int32_t state = isolate->state();
        if (state == WorkerIsolate::kNew || state == WorkerIsolate::kCanStart) {
            stateTransition(isolate.get(), WorkerIsolate::kTerminated);
        } else if (state >= WorkerIsolate::kStarting && state <= WorkerIsolate::kTerminated) {
            if (TvmCore* core = isolate->attachedVM())
                core->raiseInterrupt(kWorkerTermination);
            if (!isolate->interrupted())
                stateTransition(isolate.get(), WorkerIsolate::kFinishing);
        }
    }
    for (auto& [id, isolate] : m_isolates)
        isolate->releaseSharedAndWake();
}

void Aggregate::beginShutdownAndClearRecord()
{
    beginShutdown();
    SafepointRecord::clearCurrent();
}

void Aggregate::waitForIsolatesAndCleanup()
{
    std::unordered_map<int32_t, FixedHeapRef<WorkerIsolate>> isolates;
    std::unordered_map<int32_t, IsolateThread*> threads;
    {
        SafepointAwareLocker hold(m_monitor.mutex());
        while (m_activeCount > 0)
            safepointAwareWait(m_monitor);
        SafepointAwareLocker table(m_tableLock.mutex());
        isolates.swap(m_isolates);
    }
    // Dropping the table's references may destroy isolates, whose
    // destructors join their threads through the thread table.
    isolates.clear();
    {
        SafepointAwareLocker hold(m_monitor.mutex());
        threads.swap(m_threads);
    }
    for (auto& [id, thread] : threads) {
        thread->join();
        delete thread;
    }
}

void Aggregate::removeThread(int32_t id)
{
    IsolateThread* thread = nullptr;
    {
        SafepointAwareLocker hold(m_monitor.mutex());
        auto found = m_threads.find(id);
        if (found == m_threads.end() || found->second == IsolateThread::current())
            return;
        thread = found->second;
        m_threads.erase(found);
    }
    thread->join();
    delete thread;
}

void Aggregate::runSafepointTask(SafepointTask& task)
{
    SafepointAwareLocker table(m_tableLock.mutex());
    m_safepointManager.requestSafepointTask(task);
}

void Aggregate::forEachRunningSharedByteArray()
{
    SafepointAwareLocker table(m_tableLock.mutex());
    for (auto& [id, isolate] : m_isolates)
        if (isolate->state() == WorkerIsolate::kRunning)
            if (TvmCore* core = isolate->attachedVM())
                core->renotifySharedDomainMemory();
}

void Aggregate::throwTerminated(Toplevel* toplevel)
{
    try {
        toplevel->throwError(errors::kError1513);
    } catch (const ScriptException& e) {
        // The exit mark: script handlers and uncaught-error reports pass it by.
        e.exception()->setFlag(Exception::kUncatchable);
        e.exception()->setFlag(Exception::kHiddenFromTelemetry);
        throw;
    }
}

void Aggregate::handleWaitInterrupt(Toplevel* toplevel)
{
    TvmCore* core = toplevel->core();
    if (core->interruptWord().load(std::memory_order_seq_cst) == kScriptTimeout) {
        core->clearInterrupt();
        core->interrupt(nullptr, kScriptTimeout);
    }
    throwTerminated(toplevel);
}

} // namespace tvmplus
