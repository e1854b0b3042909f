// text/fonts/BreakPolicy.h
//
// The break policy a justifier becomes: the operations the break-class
// analysis and line composition consult through one fixed record. The
// record starts with what the break analysis reads (squeeze and break
// classes), then what composition asks (which classes hang at a line end,
// the spacing rules of a class and between two neighbouring classes,
// whether tracking applies at a boundary, which of two break candidates to
// take). A concrete policy embeds this record as its first member.
//
// Policies are read-only once their settings are made and may be shared by
// the lines of one text block; none of their operations can fail.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct GlyphBuffer;
struct LocaleRecord;
struct WidthAccumulator;

// A stretchable and shrinkable spacing. The ratios are in 1/2048 and apply
// to an amount (a font size, an advance sum). A level of -1 never shrinks
// (stretches); a priority of -1 is in no group. minimum == optimum cannot
// shrink, maximum == optimum cannot stretch.
struct SpacingRule {
    int32_t shrinkLevel;
    int32_t minimum;
    int32_t optimum;
    int32_t maximum;
    int32_t stretchLevel;
    int32_t priority;
};

constexpr bool operator==(const SpacingRule& a, const SpacingRule& b)
{
    return a.shrinkLevel == b.shrinkLevel && a.minimum == b.minimum && a.optimum == b.optimum
        && a.maximum == b.maximum && a.stretchLevel == b.stretchLevel && a.priority == b.priority;
}

// Sides of a boundary as ruleBetween and canSpaceBetween see it: the
// neighbour stands to the atom's left (the rule spaces the atom's left
// side) or to its right.
enum BoundarySide : int32_t {
    BoundaryRight = 0,
    BoundaryLeft = 1,
};

// Justification classes both policies share (the rest are the policy's).
enum SharedBreakClass : int32_t {
    BreakClassOther = 0,
    BreakClassTab = 1,
    BreakClassLineEdge = 2, // line or paragraph separator; also "no neighbour"
    BreakClassGraphic = 3,
    BreakClassGroup = 4,
};

// lineJustification
enum LineJustification : int32_t {
    JustifyNone = 0,
    JustifyAllButLast = 1,
    JustifyAll = 2,
    JustifyAllButMandatoryBreak = 3,
};

struct BreakPolicy {
    FontAllocator* allocator;
    int32_t eastAsian; // 1 for the East Asian policy, 0 for the space policy
    int32_t lineJustification;
    // A code point's line-break class in place of the Unicode one; may be null.
    int32_t (*classOverride)(BreakPolicy* policy, int32_t codePoint);
    // How a full-width punctuation glyph may be halved: 0 keep the right
    // half, 1 the middle, 2 the left half, 3 never. Null counts as 3.
    int32_t (*squeezeClass)(BreakPolicy* policy, int32_t codePoint, int32_t vertical);
    // Writes breakClass for the unmapped characters first..end-1.
    void (*classify)(BreakPolicy* policy, GlyphBuffer* buffer, int32_t first, int32_t end);
    // What classify gives the atom [atom, atomEnd) of the character run that
    // starts at runFirst (runGoesOn 1 when the run continues after the atom),
    // with the same writes to the joins; the break analysis then classifies
    // in its one pass over the records. Null: classify is asked per run.
    int32_t (*classifyAtom)(BreakPolicy* policy, GlyphBuffer* buffer, int32_t atom, int32_t atomEnd,
        int32_t runFirst, int32_t runGoesOn);
    // What classifyAtom gives an atom of one record holding a code point
    // below kAtomClassCodes, or kAtomClassAsk where it must be asked (the
    // class depends on the neighbours or the orientation, or the record
    // needs the analysis's own path); may be null. Most text is there, and
    // a call for every atom cost as much as the rest of the analysis.
    const uint8_t* atomClasses;
    // 1 when atoms of the class are expandable spaces that hang at a line end.
    int32_t (*isAdjustable)(BreakPolicy* policy, int32_t breakClass);
    // The rule of an atom's own advance sum; null for a fixed width.
    const SpacingRule* (*ruleForClass)(BreakPolicy* policy, int32_t breakClass);
    // The rule between an atom and its visual neighbour (class 2 where there
    // is none) on side; null for nothing.
    const SpacingRule* (*ruleBetween)(
        BreakPolicy* policy, int32_t breakClass, int32_t neighbourClass, int32_t side);
    // 1 asks for a first composition pass without boundary spacing.
    int32_t (*letterSpacingOff)(BreakPolicy* policy);
    // Whether a pass with boundary spacing is made for a candidate line.
    int32_t (*acceptsLevel)(BreakPolicy* policy, const WidthAccumulator* accumulator);
    const SpacingRule* (*defaultRule)(BreakPolicy* policy);
    // Whether tracking applies at that boundary.
    int32_t (*canSpaceBetween)(BreakPolicy* policy, int32_t breakClass, int32_t neighbourClass, int32_t side);
    // Picks one of two break candidates (their accumulators and line ends):
    // *outChoice 1 takes the first; *outLevel reports how hard the choice was.
    void (*chooseBreak)(BreakPolicy* policy, const WidthAccumulator* first, int32_t firstEnd,
        const WidthAccumulator* second, int32_t secondEnd, int32_t width, GlyphBuffer* buffer,
        int32_t* outChoice, int32_t* outLevel);
};

// atomClasses: the code points it holds (Latin, Greek, Cyrillic, Hebrew,
// Arabic, as the line table's direct columns) and its answer that asks
// classifyAtom.
constexpr int32_t kAtomClassCodes = 0x800;
constexpr uint8_t kAtomClassAsk = 0xFF;

// The justifier's names of the justification modes and their numbers; -1
// for a name that is none of them.
int32_t lineJustificationFromName(const char* name);

void policySetLineJustification(BreakPolicy* policy, int32_t value);
int32_t policyLineJustification(const BreakPolicy* policy);
// Frees either policy through its allocator.
void policyDestroy(BreakPolicy* policy);

// The choice by least adjustment: the candidate whose badness against width
// is lower (the first on a tie of the first measure whose second is not
// above the other's).
void policyChooseLeastAdjustment(BreakPolicy* policy, const WidthAccumulator* first, int32_t firstEnd,
    const WidthAccumulator* second, int32_t secondEnd, int32_t width, GlyphBuffer* buffer, int32_t* outChoice,
    int32_t* outLevel);

// Quarter turns, as the policies' classes and the text engine use them.
constexpr uint32_t rotationAdd(uint32_t a, uint32_t b)
{
    return (a + b) & 3;
}

constexpr uint32_t rotationIsVertical(uint32_t rotation)
{
    return rotation & 1;
}

// Rewrites the box (left, right, top, bottom) in place for the rotation.
void rotateBox(uint32_t rotation, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom);

// The space policy: word spacing with the French and Thai/Lao tailorings.
constexpr uint32_t kSpacePolicyNoMemory = 0x14D3701;

enum SpaceRule : int32_t {
    SpaceRuleFixed = 0,
    SpaceRuleWord = 1,
    SpaceRuleFrenchHalf = 2,
};

// Classes of the space policy beyond the shared ones.
enum SpaceBreakClass : int32_t {
    SpaceClassSpace = 5,
    SpaceClassFixedSpace = 6, // other white space, French fixed space
    SpaceClassFrenchHalfSpace = 7,
};

BreakPolicy* spacePolicyCreate(FontAllocator* allocator, FontStatus* status, const LocaleRecord* locale);
// rule: SpaceRule; rule 1 gets levels and priority 0, the others 1.
void spacePolicySetSpacing(
    BreakPolicy* policy, int32_t rule, int32_t minimum, int32_t optimum, int32_t maximum);
void spacePolicySetLetterSpacing(BreakPolicy* policy, int32_t minimum, int32_t optimum, int32_t maximum);

// The East Asian policy (Japanese composition).
constexpr uint32_t kEastAsianPolicyNoMemory = 0x5523801;

enum EastAsianStyle : int32_t {
    EastAsianPushInKinsoku = 0,
    EastAsianPushOutOnly = 1,
    EastAsianPrioritizeLeastAdjustment = 2,
};

// The justifier's style names; -1 for another name.
int32_t eastAsianStyleFromName(const char* name);

BreakPolicy* eaPolicyCreate(FontAllocator* allocator, FontStatus* status, const LocaleRecord* locale);
void eaPolicySetStyle(BreakPolicy* policy, int32_t style);
void eaPolicySetIdeographicSpaceAdjustable(BreakPolicy* policy, int32_t adjustable);

} // namespace fontengine
