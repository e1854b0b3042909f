// runtime/workers/SafepointManager.h
//
// SafepointManager: the records of every thread that runs script in one
// group of isolates, and the protocol that runs a task while all of them
// but the requester's own isolate stand at a safe place.
//
// The manager lock (the monitor's recursive mutex) serialises changes of
// the list, every return of a record from safe to unsafe, and whole tasks:
// the requester holds it from its request to the task's end, so a thread
// that leaves a safe region during a task blocks until the task is over.
// Its condition is broadcast whenever a record changes state or the list
// changes.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

class SafepointRecord;

class SafepointTask {
public:
    virtual ~SafepointTask() = default;
    virtual void run() = 0;
};

class SafepointManager {
public:
    // Polls planned for processorCount() processors.
    SafepointManager();
    SafepointManager(const SafepointManager&) = delete;
    SafepointManager& operator=(const SafepointManager&) = delete;

    // Runs task while every registered thread of another owner than the
    // caller's current record is safe. A thread without a record may ask
    // too: then every registered thread is stopped.
    void requestSafepointTask(SafepointTask& task);
    bool hasRequester() const { return m_hasRequester.load(std::memory_order_acquire); }
    WaitMonitor& monitor() { return m_monitor; }
    int32_t processors() const { return m_processors; }
    // Registered records (under the lock; for tests and checks).
    int32_t recordCount();

private:
    friend class SafepointRecord;

    void link(SafepointRecord* record);
    void unlink(SafepointRecord* record);
    // Step 3 of a request: asks every other owner's running VM to stop;
    // false when one has another interrupt pending (the caller backs off).
    bool askOthersToStop(const SafepointRecord* own);
    void waitUntilAllSafe();

    SafepointRecord* m_head = nullptr;
    WaitMonitor m_monitor;
    std::atomic<bool> m_hasRequester { false };
    pthread_t m_requester {};
    int32_t m_processors;
};

} // namespace tvmplus
