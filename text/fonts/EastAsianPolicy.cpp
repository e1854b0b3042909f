// text/fonts/EastAsianPolicy.cpp
//
// The East Asian policy: Japanese composition. Every cluster gets a class
// (brackets, punctuation, kana, ideographs, Western text, spaces); the
// spacing between neighbouring classes comes from two pair tables, one for
// each answer of the allocator's option 1; the choice between a fitting and
// an overflowing break candidate follows the justification style.
#include "text/fonts/BreakPolicy.h"

#include "text/fonts/EastAsianTables.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/WidthAccumulator.h"

#include <cstring>

namespace fontengine {

namespace {

using namespace eastasian;

// Implements a break policy as a record of function pointers that eaPolicyCreate fills in and
// callers reach through the BreakPolicy base. eaClassify stores a class in the attributes of each
// glyph of an atom; the rule functions work on such class numbers, and eaChooseBreak reads them
// back from the buffer, so classification has to run first. The option and style kept behind the
// base steer these answers: the option is read once at creation, the style can be changed later.
constexpr int32_t kEnDash = 0x2013;

struct EastAsianPolicy {
    // Has to stay the first member: eaOf casts a BreakPolicy pointer straight to the whole record.
    BreakPolicy base;
    uint8_t style;
    int32_t option;
    int32_t ideographicSpaceAdjustable;
};

EastAsianPolicy* eaOf(BreakPolicy* policy)
{
    return reinterpret_cast<EastAsianPolicy*>(policy);
}

constexpr SpacingRule kWesternSpaceRule { 0, 1024, 2048, 3072, 0, 0 };
constexpr SpacingRule kDefaultRule { -1, 0, 0, 256, 2, 0 };

// The class of a code point in the orientation (30 when its range does
// not apply there or it has none).
int32_t eaClassOf(uint32_t code, bool vertical)
{
    // Binary search, so the ranges must be sorted and must not overlap. The first range that holds
    // the code decides: if it does not apply in this orientation, the result is kIdeographClass
    // and no other range is tried.
    size_t lo = 0;
    size_t hi = kSortedClassRanges.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const ClassRange& r = kSortedClassRanges[mid];
        if (code < r.first)
            hi = mid;
        else if (code > r.last)
            lo = mid + 1;
        else
            return r.applies & (vertical ? V : H) ? r.klass : kIdeographClass;
    }
    return kIdeographClass;
}

int32_t eaSqueezeClass(BreakPolicy*, int32_t codePoint, int32_t vertical)
{
    size_t lo = 0;
    size_t hi = kSortedSqueeze.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const SqueezeEntry& e = kSortedSqueeze[mid];
        if (uint32_t(codePoint) < e.code)
            hi = mid;
        else if (uint32_t(codePoint) > e.code)
            lo = mid + 1;
        else
            return vertical ? e.vertical : e.horizontal;
    }
    // Code points without a squeeze entry get 3.
    return 3;
}

// An atom takes its class from its first glyph, whose glyph field is looked up as a code point
// here.
int32_t eaAtomClass(BreakPolicy* policy, GlyphBuffer* b, int32_t k, int32_t next, int32_t, int32_t)
{
    const bool option = eaOf(policy)->option;
    const uint32_t code = b->glyphs[k].glyph;
    const bool vertical = rotationIsVertical(glyphBitsGet(b->glyphs[k].attributes, kGlyphRotation));
    int32_t klass = eaClassOf(code, vertical);
    if (code == kEnDash)
        klass = !option ? 17 : vertical ? kIdeographClass : 37;
    // Class 38 is kept only for atoms of a single glyph; a longer one, say k = 4 and next = 6,
    // becomes 37.
    if (klass == 38 && next - k > 1)
        klass = 37;
    return klass;
}

void eaClassify(BreakPolicy* policy, GlyphBuffer* b, int32_t first, int32_t end)
{
    int32_t k = first;
    while (k < end) {
        int32_t next = k + 1;
        // An atom runs up to the next boundary flag. With first = 0, end = 3 and a flag only at 2,
        // glyphs 0 and 1 share one class and glyph 2 gets its own.
        while (next < end && !(b->charMap[next].low & kMapAtomBoundary))
            ++next;
        const int32_t klass = eaAtomClass(policy, b, k, next, first, next < end ? 1 : 0);
        for (int32_t i = k; i < next; ++i)
            b->glyphs[i].attributes
                = glyphBitsSet(b->glyphs[i].attributes, kGlyphBreakClass, uint32_t(klass));
        k = next;
    }
}

int32_t eaIsAdjustable(BreakPolicy* policy, int32_t klass)
{
    if (klass == BreakClassLineEdge || klass == 38)
        return 1;
    return klass == 24 ? eaOf(policy)->ideographicSpaceAdjustable : 0;
}

const SpacingRule* eaRuleForClass(BreakPolicy* policy, int32_t klass)
{
    return !eaOf(policy)->option && klass == 38 ? &kWesternSpaceRule : nullptr;
}

bool validClass(int32_t klass)
{
    // Keeps classes outside 0 to 38 from indexing the column tables in eaRuleBetween.
    return klass >= 0 && klass < 39;
}

const SpacingRule* eaRuleBetween(BreakPolicy* policy, int32_t klass, int32_t neighbourClass, int32_t side)
{
    if (!validClass(klass) || !validClass(neighbourClass))
        return nullptr;
    // The tables are indexed (left atom, right atom) in visual order.
    const int32_t left = side == BoundaryLeft ? neighbourClass : klass;
    const int32_t right = side == BoundaryLeft ? klass : neighbourClass;
    if (eaOf(policy)->option) {
        const uint8_t cell = kOnPairs[kOnColumn[left]][kOnColumn[right]];
        // One cell holds both sides of a boundary: the low four bits are the rule for the right
        // atom's left side, the high four for the left atom's right side. A cell of 0x21 gives
        // rule 1 when side is BoundaryLeft and rule 2 otherwise; 0 means no rule.
        const int32_t rule = side == BoundaryLeft ? cell & 0xF : cell >> 4;
        return rule ? &kOnRules[rule] : nullptr;
    }
    const uint8_t pair = kOffPairs[kOffColumn[left]][kOffColumn[right]];
    const int32_t rule = kOffPairRules[pair][side == BoundaryLeft ? 1 : 0];
    return rule ? &kOffRules[rule] : nullptr;
}

int32_t eaLetterSpacingOff(BreakPolicy*)
{
    return 0;
}

int32_t eaAcceptsLevel(BreakPolicy*, const WidthAccumulator*)
{
    return 1;
}

const SpacingRule* eaDefaultRule(BreakPolicy*)
{
    return &kDefaultRule;
}

int32_t eaCanSpaceBetween(BreakPolicy*, int32_t klass, int32_t neighbourClass, int32_t)
{
    return neighbourClass == BreakClassTab || neighbourClass == BreakClassLineEdge || klass == BreakClassTab
        ? 0
        : 1;
}

int32_t classAt(const GlyphBuffer* b, int32_t k)
{
    // Positions before the first glyph or past the last count as a line edge, so eaChooseBreak can
    // pass an end equal to count, or an end of 0 minus 1.
    if (k < 0 || k >= b->count)
        return BreakClassLineEdge;
    return int32_t(glyphBitsGet(b->glyphs[k].attributes, kGlyphBreakClass));
}

void eaChooseBreak(BreakPolicy* policy, const WidthAccumulator* first, int32_t firstEnd,
    const WidthAccumulator* second, int32_t secondEnd, int32_t width, GlyphBuffer* buffer, int32_t* outChoice,
    int32_t* outLevel)
{
    const EastAsianPolicy* p = eaOf(policy);
    if (p->style == EastAsianPrioritizeLeastAdjustment) {
        policyChooseLeastAdjustment(
            policy, first, firstEnd, second, secondEnd, width, buffer, outChoice, outLevel);
        return;
    }
    *outLevel = 0;
    // With the option off the shorter line is the starting choice, and equal ends pick the second;
    // with it on, the first is.
    bool takeFirst = p->option || firstEnd < secondEnd;
    if (p->style != EastAsianPushInKinsoku && p->style != EastAsianPushOutOnly) {
        takeFirst = true;
    } else if (p->style == EastAsianPushInKinsoku && buffer) {
        // Kinsoku: a line may not start with a closing mark or end with an
        // opening one; the other candidate is taken when it avoids that and
        // still fits.
        const int32_t a = classAt(buffer, takeFirst ? firstEnd : secondEnd);
        // Here a is the glyph that would open the next line after the current choice, and b the
        // last glyph of the other candidate. With the option off and ends 10 and 11, both are
        // glyph 10; if its class is 6 and the second candidate fits, the choice moves to the
        // second.
        const int32_t b = classAt(buffer, (takeFirst ? secondEnd : firstEnd) - 1);
        const bool moves = (a >= 5 && a <= 7) || (b >= 5 && b <= 21) || (b >= 25 && b <= 27)
            || (a == 37 && b == 37 && !p->option);
        if (moves && accumulatorFits(takeFirst ? second : first, width))
            takeFirst = !takeFirst;
    }
    *outChoice = takeFirst ? 1 : 0;
}

} // namespace

BreakPolicy* eaPolicyCreate(FontAllocator* allocator, FontStatus* status, const LocaleRecord*)
{
    auto* p = static_cast<EastAsianPolicy*>(
        allocator ? allocator->alloc(allocator, sizeof(EastAsianPolicy)) : nullptr);
    // A null allocator ends here too, with the same error as a failed allocation.
    if (!p) {
        fontSetError(status, kEastAsianPolicyNoMemory);
        return nullptr;
    }
    // Base members not assigned below stay zero.
    std::memset(p, 0, sizeof *p);
    BreakPolicy& b = p->base;
    b.allocator = allocator;
    b.eastAsian = 1;
    b.lineJustification = JustifyAllButLast;
    b.squeezeClass = eaSqueezeClass;
    b.classify = eaClassify;
    b.classifyAtom = eaAtomClass;
    b.isAdjustable = eaIsAdjustable;
    b.ruleForClass = eaRuleForClass;
    b.ruleBetween = eaRuleBetween;
    b.letterSpacingOff = eaLetterSpacingOff;
    b.acceptsLevel = eaAcceptsLevel;
    b.defaultRule = eaDefaultRule;
    b.canSpaceBetween = eaCanSpaceBetween;
    b.chooseBreak = eaChooseBreak;
    p->style = EastAsianPushInKinsoku;
    // queryOption may be null; only an answer of exactly 1 turns the option on.
    p->option = allocator->queryOption && allocator->queryOption(allocator, 1) == 1 ? 1 : 0;
    p->ideographicSpaceAdjustable = 1;
    return &b;
}

void eaPolicySetStyle(BreakPolicy* policy, int32_t style)
{
    // The eastAsian flag shows that an EastAsianPolicy lies behind the base, which the cast relies
    // on; null and other policies are left untouched.
    if (policy && policy->eastAsian)
        eaOf(policy)->style = uint8_t(style);
}

void eaPolicySetIdeographicSpaceAdjustable(BreakPolicy* policy, int32_t adjustable)
{
    if (policy && policy->eastAsian)
        eaOf(policy)->ideographicSpaceAdjustable = adjustable;
}

} // namespace fontengine
