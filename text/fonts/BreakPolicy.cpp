// text/fonts/BreakPolicy.cpp
//
// What both policies share: the justification mode, destruction, the
// choice by least adjustment and the rotation helpers.
#include "text/fonts/BreakPolicy.h"

#include "text/fonts/WidthAccumulator.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

struct JustifierName {
    const char* text;
    int32_t value;
};

constexpr JustifierName kJustificationNames[] = {
    { "unjustified", JustifyNone },
    { "allButLast", JustifyAllButLast },
    { "allIncludingLast", JustifyAll },
    { "allButMandatoryBreak", JustifyAllButMandatoryBreak },
};

constexpr JustifierName kStyleNames[] = {
    { "pushInKinsoku", EastAsianPushInKinsoku },
    { "pushOutOnly", EastAsianPushOutOnly },
    { "prioritizeLeastAdjustment", EastAsianPrioritizeLeastAdjustment },
};

// Exact, case-sensitive match. A null or unknown name gives -1, which callers have to test for,
// because policySetLineJustification stores whatever it is given.
template <size_t N> int32_t valueOf(const JustifierName (&names)[N], const char* name)
{
    for (const JustifierName& n : names)
        if (name && std::strcmp(n.text, name) == 0)
            return n.value;
    return -1;
}

} // namespace

int32_t lineJustificationFromName(const char* name)
{
    return valueOf(kJustificationNames, name);
}

int32_t eastAsianStyleFromName(const char* name)
{
    return valueOf(kStyleNames, name);
}

void policySetLineJustification(BreakPolicy* policy, int32_t value)
{
    if (policy)
        policy->lineJustification = value;
}

// A null policy reads as 0.
int32_t policyLineJustification(const BreakPolicy* policy)
{
    return policy ? policy->lineJustification : 0;
}

// Returns the policy's single block to the allocator recorded in it; no destructor runs. A null
// policy, or one without an allocator, is left alone.
void policyDestroy(BreakPolicy* policy)
{
    if (policy && policy->allocator)
        policy->allocator->free(policy->allocator, policy);
}

// Each candidate has a pair of badness values for the same width, compared first value first. (2,
// 5) against (2, 7) chooses 1, the first candidate; (3, 0) against (2, 9) chooses 0. A full tie
// goes to the first. The level is the smaller first value, 2 in both examples. The unnamed
// parameters play no part, and both outputs must be non-null.
void policyChooseLeastAdjustment(BreakPolicy*, const WidthAccumulator* first, int32_t,
    const WidthAccumulator* second, int32_t, int32_t width, GlyphBuffer*, int32_t* outChoice,
    int32_t* outLevel)
{
    int32_t a1 = 0;
    int32_t a2 = 0;
    int32_t b1 = 0;
    int32_t b2 = 0;
    accumulatorBadness(first, width, &a1, &a2);
    accumulatorBadness(second, width, &b1, &b2);
    *outChoice = a1 < b1 || (a1 == b1 && a2 <= b2) ? 1 : 0;
    *outLevel = std::min(a1, b1);
}

// Turns a box with y upwards by quarter turns, keeping left <= right and bottom <= top. Left -1,
// right 5, top 8, bottom -2 under code 1 becomes left -8, right 2, top 5, bottom -1: width and
// height change places. Codes 1 and 3 undo each other, and only the low two bits count.
void rotateBox(uint32_t rotation, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom)
{
    // Negated in unsigned arithmetic: the most negative extent wraps to
    // itself instead of overflowing.
    const auto neg = [](int32_t v) { return int32_t(0u - uint32_t(v)); };
    // Copied first, since each case writes edges that it still needs to read.
    const int32_t l = *left;
    const int32_t r = *right;
    const int32_t t = *top;
    const int32_t b = *bottom;
    switch (rotation & 3) {
    case 1:
        *left = neg(t), *right = neg(b), *top = r, *bottom = l;
        break;
    case 2:
        *left = neg(r), *right = neg(l), *top = neg(b), *bottom = neg(t);
        break;
    case 3:
        *left = b, *right = t, *top = neg(l), *bottom = neg(r);
        break;
    default:
        break;
    }
}

} // namespace fontengine
