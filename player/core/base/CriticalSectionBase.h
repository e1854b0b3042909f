// player/core/base/CriticalSectionBase.h
//
// CriticalSectionBase: a recursive lock that an out-of-memory abort
// releases. Holds taken on a thread inside an EnterFrame are counted; the
// first counted hold links the lock into that frame as an AbortUnwindObject,
// and the release of the last unlinks it. When an abort leaves the frame,
// unwind() releases every counted hold level, so the lock is free again
// however deep the abort struck.
//
// A hold taken on a thread with no frame is counted nowhere and is released
// by the raw unlock alone. The hold count and the link are touched only by
// the holding thread.
#pragma once

#include "runtime/gc/AbortUnwindObject.h"

#include <cstdint>

class CriticalSectionBase : public VHgc::AbortUnwindObject {
public:
    // Takes the lock; true when the hold was counted (the thread is inside
    // an EnterFrame).
    bool enter();
    // Forgets one counted hold (unlinking at the last); never unlocks, so
    // callers follow it with rawUnlock().
    void noteReleased();

    // Releases every counted hold: noteReleased() and rawUnlock() until the
    // count is 0.
    void unwind() override;

    virtual void rawLock() = 0;
    virtual void rawUnlock() = 0;

    uint32_t holdCount() const { return m_holdCount; }
    // How many times an abort has released the lock; a scoped holder whose
    // hold an abort released leaves the lock alone.
    uint32_t unwindCount() const { return m_unwindCount; }

protected:
    CriticalSectionBase() = default;
    // Forgets the holds left, without unlocking.
    ~CriticalSectionBase() override;

private:
    void forgetOneHold();

    uint32_t m_holdCount = 0;
    uint32_t m_unwindCount = 0;
};
