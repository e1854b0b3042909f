// runtime/gc/platform/SpinLock.h
//
// SpinLock: a one-word lock for short critical sections shared by all
// threads (the page heap, FixedMalloc's size classes, the root list).
//
// It also records which thread holds it. The out-of-memory abort may start
// while the heap lock is held, or while another thread holds it; it must
// release the lock only in the first case, so the owner is part of the lock
// (see unlockIfHeldByCurrentThread).
//
// Not recursive: a thread that locks it twice spins for ever.
#pragma once

#include <atomic>
#include <cstdint>

namespace tvmplus {

class SpinLock {
public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock()
    {
        if (tryLock()) [[likely]]
            return;
        lockSlow();
    }

    bool tryLock()
    {
        uint32_t expected = 0;
        if (!m_word.compare_exchange_strong(
                expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_owner.store(currentThreadToken(), std::memory_order_relaxed);
        return true;
    }

    void unlock()
    {
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_word.store(0, std::memory_order_release);
    }

    bool isHeldByCurrentThread() const
    {
        return m_word.load(std::memory_order_acquire) != 0
            && m_owner.load(std::memory_order_relaxed) == currentThreadToken();
    }

    // Releases the lock when, and only when, the calling thread holds it.
    // A lock held by another thread stays held: releasing it would let two
    // threads into the section at once.
    void unlockIfHeldByCurrentThread()
    {
        if (isHeldByCurrentThread())
            unlock();
    }

    // Returns the lock to its initial state, whoever holds it. Only for
    // process start-up and shutdown, when no other thread can use it.
    void reset() { unlock(); }

    // An address that is unique to the calling thread while it lives.
    static const void* currentThreadToken();

private:
    void lockSlow();

    std::atomic<uint32_t> m_word { 0 };
    std::atomic<const void*> m_owner { nullptr };
};

// Scope guard. Unlocks on scope exit only if the calling thread still holds
// the lock: an out-of-memory abort passing through may already have
// released it.
class SpinLockHolder {
public:
    explicit SpinLockHolder(SpinLock& lock)
        : m_lock(lock)
    {
        m_lock.lock();
    }
    ~SpinLockHolder() { m_lock.unlockIfHeldByCurrentThread(); }
    SpinLockHolder(const SpinLockHolder&) = delete;
    SpinLockHolder& operator=(const SpinLockHolder&) = delete;

private:
    SpinLock& m_lock;
};

} // namespace tvmplus
