// runtime/workers/WorkerIsolate.h
//
// WorkerIsolate: what every thread knows about one worker: its id, its
// parent, its state (1 to 9), the VM that runs it once attached, its shared
// properties, and the monitor its thread is blocked on, so that
// termination can wake it. The player's subclass supplies the worker's own
// work (doRun) and what the states mean to the player.
//
// States: 1 "new", 2 "canstart", 3 "starting", 4 "running", 5
// "finishing", 6 "terminated", 7 "failed", 8 "aborted" (never entered), 9
// "exception". The aggregate makes every change (Aggregate::
// stateTransition) under its lock.
//
// Invariants:
//  1. interrupted, once set, stays set; it is written under the interrupt
//     lock and, while the isolate waits, under its monitor's mutex too.
//  2. The shared-property lock is a leaf: nothing else is taken under it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/IsolateRef.h"
#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/IsolateThread.h"
#include "runtime/workers/TransferItem.h"

namespace tvmplus {

class Aggregate;
class ByteArray;
class InterruptibleMonitor;
class Toplevel;
class TvmCore;

class WorkerIsolate : public AtomicRefCounted, public IsolateRef, public IsolateThread::Runnable {
public:
    enum State : int32_t {
        kNew = 1,
        kCanStart = 2,
        kStarting = 3,
        kRunning = 4,
        kFinishing = 5,
        kTerminated = 6,
        kFailed = 7,
        kAborted = 8,
        kException = 9,
    };

    WorkerIsolate(int32_t id, int32_t parentId, Aggregate* aggregate);

    // The isolate core runs, or null.
    static WorkerIsolate* of(const TvmCore* core);

    int32_t id() const { return m_id; }
    int32_t parentId() const { return m_parentId; }
    Aggregate* aggregate() const { return m_aggregate.get(); }
    // The state as last stored; Aggregate::isolateState reads it under the
    // aggregate's lock.
    int32_t state() const { return m_state.load(std::memory_order_acquire); }
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    bool interrupted() const { return m_interrupted.load(std::memory_order_acquire); }
    bool isPrimordial() const;
    TvmCore* attachedVM() const { return m_attachedVM.load(std::memory_order_acquire); }

    // The worker's movie: a copy of the store's current bytes.
    void setBytecode(ByteArray& bytes);
    void setBytecode(const uint8_t* data, size_t length) { m_bytecode.assign(data, data + length); }
    const std::vector<uint8_t>& bytecode() const { return m_bytecode; }

    // --- Operations the player's subclass overrides ----------------------------

    // Runs on the isolate's own thread (IsolateThread::Runnable).
    void run() final;
    virtual bool isGone() { return state() > kFinishing; }
    virtual void requestStop() { }
    // The worker's work; ends with Aggregate::isolateFinished.
    virtual void doRun() { }
    virtual void stateChanged(int32_t newState) { (void)newState; }
    // Drops every shared property, then wakes the thread's current wait.
    virtual void releaseSharedAndWake();
    // Wakes the thread's current wait so that it sees an interrupt raised on
    // its VM (the script timeout); the shared properties stay.
    void wakeForInterrupt();
    // A value leaving the calling VM as an item; null for undefined.
    virtual std::unique_ptr<TransferItem> makeChannelItem(Toplevel* toplevel, Atom value);

    // --- Shared properties -------------------------------------------------------

    // item null removes the property.
    void setSharedProperty(const std::string& key, std::unique_ptr<TransferItem> item);
    // The property made in the calling VM, or undefined.
    Atom getSharedProperty(const std::string& key, Toplevel* toplevel);

    // --- Waits (InterruptibleWait) ---------------------------------------------------

    // Sets interrupted, under the current wait's mutex when there is one.
    void markInterrupted();
    // Makes monitor the current wait and takes its mutex.
    void beginWait(InterruptibleMonitor* monitor);
    void endWait();

    // --- IsolateRef (the VM's view) ------------------------------------------------------
    void retainIsolate() override { addRef(); }
    void releaseIsolate() override { release(); }
    int32_t isolateDescriptor() const override { return m_id; }
    int32_t currentIsolateState() override;
    void enterRunningFromStarting() override;
    void runSafepointTask(void (*run)(void*), void* context) override;

protected:
    ~WorkerIsolate() override;

private:
    friend class Aggregate;

    int32_t m_id;
    std::atomic<int32_t> m_parentId;
    pthread_mutex_t m_sharedPropertyLock;
    std::vector<uint8_t> m_bytecode;
    std::unordered_map<std::string, std::unique_ptr<TransferItem>> m_sharedProperties;
    std::atomic<TvmCore*> m_attachedVM { nullptr };
    InterruptibleMonitor* m_currentWait = nullptr;
    pthread_mutex_t m_interruptLock;
    FixedHeapRef<Aggregate> m_aggregate;
    std::atomic<int32_t> m_state { kNew };
    std::atomic<bool> m_failed { false };
    std::atomic<bool> m_interrupted { false };
};

} // namespace tvmplus
