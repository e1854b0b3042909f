// text/fonts/WidthAccumulator.h
//
// The width of a line being composed: a natural width plus stretchable and
// shrinkable glue. Every glue comes from a SpacingRule over an amount (a
// font size, an advance sum): it adds amount x optimum to the width,
// amount x (maximum - optimum) of stretch capacity at its stretch level and
// amount x (optimum - minimum) of shrink capacity at its shrink level.
// Solving for a target takes capacity level by level from level 0, one
// level being 2048 units of the level axis, so lower levels are used up
// before higher ones start. When all stretch is used, the rest goes to the
// rules of the lowest priority in proportion to their amounts.
//
// Units: widths are layout units (points x 2048); inside, everything is
// kept x 2048 more (amount x ratio) in 64 bits, so a sum of glue never
// rounds until it is read.
//
// Levels above kGlueLevels - 1 count as the top level. Glue may be added
// with a negative amount to take out what an equal positive call put in.
#pragma once

#include "text/fonts/BreakPolicy.h"
#include "text/fonts/FontEngine.h"

#include <cstdint>
#include <cstring>

namespace fontengine {

constexpr int32_t kGlueLevels = 16;
constexpr int32_t kLevelSpan = 2048; // one level along the level axis
constexpr int32_t kNoPriority = INT32_MAX;

struct WidthAccumulator {
    FontAllocator* allocator;
    uint32_t error;
    int64_t width; // natural width x 2048
    int64_t stretch[kGlueLevels];
    int64_t shrink[kGlueLevels];
    int32_t lowestPriority; // kNoPriority when no rule had a priority
    int64_t lowestAmount; // sum of the amounts at the lowest priority
    int32_t levels; // stretch and shrink from this slot on are zero
};

// What solving reached: the direction, how far along the level axis
// (level x 2048 plus the fraction of the last level used) and, for a
// stretch beyond every capacity, the unlimited remainder per unit of the
// lowest priority's amount (x 2048).
struct GlueSolution {
    int32_t direction; // 1 stretch, -1 shrink, 0 natural
    int64_t position;
    int64_t fine; // the same position in 1/2^32 of a level, for spacing
    int64_t remainder; // x 2048 x 2048 per unit amount
    int32_t lowestPriority;
    int64_t missed; // what could not be given (x 2048), 0 when met
    int32_t width; // the width reached
};

// Error kind 1 in *error on failure.
WidthAccumulator* accumulatorCreate(FontAllocator* allocator, uint32_t* error);
void accumulatorDestroy(WidthAccumulator* accumulator);
WidthAccumulator* accumulatorCopy(const WidthAccumulator* accumulator, uint32_t* error);
// Composition copies the accumulator at every break candidate and adds to it
// for every atom, so these are inline. The target must be an accumulator
// already (created, reset or assigned): only the slots either of the two
// uses are copied, the rest being zero in both.
inline void accumulatorAssign(WidthAccumulator* target, const WidthAccumulator* source)
{
    if (target == source)
        return;
    const int32_t n = target->levels > source->levels ? target->levels : source->levels;
    std::memcpy(target->stretch, source->stretch, size_t(n) * sizeof(int64_t));
    std::memcpy(target->shrink, source->shrink, size_t(n) * sizeof(int64_t));
    target->allocator = source->allocator;
    target->error = source->error;
    target->width = source->width;
    target->lowestPriority = source->lowestPriority;
    target->lowestAmount = source->lowestAmount;
    target->levels = source->levels;
}
// Nothing before this stretches or shrinks any more (a tab).
void accumulatorClearGlue(WidthAccumulator* accumulator);
void accumulatorReset(WidthAccumulator* accumulator);

// The amount is 64 bits so that a sum of many atoms' amounts adds in one
// call what adding them one by one gives.
inline void accumulatorAddGlue(WidthAccumulator* a, const SpacingRule& rule, int64_t amount)
{
    auto slot = [](int32_t level) { return level < kGlueLevels ? level : kGlueLevels - 1; };
    a->width += amount * rule.optimum;
    if (rule.priority != -1) {
        if (rule.priority < a->lowestPriority && amount > 0) {
            a->lowestPriority = rule.priority;
            a->lowestAmount = 0;
        }
        if (rule.priority == a->lowestPriority)
            a->lowestAmount += amount;
    }
    if (rule.maximum != rule.optimum && rule.stretchLevel >= 0) {
        const int32_t k = slot(rule.stretchLevel);
        a->stretch[k] += amount * (rule.maximum - rule.optimum);
        a->levels = a->levels > k ? a->levels : k + 1;
    }
    if (rule.optimum != rule.minimum && rule.shrinkLevel >= 0) {
        const int32_t k = slot(rule.shrinkLevel);
        a->shrink[k] += amount * (rule.optimum - rule.minimum);
        a->levels = a->levels > k ? a->levels : k + 1;
    }
}

inline void accumulatorAddWidth(WidthAccumulator* a, int32_t amount)
{
    a->width += int64_t(amount) * 2048;
}

// Layout units, rounded half up.
inline int32_t accumulatorWidth(const WidthAccumulator* a)
{
    return fontSaturate32((a->width + 1024) >> 11);
}

// skipOddLevels passes over the capacity of odd levels.
GlueSolution accumulatorSolve(const WidthAccumulator* accumulator, int32_t target, bool skipOddLevels);
// The solved width is not above target (a line that stays short fits).
bool accumulatorFits(const WidthAccumulator* accumulator, int32_t target);
// Met: first 0 (or the lowest priority + 1 when unlimited stretch was
// needed), second the level position reached. Missed: first INT32_MAX,
// second the shortfall of a short line or INT32_MAX for a wide one.
void accumulatorBadness(const WidthAccumulator* accumulator, int32_t target, int32_t* first, int32_t* second);
// The spacing (layout units) a rule over amount gets at the solution; with
// natural, or no rule, its optimum (0 without a rule).
int32_t glueSpacing(const GlueSolution& solution, const SpacingRule* rule, int32_t amount, bool natural);

} // namespace fontengine
