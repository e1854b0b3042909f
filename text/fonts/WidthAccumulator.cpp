// text/fonts/WidthAccumulator.cpp
#include "text/fonts/WidthAccumulator.h"

#include "text/fonts/BreakPolicy.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

// Keeps a composed line's natural width and glue, and works out how far that glue must stretch or
// shrink to reach a target. Accumulators are created or reset, filled by the inline functions of
// the header, then read by accumulatorSolve, which changes nothing and hands back a GlueSolution.
// accumulatorFits and accumulatorBadness judge a line from that solution, and glueSpacing turns it
// into the space of one rule. The spaces follow the line only if glueSpacing is given the rules
// and amounts that were added.
int32_t levelSlot(int32_t level)
{
    return level < kGlueLevels ? level : kGlueLevels - 1;
}

// Layout units of a value x 2048, rounded half up.
int32_t unscale(int64_t v)
{
    return fontSaturate32((v + 1024) >> 11);
}

// A null allocator or one without queryOption counts as no; only an answer of exactly 1 to option
// 0 skips the odd levels.
bool skipOddOption(const WidthAccumulator* a)
{
    FontAllocator* allocator = a->allocator;
    return allocator && allocator->queryOption && allocator->queryOption(allocator, 0) == 1;
}

} // namespace

WidthAccumulator* accumulatorCreate(FontAllocator* allocator, uint32_t* error)
{
    auto* a = static_cast<WidthAccumulator*>(
        fontAllocZeroed(allocator, error, sizeof(WidthAccumulator), FontModuleTextAnalysis));
    if (!a)
        return nullptr;
    a->allocator = allocator;
    // Zeroed memory would read as priority 0, a real priority that rules of larger numbers could
    // never replace.
    a->lowestPriority = kNoPriority;
    return a;
}

void accumulatorDestroy(WidthAccumulator* accumulator)
{
    if (accumulator)
        fontFree(accumulator->allocator, accumulator);
}

WidthAccumulator* accumulatorCopy(const WidthAccumulator* accumulator, uint32_t* error)
{
    WidthAccumulator* a = accumulatorCreate(accumulator->allocator, error);
    // accumulatorAssign reads the target's levels to size its copy, so the target has to be a
    // created accumulator, not raw memory.
    if (a)
        accumulatorAssign(a, accumulator);
    return a;
}

void accumulatorClearGlue(WidthAccumulator* a)
{
    // The clearing is sized by levels, so levels may be set to 0 only after both calls. The width
    // is kept: the optimum of earlier glue still counts.
    std::memset(a->stretch, 0, size_t(a->levels) * sizeof(int64_t));
    std::memset(a->shrink, 0, size_t(a->levels) * sizeof(int64_t));
    a->lowestPriority = kNoPriority;
    a->lowestAmount = 0;
    a->levels = 0;
}

void accumulatorReset(WidthAccumulator* a)
{
    accumulatorClearGlue(a);
    a->width = 0;
    a->error = 0;
}

// Example: width 20480 (10 units), target 12, stretch 1024 at level 0 and 6144 at level 1. The
// need is 4096; level 0 gives 1024, and the 3072 left is half of level 1, so fine is 1.5 x 2^32
// and position 3072.
GlueSolution accumulatorSolve(const WidthAccumulator* a, int32_t target, bool skipOddLevels)
{
    GlueSolution s {};
    s.lowestPriority = a->lowestPriority;
    int64_t need = int64_t(target) * 2048 - a->width;
    if (need == 0) {
        s.width = unscale(a->width);
        return s;
    }
    s.direction = need > 0 ? 1 : -1;
    const int64_t* list = need > 0 ? a->stretch : a->shrink;
    int64_t left = need > 0 ? need : -need;
    constexpr int64_t kFineLevel = int64_t(1) << 32;
    int64_t fine = 0;
    // Slots from levels on are zero: past them nothing is taken, and what
    // is left stays left (the end below puts the position past every level).
    const int32_t levels = a->levels < kGlueLevels ? a->levels : kGlueLevels;
    for (int32_t level = 0; level < levels && left > 0; ++level) {
        // A slot driven below zero by negative amounts counts as empty; subtracting it would make
        // the need grow.
        const int64_t capacity = list[level] > 0 ? list[level] : 0;
        if ((skipOddLevels && (level & 1)) || capacity == 0) {
            fine = int64_t(level + 1) * kFineLevel;
            continue;
        }
        if (left <= capacity) {
            // A line's need fits 31 bits (the division in 64 bits, a
            // fraction of the 128-bit one's time, gives the same quotient).
            const int64_t fraction = left < (int64_t(1) << 31)
                ? int64_t((uint64_t(left) << 32) / uint64_t(capacity))
                : int64_t((__int128(left) << 32) / capacity);
            fine = int64_t(level) * kFineLevel + fraction;
            left = 0;
        } else {
            left -= capacity;
            fine = int64_t(level + 1) * kFineLevel;
        }
    }
    s.fine = left > 0 ? int64_t(kGlueLevels) * kFineLevel : fine;
    s.position = s.fine >> 21; // 2048 to a level
    // Only stretch goes beyond its capacities; a line still too wide keeps its excess in missed.
    // Both divisions round down: 1000 left over an amount of 3 gives remainder 682666, which hands
    // out 999 and leaves 1.
    if (left > 0 && need > 0 && a->lowestPriority != kNoPriority && a->lowestAmount > 0) {
        s.remainder = left * 2048 / a->lowestAmount;
        left -= s.remainder * a->lowestAmount / 2048;
    }
    s.missed = left;
    const int64_t reached = need > 0 ? a->width + need - left : a->width + need + left;
    s.width = unscale(reached);
    return s;
}

bool accumulatorFits(const WidthAccumulator* a, int32_t target)
{
    if (a->width <= int64_t(target) * 2048)
        return true;
    // Only a line that is too wide gets here, so this solves a shrink. The rounded widths are
    // compared: an excess under 1024, half a unit, still fits.
    return accumulatorSolve(a, target, skipOddOption(a)).width <= target;
}

// The + 1 cannot overflow, since a remainder above 0 needs a lowest priority other than
// kNoPriority. A shortfall is rounded up: 5000 missed becomes 3 units.
void accumulatorBadness(const WidthAccumulator* a, int32_t target, int32_t* first, int32_t* second)
{
    const GlueSolution s = accumulatorSolve(a, target, skipOddOption(a));
    // A remainder under one unit x 2048 counts as met: integer division of
    // the stretch leaves at most that much.
    if (s.missed < 2048) {
        *first = s.remainder > 0 ? s.lowestPriority + 1 : 0;
        *second = fontSaturate32(s.position);
        return;
    }
    *first = INT32_MAX;
    *second = s.direction > 0 ? fontSaturate32((s.missed + 2047) >> 11) : INT32_MAX;
}

int32_t glueSpacing(const GlueSolution& s, const SpacingRule* rule, int32_t amount, bool natural)
{
    if (!rule)
        return 0;
    const int64_t optimum = int64_t(amount) * rule->optimum;
    if (natural || s.direction == 0)
        return unscale(optimum);
    const int32_t level = s.direction > 0 ? rule->stretchLevel : rule->shrinkLevel;
    const int64_t range = s.direction > 0 ? int64_t(amount) * (rule->maximum - rule->optimum)
                                          : int64_t(amount) * (rule->optimum - rule->minimum);
    int64_t moved = 0;
    if (level >= 0 && range != 0) {
        // A rule gives nothing before its level starts, its whole range once the level is passed,
        // and a share in between: at fine 1.5 x 2^32, a level 1 rule with range 4096 moves 2048,
        // one layout unit.
        const int64_t start = int64_t(levelSlot(level)) << 32;
        if (s.fine >= start + (int64_t(1) << 32))
            moved = range;
        else if (s.fine > start)
            moved = int64_t(__int128(range) * (s.fine - start) >> 32);
    }
    // This comes on top of the range, so such a rule may exceed its maximum, and it applies even
    // where the stretch level is negative.
    if (s.direction > 0 && s.remainder > 0 && rule->priority == s.lowestPriority)
        moved += s.remainder * amount / 2048;
    return unscale(s.direction > 0 ? optimum + moved : optimum - moved);
}

} // namespace fontengine
