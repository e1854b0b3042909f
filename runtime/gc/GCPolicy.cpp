// runtime/gc/GCPolicy.cpp
#include "runtime/gc/GCPolicy.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/platform/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VHgc {

namespace {

constexpr double kMaxSliceBudget = 2147483647.0;

int64_t floorToBudget(double value)
{
    // Allowances are non-negative and far below 2^63; the clamp keeps the
    // conversion defined whatever the arithmetic produced.
    if (!(value > 0))
        return 0;
    if (value >= 9.0e18)
        return int64_t(9.0e18);
    return int64_t(std::floor(value));
}

} // namespace

GCPolicy::GCPolicy(GC* gc, GCHeap* heap, const GCInitialSettings& settings)
    : m_gc(gc)
    , m_heap(heap)
    , m_creationTicks(tvmplus::monotonicTicks())
    , m_ticksPerSecond(tvmplus::monotonicTicksPerSecond())
    , m_initialSize(settings.initialSize)
    , m_incremental(settings.mode == GCMode::Incremental)
    , m_greedy(settings.mode == GCMode::Greedy)
{
    const GCHeapSettings& heapSettings = heap->settings();
    for (int i = 0; i < kLoadEntries; ++i) {
        m_loadFactors[i] = heapSettings.loadFactors[i];
        m_loadBounds[i] = heapSettings.loadBounds[i];
    }
    m_loadFactor = m_loadFactors[0];
    m_fixedShare = 1.0 - 1.0 / m_loadFactors[0];
    m_workRatio = heapSettings.gcWorkRatio;
    m_loadCeiling = heapSettings.loadCeiling;

    m_allowance = double(m_initialSize) * 4096.0;
    setBudgetFromAllowance(m_allowance);
}

void GCPolicy::setBudgetFromAllowance(double allowance)
{
    m_remaining = allowance;
    if (m_incremental) {
        m_budget = floorToBudget(allowance * m_fixedShare);
        if (m_budget == 0)
            m_budget = 1;
        m_sliceStartBudget = m_budget;
    } else {
        m_budget = floorToBudget(allowance);
    }
    m_firstBudget = m_budget;
    m_remaining -= double(m_budget);
    if (m_greedy)
        m_budget = kGreedyBudget;
}

uint64_t GCPolicy::objectsMarked() const
{
    return m_cumulative.pointerFreeObjects + m_cumulative.exactObjects + m_cumulative.conservativeRanges
        + m_current.pointerFreeObjects + m_current.exactObjects + m_current.conservativeRanges;
}

uint64_t GCPolicy::bytesMarked() const
{
    return m_cumulative.pointerFreeBytes + m_cumulative.exactBytes + m_cumulative.conservativeBytes
        + m_current.pointerFreeBytes + m_current.exactBytes + m_current.conservativeBytes;
}

void GCPolicy::beginPhase(int phaseNumber, uint64_t now)
{
    m_phaseStart = now;
    m_currentPhase = phaseNumber;
}

uint64_t GCPolicy::endPhase(PhaseKind kind, uint64_t now, bool countsAsGCTime)
{
    const uint64_t duration = now >= m_phaseStart ? now - m_phaseStart : 0;
    m_currentPhase = 0;
    m_totalTicks[kind] += duration;
    ++m_count[kind];
    m_maxTicks[kind] = std::max(m_maxTicks[kind], duration);
    m_cycleMaxTicks[kind] = std::max(m_cycleMaxTicks[kind], duration);
    if (countsAsGCTime)
        m_cycleGCTicks += duration;
    return duration;
}

double GCPolicy::markingRateFor(uint64_t bytes, uint64_t ticks, uint64_t ticksPerSecond, double oldRate)
{
    if (ticks == 0)
        return oldRate;
    const double rate = double(bytes) / (double(ticks) / double(ticksPerSecond));
    return std::max(rate, kLowestMarkingRate);
}

void GCPolicy::updateMarkingRate(uint64_t now)
{
    m_markingTicks += now >= m_markClockStart ? now - m_markClockStart : 0;
    m_markingRate = markingRateFor(bytesMarked(), m_markingTicks, m_ticksPerSecond, m_markingRate);
}

double GCPolicy::bandLoadFactor(double liveBytes, const double* factors, const double* bounds)
{
    const double megabytes = liveBytes / 1048576.0;
    for (int i = 0; i < kLoadEntries; ++i)
        if (megabytes < bounds[i])
            return factors[i];
    return factors[kLoadEntries - 1];
}

void GCPolicy::updateLoadFactor(double liveBytes)
{
    const double band = bandLoadFactor(liveBytes, m_loadFactors, m_loadBounds);
    const double wall = double(m_lastCycleWallTicks);
    const double gcTime = double(m_cycleGCTicks);
    if (m_workRatio * wall < gcTime) {
        // The collector took more than its share: allocate longer between
        // cycles, within the ceiling.
        const double ratio = wall > 0 ? std::floor(gcTime / wall) : 0.0;
        m_loadFactor += std::min(1.0, (m_loadFactor - 1.0) * (ratio + 1.0));
        if (m_loadCeiling > 0 && m_loadFactor > band * m_loadCeiling)
            m_loadFactor = band * m_loadCeiling;
    } else {
        m_loadFactor = (band + m_loadFactor) / 2.0;
    }
}

void GCPolicy::computeNextAllowance(bool keepLargerLive, double spentSinceSweep)
{
    // The live size is what the sweep left; what the program allocated since
    // is the new cycle's first spending, not live data.
    double live = std::max(0.0, double(m_gc->getBytesInUse()) + double(m_externalBytes) - spentSinceSweep);
    if (keepLargerLive)
        live = std::max(live, m_liveSize);
    m_liveSize = live;
    updateLoadFactor(live);

    // The allowance is what the cycle may allocate: at least enough to reach
    // the initial size again. usedFraction measures against the same value.
    m_allowance = std::max(live * (m_loadFactor - 1.0), double(m_initialSize) * 4096.0 - live);
    setBudgetFromAllowance(m_allowance);
    if (spentSinceSweep > 0 && !m_greedy) {
        // Drawn from the first budget, and past it from the rest. The budget
        // at slice start stays: the next step's length counts this as spent.
        const double left = double(m_budget) - spentSinceSweep;
        if (left < 0) {
            m_remaining += left;
            m_budget = 0;
        } else {
            m_budget = floorToBudget(left);
        }
    }
}

double GCPolicy::sliceBytes() const
{
    const double bytes
        = kTimeQuantum * m_markingRate * (m_loadFactor - 1.0) * (1.0 - m_fixedShare) / m_loadFactor;
    return std::clamp(bytes, 1.0, kMaxSliceBudget);
}

void GCPolicy::computeNextBudget()
{
    // An overdrawn budget comes out of the remaining allowance.
    if (m_budget < 0) {
        m_remaining += double(m_budget);
        m_budget = 0;
    }
    const int64_t budget = floorToBudget(sliceBytes());
    m_budget = budget;
    m_sliceStartBudget = budget;
    m_remaining -= double(budget);
    if (m_greedy)
        m_budget = kGreedyBudget;
}

void GCPolicy::settleSweepBudget()
{
    // What the last grant left unused goes back, what was overdrawn comes
    // out: the remaining allowance then counts exactly what was allocated.
    m_remaining += double(m_budget);
    m_budget = 0;
}

void GCPolicy::grantSweepSliceBudget(uint64_t stepTicks)
{
    // What the program allocates while the sweep goes on belongs to the
    // cycle it runs in, like a marking slice's budget: left uncharged, it
    // grew with the marking rate, however small the live size. A step earns
    // the share of a slice's budget that its time is of a quantum (a step
    // that found little to do would otherwise hand out a whole slice's
    // budget for nothing), and never more than the allowance has left: a
    // fast marker's slice budget can exceed a small heap's whole allowance.
    // Past the allowance a step grants one byte, so the next allocation
    // asks for the next step and marking starts once the sweep is done.
    settleSweepBudget();
    const double full = sliceBytes();
    const double seconds = double(stepTicks) / double(m_ticksPerSecond);
    const double share = std::clamp(seconds / kTimeQuantum, 0.0, 1.0);
    const int64_t budget = floorToBudget(std::max(1.0, std::min(full * share, m_remaining)));
    m_budget = budget;
    // Measured against a whole slice's budget, the next step's length is a
    // quantum when this budget runs out, not a multiple of it.
    m_sliceStartBudget = floorToBudget(full);
    m_remaining -= double(budget);
    if (m_greedy)
        m_budget = kGreedyBudget;
}

void GCPolicy::deferAllowance()
{
    m_allowanceDeferred = true;
    // Until the live size is known, the program may allocate what the last
    // cycle's first budget was, the best guess of the next one; what it
    // allocates is then charged to the real allowance. The overdraft that
    // set off the pause was the ending cycle's, dropped as a new allowance
    // drops it.
    m_provisionalAllowance = double(m_firstBudget);
    m_remaining = m_provisionalAllowance;
    m_budget = 0;
}

void GCPolicy::finishDeferredAllowance()
{
    if (!m_allowanceDeferred)
        return;
    m_allowanceDeferred = false;
    settleSweepBudget();
    computeNextAllowance(m_deferredKeepLive, std::max(0.0, m_provisionalAllowance - m_remaining));
}

void GCPolicy::phase(int phaseNumber)
{
    const uint64_t now = tvmplus::monotonicTicks();
    switch (phaseNumber) {
    case kMarkStart:
        m_cumulative += m_current;
        m_current = {};
        for (uint64_t& max : m_cycleMaxTicks)
            max = 0;
        m_cycleGCTicks = 0;
        m_cycleStart = now;
        m_markClockStart = now;
        phase(kReapStart);
        beginPhase(kMarkStart, now);
        break;
    case kMarkStartDone:
        endPhase(kStartKind, now, true);
        updateMarkingRate(now);
        break;
    case kSliceStart:
    case kFinalMarkStart:
        m_markClockStart = now;
        beginPhase(phaseNumber, now);
        break;
    case kSliceEnd:
        endPhase(kSliceKind, now, true);
        m_lastSliceEnd = now;
        updateMarkingRate(now);
        computeNextBudget();
        break;
    case kFinalMarkEnd:
        endPhase(kFinalKind, now, true);
        updateMarkingRate(now);
        break;
    case kSweepStart:
        beginPhase(kSweepStart, now);
        break;
    case kSweepEnd:
    case kSweepEndKeepLive:
        endPhase(kSweepKind, now, true);
        m_cycleEnd = now;
        m_lastCycleWallTicks = m_cycleEnd - m_cycleStart;
        m_cycleFinished = true;
        if (m_allowanceDeferred) {
            m_deferredKeepLive = phaseNumber == kSweepEndKeepLive;
            // A slice's budget until the sweep's first step, drawn from the
            // allowance to come like the steps' own.
            grantSweepSliceBudget(uint64_t(kTimeQuantum * double(m_ticksPerSecond)));
        } else {
            computeNextAllowance(phaseNumber == kSweepEndKeepLive);
        }
        break;
    case kReapStart:
        if (m_cycleFinished) {
            m_reapTicksSinceCycle = 0;
            m_cycleMaxTicks[kReapKind] = 0;
            m_cycleFinished = false;
        }
        beginPhase(kReapStart, now);
        break;
    case kReapEnd:
        m_reapTicksSinceCycle += endPhase(kReapKind, now, false);
        break;
    default:
        break;
    }
}

uint32_t GCPolicy::sliceMilliseconds() const
{
    if (m_sliceStartBudget <= 0)
        return uint32_t(kTimeQuantum * 1000.0);
    const double share = double(m_sliceStartBudget - m_budget) / double(m_sliceStartBudget);
    const double ms = std::floor(kTimeQuantum * 1000.0 * share);
    // A budget overdrawn by a huge allocation asks for a long slice; a slice
    // still ends as soon as the marker runs out of work.
    if (!(ms > 0))
        return 0;
    return ms >= 4294967295.0 ? 4294967295u : uint32_t(ms);
}

double GCPolicy::usedFraction() const
{
    if (!(m_allowance > 0))
        return 1.0;
    const double unused = (m_remaining + double(m_budget)) / m_allowance;
    return 1.0 - std::clamp(unused, 0.0, 1.0);
}

} // namespace VHgc
