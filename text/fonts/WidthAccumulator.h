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

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct SpacingRule;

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
void accumulatorAssign(WidthAccumulator* target, const WidthAccumulator* source);
// Nothing before this stretches or shrinks any more (a tab).
void accumulatorClearGlue(WidthAccumulator* accumulator);
void accumulatorReset(WidthAccumulator* accumulator);

void accumulatorAddGlue(WidthAccumulator* accumulator, const SpacingRule& rule, int32_t amount);
void accumulatorAddWidth(WidthAccumulator* accumulator, int32_t amount);
int32_t accumulatorWidth(const WidthAccumulator* accumulator);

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
