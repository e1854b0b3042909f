// runtime/workers/SafepointRecord.h
//
// SafepointRecord: one thread's registration with a SafepointManager while
// it runs script. It lives in the scope that registers it (normally on the
// thread's stack). Records of one thread nest: entering a new one marks the
// one before safe, so only the innermost record of a thread is ever unsafe.
//
// The record is what the VM core reaches through its safepoint lookup
// (SafepointRecordAccess): its state is the parked flag the core's park
// step sets, and the manager's monitor is the coordinator it blocks on.
//
// Invariants:
//  1. state is 0 (unsafe: the thread may touch shared objects) or 1 (safe:
//     stopped at a safe place, its stack position saved); it is written
//     between full barriers and read by the requester without the lock.
//  2. A record is in its manager's list exactly while manager is set.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/vm/core/SafepointParking.h"

namespace tvmplus {

class SafepointManager;

class SafepointRecord final : public SafepointRecordAccess {
public:
    static constexpr int32_t kUnsafe = 0;
    static constexpr int32_t kSafe = 1;

    SafepointRecord() = default;
    SafepointRecord(const SafepointRecord&) = delete;
    SafepointRecord& operator=(const SafepointRecord&) = delete;

    // The calling thread's innermost record, or null.
    static SafepointRecord* current();
    // Makes record the thread's current one, registered with manager.
    static void enter(SafepointManager* manager, SafepointRecord* record);
    // Unregisters record; the record before it becomes current and unsafe.
    static void leave(SafepointManager* manager, SafepointRecord* record);
    // Forgets the thread's current record without unregistering it (a
    // player torn down on its own thread).
    static void clearCurrent();

    std::atomic<int32_t>& state() { return m_state; }
    void* stackTop() const { return m_stackTop; }
    SafepointManager* manager() const { return m_manager; }
    std::atomic<int32_t>* pollWord() const { return m_pollWord; }
    void setPollWord(std::atomic<int32_t>* word) { m_pollWord = word; }
    int32_t owner() const { return m_owner; }
    void setOwner(int32_t owner) { m_owner = owner; }

    // Marks the record safe at stackPosition (full barriers around).
    void becomeSafe(void* stackPosition);
    // Back to unsafe under the manager's lock, which blocks while a
    // safepoint task runs; wakes whoever waits for a change of states.
    void becomeUnsafe();

    // --- SafepointRecordAccess (the core's park step) ---------------------------
    bool safepointInProgress() override;
    void setStackPosition(void* position) override { m_stackTop = position; }
    std::atomic<int32_t>& parkedFlag() override { return m_state; }
    void lockCoordinator() override;
    void unlockCoordinator() override;
    void broadcastCoordinator() override;

private:
    friend class SafepointManager;

    std::atomic<int32_t> m_state { kUnsafe };
    void* m_stackTop = nullptr;
    SafepointRecord* m_outer = nullptr;
    SafepointRecord* m_previous = nullptr;
    SafepointRecord* m_next = nullptr;
    SafepointManager* m_manager = nullptr;
    std::atomic<int32_t>* m_pollWord = nullptr;
    int32_t m_owner = 0;
};

} // namespace tvmplus
