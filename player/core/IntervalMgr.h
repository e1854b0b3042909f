// player/core/IntervalMgr.h
//
// IntervalMgr: a player's interval timers (setInterval, setTimeout and the
// Timer class), by id in a 127-bucket HashTable. The frame driver services
// them once per frame (serviceTimers) and, while some timer is faster than
// the frame rate, on ticks where no frame is due (serviceFastTimers).
//
// A pass visits the table in bucket order (the id modulo the bucket count),
// the newest timer of a bucket first, and each timer at most once; a timer
// added during a pass waits for the next one, except, for content of
// version 12 and below, one of interval 0.
//
// Invariants:
//  1. Ids are handed out from 1 upwards and never reused.
//  2. fastTimerCount counts the live timers whose effective interval is
//     below the frame interval countedFrameInterval (0: to be recounted).
//  3. Timers are deleted only outside a pass (removals wait while one
//     iterates), so a pass never meets a deleted timer.
//  4. Passes do not nest: a timer callback that pumps the player starts
//     none.
#pragma once

#include <cstdint>

#include "player/core/HashTable.h"

class CorePlayer;
class IntervalTimer;
class SecurityContext;

class IntervalMgr {
public:
    static constexpr int32_t kBuckets = 127;

    explicit IntervalMgr(CorePlayer* player);
    ~IntervalMgr();
    IntervalMgr(const IntervalMgr&) = delete;
    IntervalMgr& operator=(const IntervalMgr&) = delete;

    CorePlayer* player() const { return m_player; }

    // Takes the timer; answers false (id 0) and deletes it when its id is in
    // use, which happens only once the ids wrap.
    bool addTimer(IntervalTimer* timer, int32_t& outId);
    IntervalTimer* timer(int32_t id) const;
    // The per-frame pass.
    void serviceTimers();
    // The pass of ticks without a frame: timers faster than the frame rate.
    void serviceFastTimers();
    // Deletes finished timers.
    void removeFinished();
    // Finishes every timer of owner (after its ownerCancelled); removed at
    // once unless a pass iterates.
    void cancelOwner(const void* owner);
    void recountFastTimers();
    // A live timer of that id that the caller's context may not reach.
    bool isAccessDenied(const SecurityContext* caller, int32_t id) const;
    // Finishes a live timer; false when there is none.
    bool finishTimer(int32_t id);
    // Deletes every timer; ids and the pass count go on.
    void removeAll();

    int32_t timerCount() const { return m_timers.count(); }
    int32_t bucketCount() const { return m_timers.size(); }
    int32_t fastTimerCount() const { return m_fastTimerCount; }
    int32_t passCount() const { return m_passCount; }
    // While a pass (per frame or fast) runs.
    bool isServicing() const { return m_servicing; }

private:
    enum class Pass { PerFrame, Fast };
    void walkTimers(Pass pass);
    void fireTimer(IntervalTimer* timer, Pass pass);
    bool isFast(const IntervalTimer* timer) const;
    void forgetFast(const IntervalTimer* timer);
    void endPass();
    static void* keyOf(int32_t id) { return reinterpret_cast<void*>(uintptr_t(uint32_t(id))); }

    HashTable m_timers { kBuckets };
    CorePlayer* m_player;
    double m_nextId = 1.0;
    int32_t m_fastTimerCount = 0;
    double m_countedFrameInterval = 0;
    int32_t m_passCount = 0;
    bool m_iterating = false;
    bool m_servicing = false;
    int32_t m_visitSerial = 0; // one per walk of the table
};
