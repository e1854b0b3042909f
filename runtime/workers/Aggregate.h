// runtime/workers/Aggregate.h
//
// Aggregate: every isolate of one primordial player, the threads that run
// them, and the safepoint manager they share. It hands out isolate ids,
// makes every change of an isolate's state, starts and terminates isolates
// and shuts the whole group down.
//
// Locks, outermost first: the aggregate lock (recursive), the table lock,
// the safepoint manager's lock (only in runSafepointTask). Under the
// aggregate lock a state change may take an isolate's interrupt lock and
// then its current wait's mutex. Every lock is taken safepoint-aware.
//
// Invariants:
//  1. The active count is the number of isolates created and not yet in
//     state 6, 7 or 9; each isolate leaves it exactly once.
//  2. Once in shutdown, no isolate is created.
//  3. An id in the isolate table is never handed out again while there.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/SafepointManager.h"
#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

class IsolateThread;
class Toplevel;
class TvmCore;
class WorkerIsolate;

class Aggregate : public AtomicRefCounted {
public:
    // Builds the concrete isolate (the player's subclass); null on failure.
    using IsolateFactory = std::function<WorkerIsolate*(int32_t id, int32_t parentId, Aggregate* aggregate)>;
    static constexpr int32_t kLargestId = 0x7FFFFFFF;

    explicit Aggregate(IsolateFactory factory);

    // A new isolate in state 1, counted active; null in shutdown or when the
    // factory fails.
    FixedHeapRef<WorkerIsolate> newIsolate(WorkerIsolate* parent);
    // The isolate with id, or null.
    FixedHeapRef<WorkerIsolate> lookupIsolate(int32_t id);
    int32_t isolateState(WorkerIsolate* isolate);
    void stateTransition(WorkerIsolate* isolate, int32_t state);
    // Starts the isolate's thread: state 2, or 7 when it cannot start.
    bool spawnIsolateThread(WorkerIsolate* isolate);
    // The core runs isolate from now on (and holds a reference to it).
    void attachVM(TvmCore* core, WorkerIsolate* isolate);
    // The attached core's reference to the isolate goes.
    void detachVM(WorkerIsolate* isolate);
    // The isolate's work ended: state 6 unless it failed, shared properties
    // dropped, no VM attached.
    void isolateFinished(WorkerIsolate* isolate);
    // Terminates the isolate with id: true when it was started and is now
    // ending. A worker ending itself gets the exit error at once.
    bool requestIsolateExit(int32_t id, Toplevel* caller);
    // No isolate is created from now on; every isolate is asked to end.
    void beginShutdown();
    // The same, then the calling thread forgets its safepoint record.
    void beginShutdownAndClearRecord();
    // Waits until no isolate is active, then joins every thread.
    void waitForIsolatesAndCleanup();
    // The isolates in state 4 ("running"), the primordial one among them.
    std::vector<FixedHeapRef<WorkerIsolate>> runningIsolates();
    // Runs task while every other isolate's thread stands at a safe place.
    void runSafepointTask(SafepointTask& task);
    // In every running isolate's VM, each shareable byte array serving as
    // domain memory tells its subscribers its current storage. Called by a
    // safepoint task that changed shared storage, while the other VMs stand.
    void forEachRunningSharedByteArray();

    // The exit error 1513, uncatchable by script handlers.
    [[noreturn]] static void throwTerminated(Toplevel* toplevel);
    // After an interrupted wait: the script-timeout error when one is
    // pending, else the exit error.
    [[noreturn]] static void handleWaitInterrupt(Toplevel* toplevel);

    SafepointManager& safepointManager() { return m_safepointManager; }
    int32_t activeCount();
    int32_t primordialId() const { return m_primordialId; }
    bool inShutdown();
    // Sets the id counter (tests of the wrap past the largest id).
    void setNextIdForTesting(int32_t next);

protected:
    ~Aggregate() override;

private:
    friend class WorkerIsolate;

    int32_t nextIsolateId();
    // The isolate's thread begins: state 3, or 6 when it was interrupted
    // before (false: nothing is to run).
    bool beginRun(WorkerIsolate* isolate);
    bool tableHas(int32_t id);
    void shutdownVisits();
    // The thread of id leaves the thread table (joined and deleted), unless
    // it is the calling thread's own.
    void removeThread(int32_t id);

    WaitMonitor m_monitor;
    int32_t m_nextId = 1;
    bool m_wrapped = false;
    std::unordered_map<int32_t, FixedHeapRef<WorkerIsolate>> m_isolates;
    WaitMonitor m_tableLock;
    int32_t m_primordialId = 0;
    int32_t m_activeCount = 0;
    SafepointManager m_safepointManager;
    bool m_inShutdown = false;
    std::unordered_map<int32_t, IsolateThread*> m_threads;
    IsolateFactory m_factory;
};

} // namespace tvmplus
