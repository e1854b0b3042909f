// text/fonts/SpacePolicy.cpp
//
// The space policy: justification by word spaces, with letter spacing as
// the last resort, and two tailorings. Under French, a space before ! ; ?
// is a half fixed space and one after an opening or before a closing
// guillemet or a colon a full fixed space, and neither lets the line break
// after it. Under Thai and Lao, which have no word spaces, letter spacing
// may stretch up to one em from the start.
#include "text/fonts/BreakPolicy.h"

#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/Locale.h"
#include "text/fonts/UnicodeData.h"
#include "text/fonts/WidthAccumulator.h"

#include <array>
#include <cstring>

namespace fontengine {

namespace {

struct SpacePolicy {
    BreakPolicy base;
    uint8_t french;
    SpacingRule rules[3]; // SpaceRule: fixed, word, French half
    SpacingRule letterSpacing;
    int32_t fixedSpacesAdjustable;
};

SpacePolicy* spaceOf(BreakPolicy* policy)
{
    return reinterpret_cast<SpacePolicy*>(policy);
}

bool isLineEdgeCharacter(int32_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

uint32_t codeAt(const GlyphBuffer* b, int32_t k)
{
    return b->glyphs[k].glyph;
}

// The French class of the space at k (5 when none applies); more when a
// character of the run follows it.
int32_t frenchSpaceClass(const GlyphBuffer* b, int32_t k, int32_t first, bool more)
{
    if (k > first && codeAt(b, k - 1) == 0xAB)
        return SpaceClassFixedSpace;
    if (more) {
        const uint32_t after = codeAt(b, k + 1);
        if (after == '!' || after == ';' || after == '?')
            return SpaceClassFrenchHalfSpace;
        if (after == ':' || after == 0xBB)
            return SpaceClassFixedSpace;
    }
    return SpaceClassSpace;
}

// The first white space above U+00A0.
constexpr int32_t kFirstFarWhiteSpace = 0x1680;

int32_t spaceAtomClass(
    BreakPolicy* policy, GlyphBuffer* b, int32_t k, int32_t next, int32_t first, int32_t more)
{
    const int32_t c = int32_t(codeAt(b, k));
    if (c == 0x09)
        return BreakClassTab;
    if (isLineEdgeCharacter(c))
        return BreakClassLineEdge;
    if (next - k > 1)
        return BreakClassOther;
    if (c == 0x20) {
        const int32_t klass = spaceOf(policy)->french ? frenchSpaceClass(b, k, first, more) : SpaceClassSpace;
        // The fixed spaces of French keep their neighbour on the line.
        if (klass != SpaceClassSpace && more
            && glyphBitsGet(b->charMap[k + 1].high, kJoinBreak) == JoinBreakUnresolved)
            b->charMap[k + 1].high = glyphBitsSet(b->charMap[k + 1].high, kJoinBreak, JoinBreakNone);
        return klass;
    }
    // Below U+1680 only 0x0B, 0x0C and U+00A0 are white space still
    // unclassed; most text is there, so the table is not asked.
    const bool white
        = c < kFirstFarWhiteSpace ? c == 0x0B || c == 0x0C || c == 0xA0 : uniIsWhiteSpace(c) != 0;
    return white ? int32_t(SpaceClassFixedSpace) : int32_t(BreakClassOther);
}

// spaceAtomClass of a one-record atom below kAtomClassCodes: only the
// space looks at its neighbours (under French). The soft hyphen is asked:
// the analysis gives it a line class of its own on the path that asks.
constexpr std::array<uint8_t, kAtomClassCodes> kAtomClasses = [] {
    std::array<uint8_t, kAtomClassCodes> t {};
    t[0x09] = BreakClassTab;
    t[0x0A] = t[0x0D] = t[0x85] = BreakClassLineEdge;
    t[0x0B] = t[0x0C] = t[0xA0] = SpaceClassFixedSpace;
    t[0x20] = kAtomClassAsk;
    t[0xAD] = kAtomClassAsk;
    return t;
}();

// The same without French rules, where a space alone is a word space
// whatever its neighbours: a paragraph's every word space then takes the
// analysis's own loop.
constexpr std::array<uint8_t, kAtomClassCodes> kAtomClassesNoFrench = [] {
    std::array<uint8_t, kAtomClassCodes> t = kAtomClasses;
    t[0x20] = SpaceClassSpace;
    return t;
}();

void spaceClassify(BreakPolicy* policy, GlyphBuffer* b, int32_t first, int32_t end)
{
    int32_t k = first;
    while (k < end) {
        int32_t next = k + 1;
        while (next < end && !(b->charMap[next].low & kMapAtomBoundary))
            ++next;
        const int32_t klass = spaceAtomClass(policy, b, k, next, first, next < end ? 1 : 0);
        for (int32_t i = k; i < next; ++i)
            b->glyphs[i].attributes
                = glyphBitsSet(b->glyphs[i].attributes, kGlyphBreakClass, uint32_t(klass));
        k = next;
    }
}

int32_t spaceIsAdjustable(BreakPolicy* policy, int32_t klass)
{
    if (klass == BreakClassLineEdge || klass == SpaceClassSpace)
        return 1;
    if (klass == SpaceClassFixedSpace || klass == SpaceClassFrenchHalfSpace)
        return spaceOf(policy)->fixedSpacesAdjustable;
    return 0;
}

const SpacingRule* spaceRuleForClass(BreakPolicy* policy, int32_t klass)
{
    SpacePolicy* p = spaceOf(policy);
    switch (klass) {
    case SpaceClassFrenchHalfSpace:
        return &p->rules[SpaceRuleFrenchHalf];
    case SpaceClassFixedSpace:
        return &p->rules[SpaceRuleFixed];
    case SpaceClassSpace:
        return &p->rules[SpaceRuleWord];
    default:
        return nullptr;
    }
}

bool spaceBetween(int32_t klass, int32_t neighbourClass)
{
    return !(neighbourClass == BreakClassTab || neighbourClass == BreakClassLineEdge || klass == BreakClassTab
        || klass == SpaceClassFixedSpace);
}

const SpacingRule* spaceRuleBetween(BreakPolicy* policy, int32_t klass, int32_t neighbourClass, int32_t)
{
    return spaceBetween(klass, neighbourClass) ? &spaceOf(policy)->letterSpacing : nullptr;
}

int32_t spaceCanSpaceBetween(BreakPolicy*, int32_t klass, int32_t neighbourClass, int32_t)
{
    return spaceBetween(klass, neighbourClass) ? 1 : 0;
}

int32_t spaceLetterSpacingOff(BreakPolicy* policy)
{
    return spaceOf(policy)->letterSpacing.maximum == 0 ? 1 : 0;
}

int32_t spaceAcceptsLevel(BreakPolicy* policy, const WidthAccumulator* accumulator)
{
    const int32_t lowest = accumulator->lowestPriority;
    return lowest == kNoPriority || lowest >= spaceOf(policy)->letterSpacing.priority ? 1 : 0;
}

const SpacingRule* spaceDefaultRule(BreakPolicy* policy)
{
    return &spaceOf(policy)->rules[SpaceRuleWord];
}

bool languageIs(const LocaleRecord* locale, const char* language)
{
    return locale && std::strncmp(locale->language, language, sizeof locale->language) == 0;
}

} // namespace

BreakPolicy* spacePolicyCreate(FontAllocator* allocator, FontStatus* status, const LocaleRecord* locale)
{
    auto* p
        = static_cast<SpacePolicy*>(allocator ? allocator->alloc(allocator, sizeof(SpacePolicy)) : nullptr);
    if (!p) {
        fontSetError(status, kSpacePolicyNoMemory);
        return nullptr;
    }
    std::memset(p, 0, sizeof *p);
    BreakPolicy& b = p->base;
    b.allocator = allocator;
    b.eastAsian = 0;
    b.lineJustification = JustifyAllButLast;
    b.classify = spaceClassify;
    b.classifyAtom = spaceAtomClass;
    b.isAdjustable = spaceIsAdjustable;
    b.ruleForClass = spaceRuleForClass;
    b.ruleBetween = spaceRuleBetween;
    b.letterSpacingOff = spaceLetterSpacingOff;
    b.acceptsLevel = spaceAcceptsLevel;
    b.defaultRule = spaceDefaultRule;
    b.canSpaceBetween = spaceCanSpaceBetween;
    b.chooseBreak = policyChooseLeastAdjustment;
    p->french = languageIs(locale, "fr") ? 1 : 0;
    b.atomClasses = p->french ? kAtomClasses.data() : kAtomClassesNoFrench.data();
    p->rules[SpaceRuleFixed] = { 1, 2048, 2048, 2048, 1, 1 };
    p->rules[SpaceRuleWord] = { 0, 1536, 2048, 3072, 0, 0 };
    p->rules[SpaceRuleFrenchHalf] = { 1, 1024, 1024, 1024, 1, 1 };
    const bool noWordSpaces = languageIs(locale, "th") || languageIs(locale, "lo");
    p->letterSpacing = { 2, 0, 0, noWordSpaces ? 2048 : 0, 2, 2 };
    p->fixedSpacesAdjustable = 1;
    return &b;
}

void spacePolicySetSpacing(
    BreakPolicy* policy, int32_t rule, int32_t minimum, int32_t optimum, int32_t maximum)
{
    if (!policy || policy->eastAsian || rule < SpaceRuleFixed || rule > SpaceRuleFrenchHalf)
        return;
    const int32_t level = rule == SpaceRuleWord ? 0 : 1;
    spaceOf(policy)->rules[rule] = { level, minimum, optimum, maximum, level, level };
}

void spacePolicySetLetterSpacing(BreakPolicy* policy, int32_t minimum, int32_t optimum, int32_t maximum)
{
    if (!policy || policy->eastAsian)
        return;
    spaceOf(policy)->letterSpacing = { 2, minimum, optimum, maximum, 2, 2 };
}

} // namespace fontengine
