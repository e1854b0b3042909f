// runtime/vm/core/SafepointParking.h
//
// How a VM thread parks at a safepoint that another thread of its player
// requested. The worker machinery owns the safepoint records and their
// coordinator; the core reaches this thread's record through the lookup
// that machinery installs, and drives the park steps itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace tvmplus {

// This thread's safepoint record and the coordinator it is registered with.
class SafepointRecordAccess {
public:
    virtual ~SafepointRecordAccess() = default;
    // The coordinator has a requesting thread: a safepoint is in progress.
    virtual bool safepointInProgress() = 0;
    virtual void setStackPosition(void* position) = 0;
    // The record's 32-bit parked flag, which the requesting thread polls.
    virtual std::atomic<int32_t>& parkedFlag() = 0;
    // The coordinator's mutex and condition variable. The requesting thread
    // holds the mutex for the whole safepoint.
    virtual void lockCoordinator() = 0;
    virtual void unlockCoordinator() = 0;
    virtual void broadcastCoordinator() = 0;
};

// This thread's record, or null on a thread that takes no part in
// safepoints. Installed once by the worker machinery; null when absent.
using SafepointRecordLookup = SafepointRecordAccess* (*)();
void setSafepointRecordLookup(SafepointRecordLookup lookup);
SafepointRecordAccess* currentSafepointRecord();

// The park step at stack position p: record p, mark this thread parked,
// wait for the safepoint to end by taking the coordinator's mutex, unmark,
// wake waiters, release the mutex.
void parkAtSafepoint(SafepointRecordAccess* record, void* stackPosition);

} // namespace tvmplus
