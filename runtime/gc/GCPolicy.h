// runtime/gc/GCPolicy.h
//
// GCPolicy: decides when collection work happens and how much.
//
// Every allocation draws its size from the allocation budget; when the
// budget falls below zero the allocator calls GC::collectionWork. The policy
// refills the budget at the end of every marking slice and of every cycle:
//
//   cycle allowance   A = live × (L - 1), at least initialSize × 4096 - live,
//                     where L is the load factor for the live size;
//   first budget      A × X before marking starts (X = 1 - 1/L1, 0.6 with
//                     the defaults), the rest of A stays as the remaining
//                     allowance;
//   slice budgets     what the program may allocate while the marker, at its
//                     estimated rate, keeps pace; each is taken from the
//                     remaining allowance;
//   final pause       once the remaining allowance is spent (mustFinish).
//
// It also times the phases of every cycle (the phase numbers below), keeps
// the marking rate (bytes marked per second of marking, never below
// 10,485,760), and raises the load factor when the collector took more than
// its work ratio of the cycle's wall time.
//
// Allocation pays only a subtraction and a sign test; every floating-point
// step happens at slice and cycle ends.
#pragma once

#include "runtime/gc/GCInitialSettings.h"

#include <cstddef>
#include <cstdint>

namespace VHgc {

class GC;
class GCHeap;

class GCPolicy {
public:
    enum Phase : int {
        kMarkStart = 1, // start of marking
        kMarkStartDone = 2, // its root marking done
        kSliceStart = 3,
        kSliceEnd = 4,
        kFinalMarkStart = 5,
        kFinalMarkEnd = 6,
        kSweepStart = 7,
        kSweepEnd = 8, // after a cycle driven by the allocation budget
        kSweepEndKeepLive = 9, // after an on-demand collection: keep the larger live size
        kReapStart = 10,
        kReapEnd = 11,
    };

    // Kinds of the phase statistics.
    enum PhaseKind : int { kStartKind, kSliceKind, kFinalKind, kSweepKind, kReapKind, kPhaseKinds };

    static constexpr double kTimeQuantum = 0.005; // seconds
    static constexpr double kInitialMarkingRate = 104857600.0; // bytes per second
    static constexpr double kLowestMarkingRate = 10485760.0; // bytes per second
    static constexpr int64_t kGreedyBudget = -1073741823;
    static constexpr int kLoadEntries = 7;

    GCPolicy(GC* gc, GCHeap* heap, const GCInitialSettings& settings);

    // --- The allocation budget ---------------------------------------------
    // Draws bytes; true when the budget fell below zero, so the caller must
    // do collection work. 64-bit, so no run of allocations can wrap it.
    bool drawBudget(uint64_t bytes)
    {
        m_budget -= int64_t(bytes);
        return m_budget < 0;
    }
    void returnBudget(uint64_t bytes) { m_budget += int64_t(bytes); }
    // After a step of the sweep that goes on past the pause (visits, releases,
    // pending lazy sweeps) that took stepTicks: what the program may allocate
    // until the next step, the part of a marking slice's budget that the
    // step's time is of a quantum, at most what the allowance has left (at
    // least a byte), drawn like a slice's from the cycle's allowance, so the
    // sweep's steps add nothing to what a cycle may allocate.
    void grantSweepSliceBudget(uint64_t stepTicks);
    // The sweep of the cycle ending goes on after its pause, so the live size
    // it leaves is not known at the sweep's end: the next allowance waits for
    // finishDeferredAllowance. Meanwhile the steps' grants draw on the last
    // allowance's first budget; what the program allocates is left out of
    // the live size and charged to the new allowance.
    void deferAllowance();
    void finishDeferredAllowance();
    int64_t budget() const { return m_budget; }
    int64_t sliceStartBudget() const { return m_sliceStartBudget; }

    // --- Decisions ------------------------------------------------------------
    void phase(int phaseNumber);
    // Forgets the phase being timed, whose end will never come (an
    // out-of-memory abort left the cycle).
    void resetPhaseTimer()
    {
        m_currentPhase = 0;
        m_phaseStart = 0;
    }
    uint32_t sliceMilliseconds() const;
    // The cycle's allowance is spent: the next collection work is the final pause.
    bool mustFinish() const { return m_remaining <= 0; }
    // The part of the cycle's allowance already used, in [0, 1].
    double usedFraction() const;
    void setInitialSize(uint32_t blocks) { m_initialSize = blocks; }

    // The band's load factor for a live size: factors[i] for the first i
    // whose bound (in MB) is above live / 2^20.
    static double bandLoadFactor(double liveBytes, const double* factors, const double* bounds);
    // Bytes per second, never below the floor; the old rate when no time passed.
    static double markingRateFor(uint64_t bytes, uint64_t ticks, uint64_t ticksPerSecond, double oldRate);

    // --- Accounting -----------------------------------------------------------
    void addOwnedBlocks(size_t count)
    {
        m_ownedBlocks += count;
        if (m_ownedBlocks > m_maxOwnedBlocks)
            m_maxOwnedBlocks = m_ownedBlocks;
    }
    void removeOwnedBlocks(size_t count) { m_ownedBlocks -= count; }
    size_t ownedBlocks() const { return m_ownedBlocks; }
    size_t maxOwnedBlocks() const { return m_maxOwnedBlocks; }

    void addExternal(uint64_t bytes) { m_externalBytes += bytes; }
    void removeExternal(uint64_t bytes)
    {
        m_externalBytes -= bytes < m_externalBytes ? bytes : m_externalBytes;
    }
    uint64_t externalBytes() const { return m_externalBytes; }

    // Marking counters of the current cycle.
    void countPointerFree(uint64_t bytes)
    {
        ++m_current.pointerFreeObjects;
        m_current.pointerFreeBytes += bytes;
    }
    void countExact(uint64_t bytes)
    {
        ++m_current.exactObjects;
        m_current.exactBytes += bytes;
    }
    void countConservative(uint64_t bytes)
    {
        ++m_current.conservativeRanges;
        m_current.conservativeBytes += bytes;
    }
    // What a marker thread counted on its own during a parallel mark.
    struct Counters {
        uint64_t pointerFreeObjects = 0, exactObjects = 0, conservativeRanges = 0;
        uint64_t pointerFreeBytes = 0, exactBytes = 0, conservativeBytes = 0;

        Counters& operator+=(const Counters& other)
        {
            pointerFreeObjects += other.pointerFreeObjects;
            exactObjects += other.exactObjects;
            conservativeRanges += other.conservativeRanges;
            pointerFreeBytes += other.pointerFreeBytes;
            exactBytes += other.exactBytes;
            conservativeBytes += other.conservativeBytes;
            return *this;
        }
    };
    void addCounts(const Counters& counts) { m_current += counts; }
    // Cumulative plus current, all three kinds.
    uint64_t objectsMarked() const;
    uint64_t bytesMarked() const;

    bool fullCollectionRequested() const { return m_fullCollectionRequest; }
    void setFullCollectionRequest(bool request) { m_fullCollectionRequest = request; }

    // --- Read-outs (statistics, tests) ----------------------------------------
    double markingRate() const { return m_markingRate; }
    double loadFactor() const { return m_loadFactor; }
    double liveSize() const { return m_liveSize; }
    double allowance() const { return m_allowance; }
    double remainingAllowance() const { return m_remaining; }
    double fixedShare() const { return m_fixedShare; }
    uint64_t phaseCount(PhaseKind kind) const { return m_count[kind]; }
    uint64_t phaseMaxTicks(PhaseKind kind) const { return m_maxTicks[kind]; }
    uint64_t phaseTotalTicks(PhaseKind kind) const { return m_totalTicks[kind]; }
    uint64_t creationTicks() const { return m_creationTicks; }

private:
    void beginPhase(int phaseNumber, uint64_t now);
    uint64_t endPhase(PhaseKind kind, uint64_t now, bool countsAsGCTime);
    void updateMarkingRate(uint64_t now);
    double sliceBytes() const;
    void settleSweepBudget();
    void computeNextBudget();
    void computeNextAllowance(bool keepLargerLive, double spentSinceSweep = 0);
    void setBudgetFromAllowance(double allowance);
    void updateLoadFactor(double liveBytes);

    GC* m_gc;
    GCHeap* m_heap;

    uint64_t m_totalTicks[kPhaseKinds] = {};
    uint64_t m_maxTicks[kPhaseKinds] = {};
    uint64_t m_cycleMaxTicks[kPhaseKinds] = {};
    uint64_t m_count[kPhaseKinds] = {};
    uint64_t m_lastCycleWallTicks = 0;
    uint64_t m_reapTicksSinceCycle = 0;
    uint64_t m_cycleGCTicks = 0;
    bool m_cycleFinished = false;
    // deferAllowance: the sweep's end did not compute the next allowance;
    // m_deferredKeepLive is what it would have passed.
    bool m_allowanceDeferred = false;
    bool m_deferredKeepLive = false;
    // While deferred: what the program may allocate before the allowance,
    // and so what the remaining allowance started from.
    double m_provisionalAllowance = 0;

    uint64_t m_creationTicks;
    uint64_t m_ticksPerSecond;
    uint64_t m_lastSliceEnd = 0;
    uint64_t m_cycleStart = 0;
    uint64_t m_cycleEnd = 0;

    size_t m_ownedBlocks = 0;
    size_t m_maxOwnedBlocks = 0;
    uint64_t m_externalBytes = 0;

    Counters m_current;
    Counters m_cumulative;

    uint64_t m_phaseStart = 0;
    int m_currentPhase = 0;

    uint32_t m_initialSize;
    bool m_fullCollectionRequest = false;
    bool m_incremental;
    bool m_greedy;

    double m_markingRate = kInitialMarkingRate;
    double m_loadFactors[kLoadEntries];
    double m_loadBounds[kLoadEntries];
    double m_loadFactor;
    double m_fixedShare; // X = 1 - 1/L1
    double m_workRatio;
    double m_loadCeiling;
    double m_liveSize = 0;

    double m_allowance = 0;
    double m_remaining = 0;
    int64_t m_sliceStartBudget = 0;
    int64_t m_budget = 0;
    int64_t m_firstBudget = 0; // the last allowance's budget before marking

    uint64_t m_markClockStart = 0;
    uint64_t m_markingTicks = 0;
};

} // namespace VHgc
